// VelmarUtil's asset library access: new instances from the system library,
// an instance's generic instance, and the system library itself.
#include "norva/VelmarUtil.h"

#include "assetapi/AssetPtr.h"
#include "access/SystemLibraryHolder.h"

namespace Norva {

namespace assets = corvane::platform::assets;

assets::IAssetInstance* VelmarUtil::GetAssetInstance(const PlatformUTF8String& assetId) {
  assets::IAssetLibrary* library = SystemLibraryHolder::Instance().SystemLibrary();
  if (library == nullptr) return nullptr;

  AssetDefinitionPtr asset;
  {
    LookupResultPtr result(library->findAsset(assetId), LookupResultReleaser{library});
    if (result && !result->isEmpty()) asset.reset(result->getAsset());
  }
  if (!asset) return nullptr;
  return library->instantiate(asset.get());
}

assets::IAssetInstance* VelmarUtil::GetGenericInstance(const IAssetInstance* instance) {
  if (instance == nullptr) return nullptr;
  return instance->getRenderAppearance();
}

const assets::IAssetLibrary* VelmarUtil::LoadSystemAssetLibrary() {
  return SystemLibraryHolder::Instance().SystemLibrary();
}

}  // namespace Norva
