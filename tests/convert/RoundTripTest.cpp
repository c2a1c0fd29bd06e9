/*
 * Converts a texture and a style that names it into asset instances, then reads the material back
 * and compares. The texture goes first, because the style knows it only by id and its conversion
 * needs a map from that id to the finished bitmap. On the way back each connected channel yields
 * its own texture, whose id is the copied file's path, an underscore and the channel name.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ConvertTestHelpers.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarToCommonUtil.h"
#include "norvacore/Utilities.h"
#include "support/TempDir.h"

namespace {

using converttest::Native;
using converttest::Owned;
using converttest::SingleTextureMap;
using corvane::platform::assets::IAssetInstance;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::TextureList;
using Norva::UTF16String;
using Norva::UTF8String;

// A style and its texture turned into assets and back: the texture comes back
// as the copied file on both channels that named it, with its rotation.
TEST(RoundTripTest, StyleAndTextureComeBackAsTheCopiedTexture) {
  testsupport::TempDir maps;
  testsupport::TempDir out;
  MaterialTexture texture("wood", UTF16String(L"wood.png"));
  texture.SetTextureFileReference(Native(maps.write("wood.png", "wood bytes")));
  texture.SetRotateAngle(Norva::MathUtil::kPI / 2.0);
  Owned bitmap(Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture, Native(out.path().string())));
  ASSERT_NE(nullptr, bitmap);

  RenderStyle style;
  style.SetDiffuseTexture("wood");
  style.SetBumpMap("wood");
  style.SetCutoutTexture("wood");  // not carried over
  // The map keeps the bare pointer, so the bitmap's owner has to stay in scope while the style is
  // converted.
  const SingleTextureMap map("wood", bitmap.get());
  Owned material(Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  ASSERT_NE(nullptr, material);

  RenderStyle back;
  RenderStyle* target = &back;
  TextureList textures;
  ASSERT_TRUE(Norva::VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures));
  // One bitmap on two channels gives two textures, diffuse before bump. Stopping here on any other
  // count also keeps the loop within the two names in channels.
  ASSERT_EQ(2u, textures.Size());
  const std::string copy = out.file("wood.png");
  const char* channels[] = {"generic_diffuse", "generic_bump_map"};
  for (unsigned int i = 0; i < textures.Size(); ++i) {
    SCOPED_TRACE(channels[i]);
    const Norva::IMaterialTexture* converted = textures.Query(i);
    EXPECT_EQ(copy + "_" + channels[i], std::string(converted->Id().Value()));
    EXPECT_EQ(UTF16String(L"wood.png"), converted->Label());
    UTF16String path;
    EXPECT_EQ(Norva::kValueSpecified, converted->TextureFileReference(path));
    EXPECT_EQ(Native(copy), path);
    double radians = 0.0;
    EXPECT_EQ(Norva::kValueSpecified, converted->RotateAngle(radians));
    EXPECT_DOUBLE_EQ(Norva::MathUtil::kPI / 2.0, radians);
  }
  UTF8String id;
  EXPECT_EQ(Norva::kValueSpecified, back.DiffuseTexture(id));
  EXPECT_EQ(UTF8String((copy + "_generic_diffuse").c_str()), id);
  EXPECT_EQ(Norva::kValueSpecified, back.BumpMap(id));
  EXPECT_EQ(UTF8String((copy + "_generic_bump_map").c_str()), id);
  EXPECT_EQ(Norva::kValueNotSpecified, back.CutoutTexture(id));
  // The list does not delete what it holds, so the textures end here, after the last check that
  // uses them.
  for (unsigned int i = 0; i < textures.Size(); ++i) delete textures.Query(i);
}

}  // namespace
