#include "access/AssetLibraryManagerHandle.h"

namespace Norva {

AssetLibraryManagerHandle::AssetLibraryManagerHandle()
    : manager(corvane::platform::assets::GetIAssetLibraryManager()) {
  // A manager that refused to initialize holds no reference of ours: keeping
  // it would make the destructor release a reference someone else owns.
  if (manager != nullptr && !manager->initialize()) manager = nullptr;
}

AssetLibraryManagerHandle::~AssetLibraryManagerHandle() {
  if (manager != nullptr) manager->release();
}

}  // namespace Norva
