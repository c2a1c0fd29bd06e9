// VelmarUtil's asset library access: new instances from the system library,
// an instance's generic instance, and the system library itself.
#include "norva/VelmarUtil.h"

#include "access/SystemLibraryHolder.h"
#include "assetapi/InstantiateAsset.h"

namespace Norva {

namespace assets = corvane::platform::assets;

assets::IAssetInstance* VelmarUtil::GetAssetInstance(const PlatformUTF8String& assetId) {
  return InstantiateAsset(SystemLibraryHolder::Instance().SystemLibrary(), assetId);
}

assets::IAssetInstance* VelmarUtil::GetGenericInstance(const IAssetInstance* instance) {
  if (instance == nullptr) return nullptr;
  return instance->getRenderAppearance();
}

const assets::IAssetLibrary* VelmarUtil::LoadSystemAssetLibrary() {
  return SystemLibraryHolder::Instance().SystemLibrary();
}

}  // namespace Norva
