#include "access/AssetLibraryManagerHandle.h"

namespace Norva {

AssetLibraryManagerHandle::AssetLibraryManagerHandle()
    : manager(corvane::platform::assets::GetIAssetLibraryManager()) {
  // A manager that refuses to initialize is not used, but the call is still
  // paired with its release: a refusal that took a reference must not leak it.
  if (manager != nullptr && !manager->initialize()) {
    manager->release();
    manager = nullptr;
  }
}

AssetLibraryManagerHandle::~AssetLibraryManagerHandle() {
  if (manager != nullptr) manager->release();
}

}  // namespace Norva
