/*
 * Checks two conversions from the common material records: a render style into a Generic asset,
 * and a material texture into a UnifiedBitmap whose image is copied to a given folder. Where a
 * property should be left alone, the result is compared with a freshly made asset, so the tests
 * don't depend on the library's default values. Reference and live-object counts taken before and
 * after a call show who owns what, and the texture tests work on real files in temporary folders.
 */
#include <map>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "ConvertTestHelpers.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"
#include "support/TempDir.h"

namespace {

using converttest::ConnectedTo;
using converttest::ConnectionCount;
using converttest::Native;
using converttest::Owned;
using converttest::ReadColor;
using converttest::SchemaName;
using converttest::Utf8;
using corvane::platform::assets::IAssetInstance;
using corvane::platform::assets::testing::LiveObjectCount;
using corvane::platform::assets::testing::ReferenceCount;
using Norva::Color;
using Norva::CommonToVelmar;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarUtil;
namespace fs = boost::filesystem;

double ReadScalar(const IAssetInstance* instance, const char* name) {
  // A value far outside normal use, so a failed read is unlikely to match an expected number.
  // EXPECT is used because ASSERT can't be used in a function that returns a value.
  double value = -1.0e300;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(instance, name, value)) << name;
  return value;
}

UTF16String ReadText(const IAssetInstance* instance, const char* name) {
  // The texture-file getter takes the property name, so it serves here to read a file path back
  // out of the asset.
  UTF16String text;
  EXPECT_TRUE(VelmarUtil::GetDiffuseTextureFile(instance, name, text)) << name;
  return text;
}

// A map of the caller's own that records every id it is asked for.
class RecordingMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  IAssetInstance* Lookup(const UTF8String& textureId) const override {
    // Recorded before the search, so ids the map doesn't know are listed too.
    asked.push_back(textureId.Value());
    auto found = instances.find(textureId.Value());
    return found == instances.end() ? nullptr : found->second;
  }
  // Borrowed pointers: the map neither adds nor releases references, so the instances must outlive
  // it.
  std::map<std::string, IAssetInstance*> instances;
  // Mutable because Lookup is const and still has to record.
  mutable std::vector<std::string> asked;
};

// ---------------------------------------------------------------------------
// Render style to Generic.

class RenderStyleToGenericTest : public ::testing::Test {
 protected:
  RenderStyleToGenericTest()
      : defaults_(VelmarUtil::GetAssetInstance("Generic")),
        diffuseBitmap_(VelmarUtil::GetAssetInstance("UnifiedBitmap")),
        bumpBitmap_(VelmarUtil::GetAssetInstance("UnifiedBitmap")),
        cutoutBitmap_(VelmarUtil::GetAssetInstance("UnifiedBitmap")) {}

  // The null checks are here and not in the constructor because ASSERT needs a void function; a
  // failure here also keeps the test body from running.
  void SetUp() override {
    ASSERT_NE(nullptr, defaults_) << "the system library offers no Generic asset";
    ASSERT_NE(nullptr, diffuseBitmap_);
    ASSERT_NE(nullptr, bumpBitmap_);
    ASSERT_NE(nullptr, cutoutBitmap_);
  }

  // A style naming a texture in each of the three channels.
  static RenderStyle StyleWithTextureIds() {
    RenderStyle style;
    style.SetDiffuseTexture("diffuse-id");
    style.SetBumpMap("bump-id");
    style.SetCutoutTexture("cutout-id");
    return style;
  }

  Owned defaults_;  // a fresh Generic, for its default values
  // As fixture members the bitmaps outlive the materials that a test body connects to them.
  Owned diffuseBitmap_;
  Owned bumpBitmap_;
  Owned cutoutBitmap_;
};

TEST_F(RenderStyleToGenericTest, NullStyleGivesNoInstance) {
  RecordingMap map;
  // A map is passed to show that a null style ends the conversion before any lookup.
  EXPECT_EQ(nullptr, CommonToVelmar::ConvertRenderStyleToAssetInstance(nullptr, &map));
  EXPECT_TRUE(map.asked.empty());
}

TEST_F(RenderStyleToGenericTest, WritesDiffuseColorTransparencyAndGlossiness) {
  RenderStyle style;
  style.SetDiffuseColor(Color(0.25, 0.5, 0.75, 1.0));
  // Not 0.5, for which one minus the value is the value itself and a missing inversion would go
  // unnoticed.
  style.SetTransparency(0.25);
  style.SetShininess(0.6);

  Owned material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, nullptr));
  ASSERT_NE(nullptr, material);
  EXPECT_EQ("GenericSchema", SchemaName(material.get()));
  EXPECT_NE(defaults_.get(), material.get());
  // The one reference belongs to the caller, who must release it; Owned takes that over here.
  EXPECT_EQ(1, ReferenceCount(material.get()));

  Color diffuse;
  ASSERT_TRUE(ReadColor(material.get(), "generic_diffuse", diffuse));
  EXPECT_EQ(Color(0.25, 0.5, 0.75, 1.0), diffuse);
  // The asset holds opacity-like transparency: one minus the style's.
  EXPECT_DOUBLE_EQ(0.75, ReadScalar(material.get(), "generic_transparency"));
  EXPECT_DOUBLE_EQ(0.6, ReadScalar(material.get(), "generic_glossiness"));
}

// Unspecified values, and everything a Generic does not take from a style,
// leave the asset's defaults.
TEST_F(RenderStyleToGenericTest, ValuesNotCarriedOverKeepTheDefaults) {
  RenderStyle style;
  style.SetAmbientColor(Color(0.1, 0.1, 0.1, 1.0));
  style.SetEmissionColor(Color(0.2, 0.2, 0.2, 1.0));
  style.SetSpecularColor(Color(0.3, 0.3, 0.3, 1.0));
  style.SetDiffuseFactor(0.4);
  style.SetReflection(0.5);
  style.SetTransparency(Color(0.6, 0.6, 0.6, 1.0));  // the colour, not the number
  style.SetCutoutTexture("cutout-id");

  Owned material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, nullptr));
  ASSERT_NE(nullptr, material);
  Color expected;
  Color actual;
  ASSERT_TRUE(ReadColor(defaults_.get(), "generic_diffuse", expected));
  ASSERT_TRUE(ReadColor(material.get(), "generic_diffuse", actual));
  EXPECT_EQ(expected, actual);
  // Exact comparison is right for these doubles, since an untouched property holds the very same
  // value as in the fresh asset.
  EXPECT_EQ(ReadScalar(defaults_.get(), "generic_transparency"), ReadScalar(material.get(), "generic_transparency"));
  EXPECT_EQ(ReadScalar(defaults_.get(), "generic_glossiness"), ReadScalar(material.get(), "generic_glossiness"));
  for (const char* channel : {"generic_diffuse", "generic_bump_map", "generic_cutout_opacity"}) {
    EXPECT_EQ(0u, ConnectionCount(material.get(), channel)) << channel;
  }
}

// Which channels end up connected, by what the map knows. The cutout texture
// never leads to a connection, and the map is asked for the diffuse id, then
// the bump-map id, only.
TEST_F(RenderStyleToGenericTest, ConnectsWhatTheMapGivesForDiffuseAndBumpMap) {
  // The two `knows` flags decide which ids are put into the map, and also which connections are
  // expected.
  struct Row {
    const char* name;
    bool useMap;
    bool knowsDiffuse;
    bool knowsBump;
  };
  const Row rows[] = {
      {"no map", false, false, false},
      {"map knows nothing", true, false, false},
      {"map knows the diffuse id", true, true, false},
      {"map knows the bump-map id", true, false, true},
      {"map knows both", true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingMap map;
    if (row.knowsDiffuse) map.instances["diffuse-id"] = diffuseBitmap_.get();
    if (row.knowsBump) map.instances["bump-id"] = bumpBitmap_.get();
    // The cutout id is always known to the map, so a missing cutout connection comes from the
    // converter and not from a failed lookup.
    map.instances["cutout-id"] = cutoutBitmap_.get();
    const RenderStyle style = StyleWithTextureIds();

    // Without `useMap` the filled map is left out of the call, and its record must stay empty.
    Owned material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, row.useMap ? &map : nullptr));
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(row.knowsDiffuse ? diffuseBitmap_.get() : nullptr, ConnectedTo(material.get(), "generic_diffuse"));
    EXPECT_EQ(row.knowsBump ? bumpBitmap_.get() : nullptr, ConnectedTo(material.get(), "generic_bump_map"));
    EXPECT_EQ(row.knowsDiffuse ? 1u : 0u, ConnectionCount(material.get(), "generic_diffuse"));
    EXPECT_EQ(row.knowsBump ? 1u : 0u, ConnectionCount(material.get(), "generic_bump_map"));
    EXPECT_EQ(0u, ConnectionCount(material.get(), "generic_cutout_opacity"));
    // Lookups don't depend on what the map knows: with an empty answer for the diffuse id, the
    // bump-map id is still asked for. The comparison also fixes the order.
    const std::vector<std::string> expectedAsked =
        row.useMap ? std::vector<std::string>{"diffuse-id", "bump-id"} : std::vector<std::string>{};
    EXPECT_EQ(expectedAsked, map.asked);
  }
}

TEST_F(RenderStyleToGenericTest, MapIsNotAskedForUnspecifiedTextureIds) {
  RecordingMap map;
  map.instances[""] = diffuseBitmap_.get();  // would match an empty id
  RenderStyle style;
  style.SetShininess(0.3);
  Owned material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  ASSERT_NE(nullptr, material);
  // Had the converter looked up an empty id, the entry above would have matched and the diffuse
  // channel would have one connection instead of none.
  EXPECT_TRUE(map.asked.empty());
  EXPECT_EQ(0u, ConnectionCount(material.get(), "generic_diffuse"));
}

// The diffuse colour is written to the property that also takes the diffuse
// connection; both must be there.
TEST_F(RenderStyleToGenericTest, DiffuseColorAndDiffuseConnectionShareTheProperty) {
  RecordingMap map;
  map.instances["diffuse-id"] = diffuseBitmap_.get();
  RenderStyle style;
  style.SetDiffuseColor(Color(0.9, 0.1, 0.2, 1.0));
  style.SetDiffuseTexture("diffuse-id");

  Owned material(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  ASSERT_NE(nullptr, material);
  Color diffuse;
  ASSERT_TRUE(ReadColor(material.get(), "generic_diffuse", diffuse));
  EXPECT_EQ(Color(0.9, 0.1, 0.2, 1.0), diffuse);
  EXPECT_EQ(diffuseBitmap_.get(), ConnectedTo(material.get(), "generic_diffuse"));
  // The type is spelled out in full because the short name UTF8String stands for the Norva class
  // here, while findProperty takes the platform's own.
  EXPECT_TRUE(material->findProperty(corvane::platform::core::string::UTF8String("generic_diffuse"))->isConnected());
}

// The map's instances stay the map's: the material holds its own reference
// while it lives and gives it back when it ends.
TEST_F(RenderStyleToGenericTest, MapInstancesStayTheMapsOwn) {
  RecordingMap map;
  map.instances["diffuse-id"] = diffuseBitmap_.get();
  map.instances["bump-id"] = bumpBitmap_.get();
  // Counted before the conversion, because the fixture already holds references. A leaked
  // reference would leave the later count one higher, and releasing a borrowed one would leave it
  // one lower.
  const long diffuseReferences = ReferenceCount(diffuseBitmap_.get());
  const long bumpReferences = ReferenceCount(bumpBitmap_.get());
  const RenderStyle style = StyleWithTextureIds();

  // A plain pointer instead of Owned, so that the release happens before the counts are read again
  // and not at the end of the scope.
  IAssetInstance* material = CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map);
  ASSERT_NE(nullptr, material);
  material->release();
  EXPECT_EQ(diffuseReferences, ReferenceCount(diffuseBitmap_.get()));
  EXPECT_EQ(bumpReferences, ReferenceCount(bumpBitmap_.get()));
}

// ---------------------------------------------------------------------------
// Material texture to UnifiedBitmap, with the image copied.

class MaterialTextureToBitmapTest : public ::testing::Test {
 protected:
  MaterialTextureToBitmapTest()
      : sourcePath_(maps_.write("wood.png", kImageBytes)), texture_("wood", UTF16String(L"wood.png")) {
    texture_.SetTextureFileReference(Native(sourcePath_));
  }

  // The path the copy is expected at.
  std::string CopyIn(const testsupport::TempDir& folder) const { return folder.file("wood.png"); }

  static const std::string kImageBytes;
  // The order of these members matters: the source path is made by writing into `maps_`, so that
  // folder has to be constructed first.
  testsupport::TempDir maps_;
  testsupport::TempDir out_;
  std::string sourcePath_;
  MaterialTexture texture_;
};

// The length 16 is given because the literal contains zero bytes, at the first of which a plain
// conversion would stop. With "wood" the image has 20 bytes, and its line-end characters would
// expose a copy made in text mode.
const std::string MaterialTextureToBitmapTest::kImageBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "wood";

TEST_F(MaterialTextureToBitmapTest, CopiesTheImageAndNamesTheCopy) {
  Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(out_.path().string())));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ("UnifiedBitmapSchema", SchemaName(bitmap.get()));
  EXPECT_EQ(kImageBytes, testsupport::ReadFile(CopyIn(out_)));
  // The source is read again to show that the image was copied and not moved.
  EXPECT_EQ(kImageBytes, testsupport::ReadFile(sourcePath_));
  EXPECT_EQ(CopyIn(out_), Utf8(ReadText(bitmap.get(), "unifiedbitmap_Bitmap")));
}

TEST_F(MaterialTextureToBitmapTest, FolderWithTrailingSeparatorGivesTheSameTarget) {
  // On Windows the separator is a wide character, so it is turned into a one-character narrow
  // string before being appended.
  const std::string folder = out_.path().string() + std::string(1, fs::path::preferred_separator);
  Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(folder)));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(CopyIn(out_), Utf8(ReadText(bitmap.get(), "unifiedbitmap_Bitmap")));
  EXPECT_EQ(kImageBytes, testsupport::ReadFile(CopyIn(out_)));
}

TEST_F(MaterialTextureToBitmapTest, ReplacesAFileOfTheSameNameInTheFolder) {
  // This file has 44 bytes against the image's 20, so old bytes left at the end would make the
  // comparison fail.
  out_.write("wood.png", "an older, longer image that must go entirely");
  Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(out_.path().string())));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_EQ(kImageBytes, testsupport::ReadFile(CopyIn(out_)));
}

// Copying a file onto itself with overwriting would truncate it first; the
// image must survive however the folder is spelled.
TEST_F(MaterialTextureToBitmapTest, CopyOntoItselfLeavesTheImageIntact) {
  // The helper gives a reason as text when links can't be made, and an empty text when they can.
  const bool links = testsupport::SymbolicLinksUnavailable().empty();
  if (links) {
    fs::create_directory_symlink(maps_.path(), out_.path() / "maps-link");
    fs::create_symlink(sourcePath_, out_.path() / "wood.png");  // the target name already leads to the source
  }

  struct Row {
    const char* name;
    bool throughLink;
    std::string folder;
    // The copy is named by the folder as it was spelled: a dot or a link in the path is kept and
    // not resolved to the real location.
    std::string expectedCopy;
  };
  const Row rows[] = {
      {"the source's own folder", false, maps_.path().string(), sourcePath_},
      {"the folder spelled with a dot", false, (maps_.path() / ".").string(),
       (maps_.path() / "." / "wood.png").string()},
      {"a link to the folder", true, (out_.path() / "maps-link").string(),
       (out_.path() / "maps-link" / "wood.png").string()},
      {"a folder whose file of that name links to the source", true, out_.path().string(), CopyIn(out_)},
  };
  for (const Row& row : rows) {
    // Rows through links are passed over one by one, so the plain spellings are still tested on
    // systems without links.
    if (row.throughLink && !links) continue;
    SCOPED_TRACE(row.name);
    Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(row.folder)));
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(kImageBytes, testsupport::ReadFile(sourcePath_));
    EXPECT_EQ(row.expectedCopy, Utf8(ReadText(bitmap.get(), "unifiedbitmap_Bitmap")));
  }
  // Comes after the loop because a skip leaves the test at once; the rows that need no links have
  // been checked by then.
  if (!links) GTEST_SKIP() << "folders reached through links left out: " << testsupport::SymbolicLinksUnavailable();
  // The link must still be a link, which shows that the source was not copied over it as a
  // separate file.
  EXPECT_TRUE(fs::is_symlink(out_.path() / "wood.png"));
}

TEST_F(MaterialTextureToBitmapTest, CarriesRotationInDegreesAndScalesTimesRealWorldSize) {
  // The texture holds radians and the asset degrees: pi / 2 becomes 90.
  texture_.SetRotateAngle(Norva::MathUtil::kPI / 2.0);
  // Different factors for the two axes, so exchanging them would show.
  texture_.SetTextureScale(2.0, 4.0);
  Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(out_.path().string())));
  ASSERT_NE(nullptr, bitmap);
  EXPECT_DOUBLE_EQ(90.0, ReadScalar(bitmap.get(), "unifiedbitmap_WAngle"));
  // The bitmap's own real-world size multiplies each scale.
  EXPECT_DOUBLE_EQ(ReadScalar(bitmap.get(), "texture_RealWorldScaleX") * 2.0, ReadScalar(bitmap.get(), "texture_UScale"));
  EXPECT_DOUBLE_EQ(ReadScalar(bitmap.get(), "texture_RealWorldScaleY") * 4.0, ReadScalar(bitmap.get(), "texture_VScale"));
}

TEST_F(MaterialTextureToBitmapTest, UnsetRotationAndScaleKeepTheDefaults) {
  texture_.SetTextureOffSet(0.5, 0.5);  // offsets are not carried over either
  // A second, unconverted bitmap supplies the expected values, so nothing here depends on what the
  // library's defaults are.
  Owned defaults(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  ASSERT_NE(nullptr, defaults);
  Owned bitmap(CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture_, Native(out_.path().string())));
  ASSERT_NE(nullptr, bitmap);
  for (const char* name : {"unifiedbitmap_WAngle", "texture_UScale", "texture_VScale", "unifiedbitmap_UOffset",
                           "unifiedbitmap_VOffset"}) {
    EXPECT_EQ(ReadScalar(defaults.get(), name), ReadScalar(bitmap.get(), name)) << name;
  }
}

// A texture that claims a file reference but hands out an empty one.
class EmptyPathTexture : public MaterialTexture {
 public:
  EmptyPathTexture() : MaterialTexture("empty", UTF16String(L"empty")) {}
  // Reports the value as specified although the path is empty, so the converter has to look at the
  // path as well as at the answer.
  Norva::IsValueSpecifiedEnum TextureFileReference(UTF16String& path) const override {
    path = UTF16String();
    return Norva::kValueSpecified;
  }
};

TEST_F(MaterialTextureToBitmapTest, NoTextureOrNoFileMakesNothing) {
  const MaterialTexture withoutFile("bare", UTF16String(L"bare"));
  const EmptyPathTexture emptyPath;
  // Three ways of having no image: no texture at all, a reference never set, and a reference that
  // is set but empty. Each gives null without an exception.
  const Norva::IMaterialTexture* textures[] = {nullptr, &withoutFile, &emptyPath};
  for (const Norva::IMaterialTexture* texture : textures) {
    EXPECT_EQ(nullptr, CommonToVelmar::ConvertMaterialTextureToAssetInstance(texture, Native(out_.path().string())));
  }
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

// A copy that fails throws the file system's error text, before any asset
// exists.
TEST_F(MaterialTextureToBitmapTest, FailedCopyThrowsAndMakesNoAsset) {
  // The rows below keep a pointer to this texture, so it is declared before them.
  MaterialTexture missingSource("missing", UTF16String(L"missing.png"));
  missingSource.SetTextureFileReference(Native(maps_.file("missing.png")));
  struct Row {
    const char* name;
    const MaterialTexture* texture;
    std::string folder;
    // A part of the path that the error text must contain, so the message tells which file or
    // folder failed.
    const char* mentioned;
  };
  const Row rows[] = {
      {"source missing", &missingSource, out_.path().string(), "missing.png"},
      {"folder missing", &texture_, out_.file("no-such-folder"), "no-such-folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compared after the call to show that no asset is left behind when the conversion throws.
    const long liveBefore = LiveObjectCount();
    // The count must have grown afterwards: the failure is reported through the assert mechanism
    // as well as by the exception.
    const unsigned long assertsBefore = Norva::AssertOption::CallCount();
    try {
      IAssetInstance* made = CommonToVelmar::ConvertMaterialTextureToAssetInstance(row.texture, Native(row.folder));
      // Reached just when the expected exception is missing; the instance is released so that this
      // failure doesn't upset the live count too.
      if (made != nullptr) made->release();
      ADD_FAILURE() << "no exception";
    } catch (const Norva::GeneralException& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(row.mentioned)) << error.what();
    }
    EXPECT_EQ(liveBefore, LiveObjectCount());
    EXPECT_LT(assertsBefore, Norva::AssertOption::CallCount());
  }
  // Neither failure may leave a partial copy in the output folder.
  EXPECT_TRUE(fs::is_empty(out_.path()));
  EXPECT_EQ(kImageBytes, testsupport::ReadFile(sourcePath_));
}

}  // namespace
