#include "norva/CommonToVelmar.h"

#include "assetapi/AssetPtr.h"
#include "assetapi/PropertyNames.h"
#include "convert/SystemAssetFault.h"
#include "convert/TexturePaths.h"
#include "errors/ErrorRecord.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Color.h"
#include "norvacore/Utilities.h"

namespace Norva {

namespace {

using corvane::platform::assets::IAssetInstance;

// The texture getter of a render style that names one channel's texture id.
using TextureIdGetter = IsValueSpecifiedEnum (IRenderStyle::*)(UTF8String&) const;

// Connects the instance that the map gives for the style's texture id of one
// channel. The result of the connection is not consulted: a material without
// it is still worth handing out.
void ConnectTexture(IAssetInstance* material, const IRenderStyle* style,
                    const IMaterialTextureIdToIAssetInstanceMap* textureMap, TextureIdGetter getter,
                    const char* propertyName) {
  UTF8String textureId;
  if ((style->*getter)(textureId) == kValueNotSpecified) return;
  IAssetInstance* texture = textureMap->Lookup(textureId);
  if (texture == nullptr) return;
  VelmarUtil::SetConnectedTextureAsset(material, UTF8String(propertyName), texture);
}

void ConnectDiffuseTexture(IAssetInstance* material, const IRenderStyle* style,
                           const IMaterialTextureIdToIAssetInstanceMap* textureMap) {
  ConnectTexture(material, style, textureMap, &IRenderStyle::DiffuseTexture, propertynames::kGenericDiffuse);
}

void ConnectBumpMap(IAssetInstance* material, const IRenderStyle* style,
                    const IMaterialTextureIdToIAssetInstanceMap* textureMap) {
  ConnectTexture(material, style, textureMap, &IRenderStyle::BumpMap, propertynames::kGenericBumpMap);
}

}  // namespace

IAssetInstance* CommonToVelmar::ConvertRenderStyleToAssetInstance(
    const IRenderStyle* style, const IMaterialTextureIdToIAssetInstanceMap* textureMap) {
  CallRecord record;
  if (style == nullptr) {
    record.Fail(ErrorCode::kInvalidArgument, "the render style is null");
    return nullptr;
  }
  InstancePtr material(VelmarUtil::GetAssetInstance("Generic"));
  if (material == nullptr) {
    FailNoSystemAsset(record, "Generic");
    return nullptr;
  }

  // The writes answer whether they took; a value the asset refuses keeps the
  // asset's default, and the material is handed out all the same.
  Color diffuse;
  if (style->DiffuseColor(diffuse) == kValueSpecified) {
    VelmarUtil::SetPropertyValue(material.get(), propertynames::kGenericDiffuse, diffuse);
  }
  double transparency = 0.0;
  if (style->Transparency(transparency) == kValueSpecified) {
    VelmarUtil::SetPropertyValue(material.get(), propertynames::kGenericTransparency, 1.0 - transparency);
  }
  double shininess = 0.0;
  if (style->Shininess(shininess) == kValueSpecified) {
    VelmarUtil::SetPropertyValue(material.get(), propertynames::kGenericGlossiness, shininess);
  }
  if (textureMap != nullptr) {
    ConnectDiffuseTexture(material.get(), style, textureMap);
    ConnectBumpMap(material.get(), style, textureMap);
  }
  return material.release();
}

IAssetInstance* CommonToVelmar::ConvertMaterialTextureToAssetInstance(const IMaterialTexture* texture,
                                                                      const UTF16String& folder) {
  CallRecord record;
  if (texture == nullptr) {
    record.Fail(ErrorCode::kInvalidArgument, "the material texture is null");
    return nullptr;
  }
  UTF16String sourcePath;
  if (texture->TextureFileReference(sourcePath) == kValueNotSpecified || sourcePath.IsEmpty()) {
    record.Fail(ErrorCode::kInvalidArgument, "the material texture names no image file");
    return nullptr;
  }

  // A failed copy throws here, before any asset exists; the reason is kept
  // for callers that log LastError() rather than the exception.
  UTF16String copyPath;
  try {
    CopyTextureFile(sourcePath, folder, copyPath);
  } catch (const GeneralException& error) {
    record.Fail(ErrorCode::kIO, "the image file " + Quoted(sourcePath) + " cannot be copied into " +
                                    Quoted(folder) + ": " + error.Message().Value());
    throw;
  }

  // The copy stays on disk even when no bitmap can be made for it.
  InstancePtr bitmap(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  if (bitmap == nullptr) {
    FailNoSystemAsset(record, "UnifiedBitmap");
    return nullptr;
  }
  VelmarUtil::SetPropertyValue(bitmap.get(), propertynames::kBitmapFile, copyPath);

  double radians = 0.0;
  if (texture->RotateAngle(radians) == kValueSpecified) {
    VelmarUtil::SetPropertyValue(bitmap.get(), propertynames::kBitmapWAngle, radians * 180.0 / MathUtil::kPI);
  }
  double scaleU = 1.0;
  double scaleV = 1.0;
  if (texture->TextureScale(scaleU, scaleV) == kValueSpecified) {
    // Each scale is taken relative to the bitmap's own real-world size.
    double realWorldScaleX = 1.0;
    VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kTextureRealWorldScaleX, realWorldScaleX);
    VelmarUtil::SetPropertyValue(bitmap.get(), propertynames::kTextureUScale, realWorldScaleX * scaleU);
    double realWorldScaleY = 1.0;
    VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kTextureRealWorldScaleY, realWorldScaleY);
    VelmarUtil::SetPropertyValue(bitmap.get(), propertynames::kTextureVScale, realWorldScaleY * scaleV);
  }
  return bitmap.release();
}

}  // namespace Norva
