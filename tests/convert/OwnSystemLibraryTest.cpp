// The conversions against a system library of this test's own, in
// tests/data/convert/library: its bitmap's real-world sizes differ from each
// other and from 1, and both of its assets lack properties that the
// conversions write, so that swapped or copied sizes and writes that fail
// show. The directory is chosen during static initialisation because the
// test main opens the system library before the first test, and it is given
// without a trailing separator.

#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "ConvertTestHelpers.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"
#include "support/TempDir.h"

namespace {

using converttest::ConnectedTo;
using converttest::Native;
using converttest::Owned;
using converttest::SingleTextureMap;
using converttest::Utf8;
using corvane::platform::assets::IAssetInstance;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarUtil;
using Norva::kValueSpecified;

const std::string kLibraryDirectory = std::string(NORVA_TEST_DATA_DIR) + "/convert/library";

const bool kLibraryChosen = [] {
  Norva::VelmarContentUtil::SetVelmarContentPath(UTF8String(kLibraryDirectory.c_str()));
  return true;
}();

bool HasProperty(const IAssetInstance* instance, const char* name) {
  return instance->findProperty(corvane::platform::core::string::UTF8String(name)) != nullptr;
}

double ReadScalar(const IAssetInstance* instance, const char* name) {
  double value = -1.0e300;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(instance, name, value)) << name;
  return value;
}

TEST(OwnSystemLibraryTest, LibraryIsTheTestsOwn) {
  ASSERT_TRUE(kLibraryChosen);
  Owned bitmap(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_DOUBLE_EQ(10.0, ReadScalar(bitmap.get(), "texture_RealWorldScaleX"));
  EXPECT_DOUBLE_EQ(20.0, ReadScalar(bitmap.get(), "texture_RealWorldScaleY"));
  EXPECT_FALSE(HasProperty(bitmap.get(), "unifiedbitmap_WAngle"));
}

// U is taken times the X size and V times the Y size; the rotation that the
// bitmap has no property for is dropped and the bitmap handed out all the
// same.
TEST(OwnSystemLibraryTest, ScalesAreMultipliedByTheirOwnRealWorldSizes) {
  testsupport::TempDir maps;
  testsupport::TempDir out;
  MaterialTexture texture("wood", UTF16String(L"wood.png"));
  texture.SetTextureFileReference(Native(maps.write("wood.png", "wood bytes")));
  texture.SetTextureScale(2.0, 4.0);
  texture.SetRotateAngle(Norva::MathUtil::kPI / 2.0);

  Owned bitmap(Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture, Native(out.path().string())));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_DOUBLE_EQ(20.0, ReadScalar(bitmap.get(), "texture_UScale"));
  EXPECT_DOUBLE_EQ(80.0, ReadScalar(bitmap.get(), "texture_VScale"));
  EXPECT_FALSE(HasProperty(bitmap.get(), "unifiedbitmap_WAngle"));
  UTF16String copy;
  EXPECT_TRUE(VelmarUtil::GetDiffuseTextureFile(bitmap.get(), "unifiedbitmap_Bitmap", copy));
  EXPECT_EQ(out.file("wood.png"), Utf8(copy));
}

// A Generic without a transparency or a bump-map property takes what it has
// room for and is handed out all the same.
TEST(OwnSystemLibraryTest, WritesAndConnectionsThatFailAreIgnored) {
  Owned bitmap(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  ASSERT_NE(nullptr, bitmap);
  const SingleTextureMap map("wood", bitmap.get());
  RenderStyle style;
  style.SetTransparency(0.25);
  style.SetShininess(0.6);
  style.SetDiffuseTexture("wood");
  style.SetBumpMap("wood");

  Owned material(Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  ASSERT_NE(nullptr, material);
  EXPECT_FALSE(HasProperty(material.get(), "generic_transparency"));
  EXPECT_FALSE(HasProperty(material.get(), "generic_bump_map"));
  EXPECT_DOUBLE_EQ(0.6, ReadScalar(material.get(), "generic_glossiness"));
  EXPECT_EQ(bitmap.get(), ConnectedTo(material.get(), "generic_diffuse"));
}

// The library's bitmap names its image relative to a library directory that
// ends without a separator: one is put between them. Its sizes come back in
// centimetres by the unit of Y (metres) alone, though X is in centimetres.
TEST(OwnSystemLibraryTest, LibraryBitmapComesBackFromBelowTheLibraryDirectory) {
  Owned material(VelmarUtil::GetAssetInstance("Generic"));
  Owned bitmap(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  ASSERT_NE(nullptr, material);
  ASSERT_NE(nullptr, bitmap);
  ASSERT_TRUE(VelmarUtil::SetConnectedTextureAsset(material.get(), "generic_cutout_opacity", bitmap.get()));

  RenderStyle style;
  RenderStyle* target = &style;
  Norva::TextureList textures;
  ASSERT_TRUE(Norva::VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures));
  ASSERT_EQ(1u, textures.Size());
  const std::unique_ptr<Norva::IMaterialTexture> texture(textures.Query(0));

  const std::string expectedPath =
      kLibraryDirectory + std::string(1, boost::filesystem::path::preferred_separator) + "maps/wood.png";
  UTF16String path;
  EXPECT_EQ(kValueSpecified, texture->TextureFileReference(path));
  EXPECT_EQ(expectedPath, Utf8(path));
  EXPECT_EQ(expectedPath + "_generic_cutout_opacity", std::string(texture->Id().Value()));
  UTF8String id;
  EXPECT_EQ(kValueSpecified, style.CutoutTexture(id));
  EXPECT_EQ(texture->Id(), id);

  double first = 0.0;
  double second = 0.0;
  EXPECT_EQ(kValueSpecified, texture->TextureSizeForScale(first, second));
  EXPECT_DOUBLE_EQ(1000.0, first);
  EXPECT_DOUBLE_EQ(2000.0, second);
  EXPECT_EQ(kValueSpecified, texture->TextureScale(first, second));
  EXPECT_DOUBLE_EQ(3.0, first);
  EXPECT_DOUBLE_EQ(4.0, second);
  EXPECT_EQ(kValueSpecified, texture->RotateAngle(first));
  EXPECT_DOUBLE_EQ(0.0, first);
}

}  // namespace
