#include "norva/VelmarToCommonUtil.h"

#include <memory>

#include "access/SystemLibraryHolder.h"
#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "assetapi/PropertyNames.h"
#include "convert/TexturePaths.h"
#include "errors/ErrorRecord.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"

namespace Norva {

namespace {

using corvane::platform::assets::IAssetInstance;

// A new texture for the UnifiedBitmap connected to the channel `channelName`
// of the generic instance, or null when the channel has none whose image file
// exists (noted in record when the bitmap names a file that does not). The
// caller deletes it.
MaterialTexture* ToCommonMaterialTexture(const IAssetInstance* generic, const PlatformWideString& channelName,
                                         CallRecord& record) {
  IAssetInstance* connected = nullptr;
  if (!VelmarUtil::GetTextureInstance(generic, channelName, connected)) return nullptr;
  // The connection hands out a reference of our own.
  const InstancePtr bitmap(connected);

  UTF16String path;
  if (!VelmarUtil::GetDiffuseTextureFile(bitmap.get(), propertynames::kBitmapFile, path)) return nullptr;
  if (!StringUtil::IsAbsolutePath(path)) {
    path = PrefixLibraryDirectory(SystemLibraryHolder::Instance().SystemLibraryDirectory(), WithNativeSeparators(path));
  }
  if (!IOUtil::IsFileExisted(path)) {
    record.Fail(ErrorCode::kNotFound, "the image file " + Quoted(path) + " of " +
                                          Quoted(UTF16String(channelName.value())) + " does not exist; its texture is left out");
    return nullptr;
  }

  // The channel is part of the id: one image on two channels makes two
  // textures.
  const UTF8String id(path + UTF16String(L"_") + UTF16String(channelName.value()));
  std::unique_ptr<MaterialTexture> texture(new MaterialTexture(id, StringUtil::ExtractFileName(path)));
  texture->SetTextureFileReference(path);
  texture->SetTextureType(IMaterialTexture::kTextureImage);

  // Start values stand wherever a property is missing or not a scalar; every
  // group is marked set either way.
  double sizeX = 1.0;
  double sizeY = 1.0;
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kTextureRealWorldScaleX, sizeX);
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kTextureRealWorldScaleY, sizeY);
  // The unit of Y stands for both sizes.
  UnitTypeEnum unit = kUnitNone;
  if (VelmarUtil::GetPropertyUnit(bitmap.get(), propertynames::kTextureRealWorldScaleY, unit) && unit != kUnitNone) {
    const double factor = UnitUtil::ScaleFactorToCM(unit);
    sizeX *= factor;
    sizeY *= factor;
  }
  texture->SetTextureSizeForScale(sizeX, sizeY);

  double scaleU = 1.0;
  double scaleV = 1.0;
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kBitmapUScale, scaleU);
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kBitmapVScale, scaleV);
  texture->SetTextureScale(scaleU, scaleV);

  double degrees = 0.0;
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kBitmapWAngle, degrees);
  texture->SetRotateAngle((MathUtil::kPI / 180.0) * degrees);

  double offsetU = 0.0;
  double offsetV = 0.0;
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kBitmapUOffset, offsetU);
  VelmarUtil::GetPropertyValue(bitmap.get(), propertynames::kBitmapVOffset, offsetV);
  texture->SetTextureOffSet(offsetU, offsetV);
  return texture.release();
}

// Stores a channel's texture id in the style and marks it specified.
using TextureIdSetter = void (RenderStyle::*)(const UTF8String&);

struct Channel {
  const char* propertyName;
  TextureIdSetter setTextureId;
};

}  // namespace

bool VelmarToCommonUtil::ToCommonTexture(const IAssetInstance* asset, RenderStyle*& style, TextureList& textures) {
  CallRecord record;
  if (asset == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the asset is null");
  if (style == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the render style is null");
  const InstancePtr generic(VelmarUtil::GetGenericInstance(asset));
  if (generic == nullptr) {
    return record.Fail(ErrorCode::kUnsupported, "the asset has no render appearance: it is not a material");
  }

  const Channel channels[] = {
      {propertynames::kGenericDiffuse, &RenderStyle::SetDiffuseTexture},
      {propertynames::kGenericBumpMap, &RenderStyle::SetBumpMap},
      {propertynames::kGenericCutoutOpacity, &RenderStyle::SetCutoutTexture},
  };
  for (const Channel& channel : channels) {
    const PlatformWideString name{PlatformUTF8String(channel.propertyName)};
    std::unique_ptr<MaterialTexture> texture(ToCommonMaterialTexture(generic.get(), name, record));
    if (texture == nullptr) continue;
    (style->*channel.setTextureId)(texture->Id());
    textures.Add(texture.get());
    // The list only points to it; from here on the caller owns it.
    texture.release();
  }
  return true;
}

}  // namespace Norva
