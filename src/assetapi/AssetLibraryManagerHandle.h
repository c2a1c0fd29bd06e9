// A scoped reference to the process-wide asset library manager, for code that
// needs the manager for one call or for the life of one object (the asset
// reader and writer). Construction obtains and initializes the manager;
// destruction releases it. Every initialize() is paired with one release(),
// a refused one at once. Never copied; one thread at a time.
#pragma once

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

class AssetLibraryManagerHandle {
 public:
  AssetLibraryManagerHandle();
  ~AssetLibraryManagerHandle();
  AssetLibraryManagerHandle(const AssetLibraryManagerHandle&) = delete;
  AssetLibraryManagerHandle& operator=(const AssetLibraryManagerHandle&) = delete;

  // The initialized manager, or null when the asset API gave none or the
  // manager refused to initialize. Test it before each use. Borrowed; do not
  // release.
  corvane::platform::assets::IAssetLibraryManager* manager;
};

}  // namespace Norva
