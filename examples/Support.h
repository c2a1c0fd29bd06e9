// What the examples share: an owner for the asset instances they hold (an
// instance is ended by its own release(), never by delete, exactly once on
// every way out), a texture map of one texture, and path helpers.
#pragma once

#include <filesystem>
#include <memory>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/FileReference.h"
#include "norvacore/Strings.h"

namespace examples {

struct ReleaseInstance {
  void operator()(const corvane::platform::assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using Instance = std::unique_ptr<corvane::platform::assets::IAssetInstance, ReleaseInstance>;

// The conversions and the export ask the caller for the asset behind each
// texture id of a style; this map knows one. The texture stays the caller's.
class OneTexture : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  OneTexture(const char* id, corvane::platform::assets::IAssetInstance* texture) : id_(id), texture_(texture) {}
  corvane::platform::assets::IAssetInstance* Lookup(const Norva::UTF8String& id) const override {
    return id == id_ ? texture_ : nullptr;
  }

 private:
  Norva::UTF8String id_;
  corvane::platform::assets::IAssetInstance* texture_;
};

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
