// The exported entry of the material JSON export from a render style.

#include "assetapi/AssetPtr.h"
#include "errors/ErrorRecord.h"
#include "norva/CommonToVelmar.h"
#include "norva/VelmarUtil.h"

namespace Norva {

bool VelmarUtil::RenderStyleWithMaterialToJSON(const IRenderStyle* renderStyle,
                                               const IMaterialTextureIdToIAssetInstanceMap* textureMap,
                                               UTF8String& json, std::vector<FileReference>& files) {
  CallRecord record;
  if (renderStyle == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the render style is null");
  if (textureMap == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the texture map is null");
  // Both inner calls leave their own reasons.
  InstancePtr material(CommonToVelmar::ConvertRenderStyleToAssetInstance(renderStyle, textureMap));
  if (!material) return record.FailWithInner();
  return MaterialToJSON(material.get(), json, files);
}

}  // namespace Norva
