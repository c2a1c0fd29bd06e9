// The exported entry of the material JSON export from a render style.

#include "assetapi/AssetPtr.h"
#include "norva/CommonToVelmar.h"
#include "norva/VelmarUtil.h"

namespace Norva {

bool VelmarUtil::RenderStyleWithMaterialToJSON(const IRenderStyle* renderStyle,
                                               const IMaterialTextureIdToIAssetInstanceMap* textureMap,
                                               UTF8String& json, std::vector<FileReference>& files) {
  if (renderStyle == nullptr || textureMap == nullptr) return false;
  InstancePtr material(CommonToVelmar::ConvertRenderStyleToAssetInstance(renderStyle, textureMap));
  if (!material) return false;
  return MaterialToJSON(material.get(), json, files);
}

}  // namespace Norva
