/*
 * Moves the initialized manager out of its smart pointer into a raw member, so the destructor must
 * release it.
 */
#include "assetapi/AssetLibraryManagerHandle.h"

#include "assetapi/AssetPtr.h"

namespace Norva {

AssetLibraryManagerHandle::AssetLibraryManagerHandle()
    : manager(InitializeManager(corvane::platform::assets::GetIAssetLibraryManager()).release()) {}

AssetLibraryManagerHandle::~AssetLibraryManagerHandle() {
  if (manager != nullptr) manager->release();
}

}  // namespace Norva
