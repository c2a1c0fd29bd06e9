// The whole road on the real host: a common render style with a diffuse
// texture becomes a Generic material connected to a UnifiedBitmap made from a
// real image; an asset-backed style answers its values; its serialized form
// comes back as a fresh render style and texture list whose texture names an
// unpacked copy of the image.

#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "convert/SerializedAssetToCommonTexture.h"
#include "corvane/platform/assets/AssetApi.h"
#include "norva/CommonToVelmar.h"
#include "norva/FileReference.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarRenderStyle.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::Color;
using Norva::CommonToVelmar;
using Norva::IMaterialTexture;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::TextureList;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarRenderStyle;
using Norva::VelmarSerializedAsset;

using Instance = testsupport::Owned<assets::IAssetInstance>;

// Knows one texture id.
class OneTextureMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  OneTextureMap(const char* textureId, assets::IAssetInstance* instance) : textureId_(textureId), instance_(instance) {}
  assets::IAssetInstance* Lookup(const UTF8String& textureId) const override {
    return textureId == textureId_ ? instance_ : nullptr;
  }

 private:
  UTF8String textureId_;
  assets::IAssetInstance* instance_;
};

UTF16String Path(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(RenderStyleRoundTrip, DiffuseTextureComesBackFromTheSerializedForm) {
  const std::string image = std::string(NORVA_TEST_DATA_DIR) + "/e2e/oak.png";
  const std::string imageBytes = testsupport::ReadFile(image);
  ASSERT_FALSE(imageBytes.empty());
  testsupport::TempDir folder;

  // The common style and its texture become a Generic material and its bitmap.
  RenderStyle common;
  common.SetId("oak-style");
  common.SetDiffuseColor(Color(0.5, 0.25, 0.125, 1.0));
  common.SetTransparency(0.25);
  common.SetShininess(0.6);
  common.SetDiffuseTexture("oak-texture");
  MaterialTexture texture("oak-texture", L"oak.png");
  texture.SetTextureFileReference(Path(image));

  Instance bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture, Path(folder.path().string())));
  ASSERT_NE(bitmap, nullptr);
  const std::string copied = folder.file("oak.png");
  ASSERT_EQ(testsupport::ReadFile(copied), imageBytes);
  OneTextureMap map("oak-texture", bitmap.get());
  Instance material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&common, &map));
  ASSERT_NE(material, nullptr);

  // The asset-backed style answers what the material now holds.
  VelmarRenderStyle style(material.get(), "oak-style", L"Oak", L"lib-oak");
  Color color;
  ASSERT_EQ(style.DiffuseColor(color), kValueSpecified);
  EXPECT_DOUBLE_EQ(color.FractionRed(), 0.5);
  EXPECT_DOUBLE_EQ(color.FractionGreen(), 0.25);
  EXPECT_DOUBLE_EQ(color.FractionBlue(), 0.125);
  double number = 0.0;
  ASSERT_EQ(style.Transparency(number), kValueSpecified);
  EXPECT_DOUBLE_EQ(number, 0.75);  // the material keeps the opacity
  ASSERT_EQ(style.Shininess(number), kValueSpecified);
  EXPECT_DOUBLE_EQ(number, 0.6);
  UTF16String text;
  ASSERT_EQ(style.AssetDefinitionId(text), kValueSpecified);
  EXPECT_EQ(std::wstring(text.Value()), L"Generic");
  ASSERT_EQ(style.VelmarLibraryId(text), kValueSpecified);
  EXPECT_EQ(std::wstring(text.Value()), L"lib-oak");
  UTF8String textureId;
  EXPECT_EQ(style.DiffuseTexture(textureId), kValueNotSpecified);

  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  ASSERT_GT(record->byteCount, 0u);
  ASSERT_FALSE(record->assetId.IsEmpty());

  // Without the copy on disk the image can only come from the blob.
  ASSERT_TRUE(boost::filesystem::remove(copied));

  RenderStyle target;
  RenderStyle* targetPointer = &target;
  TextureList textures;
  ASSERT_TRUE(Norva::SerializedAssetToCommonTexture(&style, targetPointer, textures));
  EXPECT_EQ(targetPointer, &target);
  ASSERT_EQ(textures.Size(), 1u);
  std::unique_ptr<IMaterialTexture> converted(textures.Query(0));

  UTF8String diffuseId;
  ASSERT_EQ(target.DiffuseTexture(diffuseId), kValueSpecified);
  EXPECT_EQ(diffuseId, converted->Id());
  EXPECT_TRUE(EndsWith(diffuseId.Value(), "_generic_diffuse")) << diffuseId.Value();
  EXPECT_EQ(target.BumpMap(diffuseId), kValueNotSpecified);
  EXPECT_EQ(target.CutoutTexture(diffuseId), kValueNotSpecified);
  // Only textures travel this way.
  EXPECT_EQ(target.DiffuseColor(color), kValueNotSpecified);

  UTF16String path;
  ASSERT_EQ(converted->TextureFileReference(path), kValueSpecified);
  const std::string unpacked = UTF8String(path).Value();
  EXPECT_NE(unpacked, copied);
  EXPECT_EQ(testsupport::ReadFile(unpacked), imageBytes);

  // With the preview image that the library bitmap packed beside it.
  testsupport::RemovePrivateFolderFiles(unpacked);
}

}  // namespace
