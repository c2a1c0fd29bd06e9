// Owners and small readers for the library and manager tests, so that a
// failed assertion still releases or closes what the test made.
#pragma once

#include <memory>
#include <string>

#include "assets/Manager.h"
#include "assets/Model.h"
#include "support/Owned.h"
#include "corvane/platform/core/String.h"

namespace hostlibtest {

namespace assets = corvane::platform::assets;
namespace host = corvane::platform::assets::host;
using corvane::platform::core::string::UTF8String;

using testsupport::Owned;
using InstancePtr = Owned<assets::IAssetInstance>;
using DefinitionPtr = Owned<const assets::IAssetDefinition>;

// One open of a library through a manager, closed when the owner ends.
class OpenedLibrary {
 public:
  OpenedLibrary(assets::IAssetLibraryManager& manager, const std::string& path)
      : manager_(manager), library_(manager.openLibrary(UTF8String(path.c_str()))) {}
  ~OpenedLibrary() {
    if (library_) manager_.closeLibrary(library_);
  }
  OpenedLibrary(const OpenedLibrary&) = delete;
  OpenedLibrary& operator=(const OpenedLibrary&) = delete;

  assets::IAssetLibrary* get() const { return library_; }
  assets::IAssetLibrary* operator->() const { return library_; }
  explicit operator bool() const { return library_ != nullptr; }

 private:
  assets::IAssetLibraryManager& manager_;
  assets::IAssetLibrary* library_;
};

// A new instance of `assetId` from `library`, or null.
inline InstancePtr Instantiate(assets::IAssetLibrary& library, const std::string& assetId) {
  assets::AssetLookupResult* result = library.findAsset(UTF8String(assetId.c_str()));
  DefinitionPtr asset(result->isEmpty() ? nullptr : result->getAsset());
  library.releaseResult(result);
  if (!asset) return nullptr;
  return InstancePtr(library.instantiate(asset.get()));
}

// The host property of that name (borrowed from the instance), or null.
inline host::Property* PropertyOf(const assets::IAssetInstance& instance, const std::string& name) {
  return dynamic_cast<host::Property*>(instance.findProperty(UTF8String(name.c_str())));
}

inline std::string Text(const assets::IString& text) { return text.toUtf8(); }

}  // namespace hostlibtest
