// Owners for the asset API objects the examples hold: an instance is ended by
// its own release(), never by delete, exactly once on every way out.
#pragma once

#include <filesystem>
#include <memory>

#include "corvane/platform/assets/AssetApi.h"
#include "norvacore/Strings.h"

namespace examples {

struct ReleaseInstance {
  void operator()(const corvane::platform::assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using Instance = std::unique_ptr<corvane::platform::assets::IAssetInstance, ReleaseInstance>;

// A path as the library's wide text, by way of UTF-8 (lossless on every
// platform).
inline Norva::UTF16String WideText(const std::filesystem::path& path) {
  return Norva::UTF16String(Norva::UTF8String(path.u8string().c_str()));
}

// The folder named by the first argument, or `fallback`, made when missing.
inline std::filesystem::path OutputFolder(int argc, char** argv, const char* fallback) {
  const std::filesystem::path folder = argc > 1 ? std::filesystem::u8path(argv[1]) : std::filesystem::path(fallback);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace examples
