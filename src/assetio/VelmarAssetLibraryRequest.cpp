#include "assetio/VelmarAssetLibraryRequest.h"

namespace Norva {

namespace assets = corvane::platform::assets;

VelmarAssetLibraryRequest::VelmarAssetLibraryRequest() = default;

VelmarAssetLibraryRequest::~VelmarAssetLibraryRequest() {
  if (managerHandle_.manager != nullptr) {
    for (assets::IAssetLibrary* library : openedLibraries_) managerHandle_.manager->closeLibrary(library);
  }
}

assets::IAssetLibrary* VelmarAssetLibraryRequest::requestLibrary(const assets::LibraryDescriptor* descriptor) {
  assets::IAssetLibraryManager* manager = managerHandle_.manager;
  if (manager == nullptr || descriptor == nullptr) return nullptr;
  // Found libraries belong to the manager and are not recorded.
  if (assets::IAssetLibrary* found = manager->findLibrary(descriptor->identifier)) return found;
  assets::IAssetLibrary* opened = manager->openLibrary(descriptor->path);
  // The manager counts opens. A library opened again (its identifier is not
  // the one that the blob names, so findLibrary missed it) is recorded once
  // and closed once, so the extra open is given back at once.
  if (opened != nullptr && !openedLibraries_.insert(opened).second) manager->closeLibrary(opened);
  return opened;
}

}  // namespace Norva
