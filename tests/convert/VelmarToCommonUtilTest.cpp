/*
 * Builds material appearances and bitmaps in memory, or takes them from the system library,
 * converts them with ToCommonTexture and checks what comes out. Results arrive in two places that
 * must agree: textures appended to a caller's list, and the ids of those textures written into a
 * render style. The fixture supplies image files on disk and builders for connected instances, and
 * ExpectTexture compares one converted texture with a full set of expected values. The list only
 * points to its textures, so tests hold it in OwnedTextures, which deletes them at the end.
 * Instances are held in Owned and passed on as raw pointers, so they have to outlive the
 * conversion.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertTestHelpers.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"
#include "support/TempDir.h"

namespace {

using converttest::Native;
using converttest::Owned;
using corvane::platform::assets::IAssetInstance;
using corvane::platform::assets::kFlagFilePath;
using corvane::platform::assets::kUnitCodeInch;
using corvane::platform::assets::kUnitCodeMeter;
using corvane::platform::assets::kUnitCodeNone;
using corvane::platform::assets::testing::InstanceBuilder;
using corvane::platform::assets::testing::ReferenceCount;
using Norva::Color;
using Norva::IMaterialTexture;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::TextureList;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarToCommonUtil;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;

// Bitmaps carry their angle in degrees while the common texture answers radians, so expected
// angles are written as fractions of this value.
const double kPI = Norva::MathUtil::kPI;

// Deletes the textures a conversion appended; the list only points to them.
class OwnedTextures {
 public:
  // Runs on an early return from a failed ASSERT as well, so converted textures do not leak when a
  // test stops halfway. Each pointer must stand in the list only once, or it would be deleted
  // twice.
  ~OwnedTextures() {
    for (unsigned int i = first_; i < list.Size(); ++i) delete list.Query(i);
  }
  // Entries before `first` belong to someone else.
  void KeepFirst(unsigned int first) { first_ = first; }
  // Public so that a test can hand it straight to the conversion and query it afterwards.
  TextureList list;

 private:
  // Zero means that the whole list is owned. A test that adds an entry of its own has to raise
  // this before the object goes out of scope.
  unsigned int first_ = 0;
};

// Two values that belong together, X and Y or U and V, in the order in which the texture getters
// fill their two arguments.
struct Pair {
  double first;
  double second;
};

// Tests fill this with a brace list, so the order of the fields matters: swapping two Pair fields
// would still compile and compare the wrong values. Sizes are those expected after the unit
// conversion.
struct ExpectedTexture {
  std::string path;
  const char* channel;
  const char* label;
  Pair sizeForScale;
  Pair scale;
  double radians;
  Pair offset;
};

// Every value that the common model can ask of a converted texture.
void ExpectTexture(const IMaterialTexture* texture, const ExpectedTexture& expected) {
  // A fatal failure returns from this helper only; the calling test goes on with its next check.
  ASSERT_NE(nullptr, texture);
  SCOPED_TRACE(expected.channel);
  // The id joins the full path and the channel name, for example ".../wood.png_generic_diffuse",
  // which keeps one image on two channels apart.
  EXPECT_EQ(expected.path + "_" + expected.channel, std::string(texture->Id().Value()));
  EXPECT_EQ(UTF16String(UTF8String(expected.label)), texture->Label());
  UTF16String path;
  EXPECT_EQ(kValueSpecified, texture->TextureFileReference(path));
  EXPECT_EQ(Native(expected.path), path);
  IMaterialTexture::MaterialTextureTypeEnum type = IMaterialTexture::kTextureProcedural;
  EXPECT_EQ(kValueSpecified, texture->TextureType(type));
  EXPECT_EQ(0, static_cast<int>(type));
  // No expected size is negative, so a getter that reports success without writing fails the size
  // check. The later getters reuse both variables and start from the values read before.
  double a = -1.0;
  double b = -1.0;
  EXPECT_EQ(kValueSpecified, texture->TextureSizeForScale(a, b));
  // Compares with a tolerance of a few units in the last place, since unit and angle conversions
  // such as 10 * 2.54 need not be exact in binary.
  EXPECT_DOUBLE_EQ(expected.sizeForScale.first, a);
  EXPECT_DOUBLE_EQ(expected.sizeForScale.second, b);
  EXPECT_EQ(kValueSpecified, texture->TextureScale(a, b));
  EXPECT_DOUBLE_EQ(expected.scale.first, a);
  EXPECT_DOUBLE_EQ(expected.scale.second, b);
  EXPECT_EQ(kValueSpecified, texture->RotateAngle(a));
  EXPECT_DOUBLE_EQ(expected.radians, a);
  EXPECT_EQ(kValueSpecified, texture->TextureOffset(a, b));
  EXPECT_DOUBLE_EQ(expected.offset.first, a);
  EXPECT_DOUBLE_EQ(expected.offset.second, b);
}

// Copies the id into a string of its own. The index is not checked here, so callers first assert
// the size of the list.
std::string TextureIdOf(const TextureList& list, unsigned int index) { return list.Query(index)->Id().Value(); }

// Gives each test a fresh folder with three files. They hold short text rather than image data, so
// the tests depend on paths and on the files being there, not on decoding an image.
class ToCommonTextureTest : public ::testing::Test {
 protected:
  ToCommonTextureTest()
      : woodPath_(images_.write("wood.png", "wood")),
        bumpPath_(images_.write("bumps.png", "bumps")),
        maskPath_(images_.write("mask.png", "mask")) {}

  // A bitmap naming `path` with every property the conversion reads.
  static Owned FullBitmap(const std::string& path, double sizeX, double sizeY, int sizeUnit, double scaleU,
                          double scaleV, double degrees, double offsetU, double offsetV) {
    // One unit goes to both sizes; scale, angle and offset are given without one. The angle is in
    // degrees.
    return Owned(InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .uri("unifiedbitmap_Bitmap", {path}, kFlagFilePath)
                     .scalar("texture_RealWorldScaleX", {sizeX}, sizeUnit)
                     .scalar("texture_RealWorldScaleY", {sizeY}, sizeUnit)
                     .scalar("unifiedbitmap_UScale", {scaleU})
                     .scalar("unifiedbitmap_VScale", {scaleV})
                     .scalar("unifiedbitmap_WAngle", {degrees})
                     .scalar("unifiedbitmap_UOffset", {offsetU})
                     .scalar("unifiedbitmap_VOffset", {offsetV})
                     .build());
  }

  // A bitmap naming `path` and nothing else.
  static Owned BareBitmap(const std::string& path) {
    // Unlike FullBitmap this sets no file path flag, and the tests expect the path to be used all
    // the same.
    return Owned(InstanceBuilder("UnifiedBitmapSchema", "texture").uri("unifiedbitmap_Bitmap", {path}).build());
  }

  // A material appearance whose three channels connect to the given
  // instances (null: the channel property has no connection).
  static Owned Material(IAssetInstance* diffuse, IAssetInstance* bump, IAssetInstance* cutout) {
    // A connection belongs to the property added just before it, so each connect call has to
    // follow its own channel directly.
    InstanceBuilder builder("GenericSchema", "materialappearance");
    // The diffuse channel is a colour that may also carry a connection, whereas the other two
    // channels are added as texture properties.
    builder.color("generic_diffuse", {{0.5, 0.5, 0.5, 1.0}});
    if (diffuse != nullptr) builder.connect(diffuse);
    builder.texture("generic_bump_map");
    if (bump != nullptr) builder.connect(bump);
    builder.texture("generic_cutout_opacity");
    if (cutout != nullptr) builder.connect(cutout);
    return Owned(builder.build());
  }

  // A Generic of the system library whose diffuse channel connects to a
  // UnifiedBitmap of the library.
  static void LibraryMaterialWithBitmap(Owned& material, Owned& bitmap) {
    // The function returns void because the fatal ASSERT macros need it. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, as a failure here would otherwise not stop them from using null
    // instances.
    material.reset(Norva::VelmarUtil::GetAssetInstance("Generic"));
    bitmap.reset(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap"));
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_TRUE(Norva::VelmarUtil::SetConnectedTextureAsset(material.get(), "generic_diffuse", bitmap.get()));
  }

  // Converts a material that must give one texture naming an existing file;
  // file is set to that file.
  static void ConvertToOneExistingTexture(const IAssetInstance* material, OwnedTextures& textures, UTF16String& file) {
    // The style is only needed for the call. What the caller inspects leaves through the list and
    // the file argument.
    RenderStyle style;
    RenderStyle* target = &style;
    ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material, target, textures.list));
    ASSERT_EQ(1u, textures.list.Size());
    ASSERT_EQ(kValueSpecified, textures.list.Query(0)->TextureFileReference(file));
    // Looks on the disk, so a path that was merely joined together correctly is not enough.
    EXPECT_TRUE(Norva::IOUtil::IsFileExisted(file)) << converttest::Utf8(file);
  }

  // Has to be declared before the three paths: members are initialised in declaration order, and
  // the constructor writes the files through this folder.
  testsupport::TempDir images_;
  std::string woodPath_;
  std::string bumpPath_;
  std::string maskPath_;
};

// Each channel gets its own unit, scale, angle and offset, so values mixed up between channels or
// between U and V show up. The textures are expected in the order diffuse, bump, cutout.
TEST_F(ToCommonTextureTest, ThreeConnectedBitmapsBecomeThreeTextures) {
  Owned diffuse = FullBitmap(woodPath_, 2.0, 3.0, kUnitCodeMeter, 3.0, 4.0, 90.0, 0.5, 0.25);
  Owned bump = FullBitmap(bumpPath_, 10.0, 20.0, kUnitCodeInch, 0.5, 0.25, -45.0, 0.1, 0.2);
  Owned cutout = FullBitmap(maskPath_, 7.0, 9.0, kUnitCodeNone, 1.5, 2.5, 180.0, -1.0, 1.0);
  Owned material = Material(diffuse.get(), bump.get(), cutout.get());

  // Values the conversion must leave alone, and a texture already listed.
  RenderStyle style;
  // Set beforehand to show that the conversion writes into the given style without resetting it.
  style.SetDiffuseColor(Color(0.1, 0.2, 0.3, 1.0));
  style.SetShininess(0.7);
  style.SetAmbientTexture("ambient-id");
  MaterialTexture earlier("earlier", UTF16String(L"earlier.png"));
  OwnedTextures textures;
  textures.list.Add(&earlier);
  // The earlier texture lives on the stack; without this call the destructor of the list holder
  // would delete it.
  textures.KeepFirst(1);

  RenderStyle* target = &style;
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  // The caller's pointer must still lead to its own style, not to a replacement.
  EXPECT_EQ(&style, target);

  ASSERT_EQ(4u, textures.list.Size());
  EXPECT_EQ(&earlier, textures.list.Query(0));
  // Metres become centimetres: 2 and 3 turn into 200 and 300. The angle of 90 degrees becomes half
  // of pi.
  ExpectTexture(textures.list.Query(1), {woodPath_, "generic_diffuse", "wood.png", {200.0, 300.0}, {3.0, 4.0},
                                         kPI / 2.0, {0.5, 0.25}});
  // Inches are multiplied by 2.54, so 10 and 20 become 25.4 and 50.8. The negative angle keeps its
  // sign.
  ExpectTexture(textures.list.Query(2), {bumpPath_, "generic_bump_map", "bumps.png", {25.4, 50.8}, {0.5, 0.25},
                                         -kPI / 4.0, {0.1, 0.2}});
  // Without a unit the sizes 7 and 9 pass through unchanged, and so does the negative offset.
  ExpectTexture(textures.list.Query(3), {maskPath_, "generic_cutout_opacity", "mask.png", {7.0, 9.0}, {1.5, 2.5},
                                         kPI, {-1.0, 1.0}});

  // The style refers to its textures by id only, so each id must match the list entry made from
  // the same channel.
  UTF8String id;
  EXPECT_EQ(kValueSpecified, style.DiffuseTexture(id));
  EXPECT_EQ(TextureIdOf(textures.list, 1), id.Value());
  EXPECT_EQ(kValueSpecified, style.BumpMap(id));
  EXPECT_EQ(TextureIdOf(textures.list, 2), id.Value());
  EXPECT_EQ(kValueSpecified, style.CutoutTexture(id));
  EXPECT_EQ(TextureIdOf(textures.list, 3), id.Value());

  Color color;
  EXPECT_EQ(kValueSpecified, style.DiffuseColor(color));
  EXPECT_EQ(Color(0.1, 0.2, 0.3, 1.0), color);
  double number = 0.0;
  EXPECT_EQ(kValueSpecified, style.Shininess(number));
  EXPECT_EQ(0.7, number);
  EXPECT_EQ(kValueSpecified, style.AmbientTexture(id));
  EXPECT_EQ(UTF8String("ambient-id"), id);
  // Values that were neither set before nor belong to the three channels must stay unspecified.
  EXPECT_EQ(kValueNotSpecified, style.Transparency(number));
  EXPECT_EQ(kValueNotSpecified, style.SpecularTexture(id));
}

// Every instance reached through a connection is handed back: the material
// and its bitmaps end with the references they started with.
TEST_F(ToCommonTextureTest, GivesBackEveryReferenceItTakes) {
  Owned diffuse = BareBitmap(woodPath_);
  Owned bump = BareBitmap(bumpPath_);
  Owned material = Material(diffuse.get(), bump.get(), nullptr);
  // Counted after the material is built, so that whatever the connections hold is already part of
  // the starting number.
  const long materialReferences = ReferenceCount(material.get());
  const long diffuseReferences = ReferenceCount(diffuse.get());
  const long bumpReferences = ReferenceCount(bump.get());

  RenderStyle style;
  RenderStyle* target = &style;
  OwnedTextures textures;
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  EXPECT_EQ(2u, textures.list.Size());
  // The converted textures still exist at this point, so equal counts also show that they keep no
  // reference to the instances.
  EXPECT_EQ(materialReferences, ReferenceCount(material.get()));
  EXPECT_EQ(diffuseReferences, ReferenceCount(diffuse.get()));
  EXPECT_EQ(bumpReferences, ReferenceCount(bump.get()));
}

// Covers a null material, a null style and an instance of the wrong kind. The valid material in
// the second call makes the missing style the only reason for its failure.
TEST_F(ToCommonTextureTest, NothingToStartFromAnswersFalseAndChangesNothing) {
  Owned diffuse = BareBitmap(woodPath_);
  Owned material = Material(diffuse.get(), nullptr, nullptr);
  // A texture is no material appearance: it has no generic instance.
  Owned notAMaterial = BareBitmap(woodPath_);

  RenderStyle style;
  RenderStyle* target = &style;
  RenderStyle* noStyle = nullptr;
  OwnedTextures textures;
  EXPECT_FALSE(VelmarToCommonUtil::ToCommonTexture(nullptr, target, textures.list));
  EXPECT_FALSE(VelmarToCommonUtil::ToCommonTexture(material.get(), noStyle, textures.list));
  EXPECT_EQ(nullptr, noStyle);
  EXPECT_FALSE(VelmarToCommonUtil::ToCommonTexture(notAMaterial.get(), target, textures.list));
  EXPECT_EQ(0u, textures.list.Size());
  // One style served the first and third calls, so this shows that neither wrote an id before
  // giving up.
  UTF8String id;
  EXPECT_EQ(kValueNotSpecified, style.DiffuseTexture(id));
}

// The answer true means that the material could be read, not that a texture was made; callers have
// to look at the list for that.
TEST_F(ToCommonTextureTest, MaterialWithoutConnectionsAnswersTrueAndAddsNothing) {
  Owned material = Material(nullptr, nullptr, nullptr);
  RenderStyle style;
  RenderStyle* target = &style;
  OwnedTextures textures;
  EXPECT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  EXPECT_EQ(0u, textures.list.Size());
  UTF8String id;
  EXPECT_EQ(kValueNotSpecified, style.DiffuseTexture(id));
  EXPECT_EQ(kValueNotSpecified, style.BumpMap(id));
  EXPECT_EQ(kValueNotSpecified, style.CutoutTexture(id));
}

// A diffuse channel without a usable bitmap is skipped; the bump map behind
// it is still converted, and the style's diffuse id stays as it was.
TEST_F(ToCommonTextureTest, UnusableChannelIsSkippedAndTheOthersConverted) {
  // Owns its instance, so the bitmap stays alive while the loop connects it to a material. An
  // empty Owned gives null, which leaves the channel unconnected.
  struct Row {
    const char* name;
    Owned diffuse;
  };
  std::vector<Row> rows;
  // Carries a path to an existing file, so only the kind of the connected instance can cause the
  // skip.
  rows.push_back({"connected to a Generic", Owned(InstanceBuilder("GenericSchema", "materialappearance")
                                                      .uri("unifiedbitmap_Bitmap", {woodPath_})
                                                      .build())});
  rows.push_back({"bitmap without a path", Owned(InstanceBuilder("UnifiedBitmapSchema", "texture")
                                                     .scalar("unifiedbitmap_UScale", {2.0})
                                                     .build())});
  // The path property is present under the right name but holds a number.
  rows.push_back({"path that is not text", Owned(InstanceBuilder("UnifiedBitmapSchema", "texture")
                                                     .scalar("unifiedbitmap_Bitmap", {1.0})
                                                     .build())});
  // Only forms a path inside the folder; nothing is written there.
  rows.push_back({"file missing", BareBitmap(images_.file("missing.png"))});
  // The folder does exist, so the conversion must ask for a file and not just for something at
  // that path.
  rows.push_back({"path naming a folder", BareBitmap(images_.path().string())});
  rows.push_back({"nothing connected", Owned()});
  Owned bump = BareBitmap(bumpPath_);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned material = Material(row.diffuse.get(), bump.get(), nullptr);
    RenderStyle style;
    // A skipped channel must neither clear nor overwrite this id.
    style.SetDiffuseTexture("kept");
    RenderStyle* target = &style;
    OwnedTextures textures;
    ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
    // A skipped channel leaves no gap or null entry, so the bump texture comes first in the list.
    ASSERT_EQ(1u, textures.list.Size());
    EXPECT_EQ(bumpPath_ + "_generic_bump_map", TextureIdOf(textures.list, 0));
    UTF8String id;
    EXPECT_EQ(kValueSpecified, style.DiffuseTexture(id));
    EXPECT_EQ(UTF8String("kept"), id);
  }
}

// Missing, non-scalar and empty scalar properties give the start values (an
// empty scalar is not a zero), and every group is marked set all the same.
TEST_F(ToCommonTextureTest, MissingPropertiesGiveTheStartValues) {
  Owned bare = BareBitmap(woodPath_);
  // Values of other types must not be converted: the text "90" would otherwise show up as an angle
  // and the integer 3 as a scale. VScale and VOffset are left out altogether.
  Owned oddTypes(InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .uri("unifiedbitmap_Bitmap", {bumpPath_})
                     .text("texture_RealWorldScaleX", {"2"})
                     .color("texture_RealWorldScaleY", {{1.0, 1.0, 1.0, 1.0}})
                     .integer("unifiedbitmap_UScale", {3})
                     .text("unifiedbitmap_WAngle", {"90"})
                     .boolean("unifiedbitmap_UOffset", {true})
                     .build());
  // Here the properties exist with the right type but hold no value, so reading their first
  // element without a check would fail.
  Owned empty(InstanceBuilder("UnifiedBitmapSchema", "texture")
                  .uri("unifiedbitmap_Bitmap", {maskPath_})
                  .scalar("texture_RealWorldScaleX", {})
                  .scalar("texture_RealWorldScaleY", {})
                  .scalar("unifiedbitmap_UScale", {})
                  .scalar("unifiedbitmap_VScale", {})
                  .scalar("unifiedbitmap_WAngle", {})
                  .scalar("unifiedbitmap_UOffset", {})
                  .scalar("unifiedbitmap_VOffset", {})
                  .build());
  Owned material = Material(bare.get(), oddTypes.get(), empty.get());
  RenderStyle style;
  RenderStyle* target = &style;
  OwnedTextures textures;
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  ASSERT_EQ(3u, textures.list.Size());
  // Sizes and scales start at 1, the angle and the offsets at 0. With no unit given, the size of 1
  // is not scaled.
  ExpectTexture(textures.list.Query(0), {woodPath_, "generic_diffuse", "wood.png", {1.0, 1.0}, {1.0, 1.0}, 0.0,
                                         {0.0, 0.0}});
  ExpectTexture(textures.list.Query(1), {bumpPath_, "generic_bump_map", "bumps.png", {1.0, 1.0}, {1.0, 1.0}, 0.0,
                                         {0.0, 0.0}});
  ExpectTexture(textures.list.Query(2), {maskPath_, "generic_cutout_opacity", "mask.png", {1.0, 1.0}, {1.0, 1.0},
                                         0.0, {0.0, 0.0}});
}

// The unit of the Y size alone scales both sizes to centimetres.
TEST_F(ToCommonTextureTest, RealWorldSizesInCentimetresByTheUnitOfY) {
  struct Row {
    const char* name;
    int unitX;
    int unitY;
    Pair expected;
  };
  // The sizes are 2 and 5 throughout: metres give 200 and 500, inches 5.08 and 12.7. The last two
  // rows differ in one unit each and so show that the unit of X has no effect, while that of Y
  // also scales X.
  const Row rows[] = {
      {"metres", kUnitCodeMeter, kUnitCodeMeter, {200.0, 500.0}},
      {"inches", kUnitCodeInch, kUnitCodeInch, {5.08, 12.7}},
      {"no unit", kUnitCodeNone, kUnitCodeNone, {2.0, 5.0}},
      {"a unit the framework does not know", 0x2002, 0x2002, {2.0, 5.0}},
      {"metres on X only", kUnitCodeMeter, kUnitCodeNone, {2.0, 5.0}},
      {"metres on Y only", kUnitCodeNone, kUnitCodeMeter, {200.0, 500.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .uri("unifiedbitmap_Bitmap", {woodPath_})
                     .scalar("texture_RealWorldScaleX", {2.0}, row.unitX)
                     .scalar("texture_RealWorldScaleY", {5.0}, row.unitY)
                     .build());
    Owned material = Material(bitmap.get(), nullptr, nullptr);
    RenderStyle style;
    RenderStyle* target = &style;
    OwnedTextures textures;
    ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
    ASSERT_EQ(1u, textures.list.Size());
    double x = 0.0;
    double y = 0.0;
    EXPECT_EQ(kValueSpecified, textures.list.Query(0)->TextureSizeForScale(x, y));
    EXPECT_DOUBLE_EQ(row.expected.first, x);
    EXPECT_DOUBLE_EQ(row.expected.second, y);
  }
}

// One image on two channels makes two textures told apart by their ids.
TEST_F(ToCommonTextureTest, SameImageOnTwoChannelsGivesTwoTextures) {
  Owned bitmap = BareBitmap(woodPath_);
  Owned material = Material(bitmap.get(), bitmap.get(), nullptr);
  RenderStyle style;
  RenderStyle* target = &style;
  OwnedTextures textures;
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  ASSERT_EQ(2u, textures.list.Size());
  // Two separate objects are also what the list holder needs, since it deletes each entry.
  EXPECT_NE(textures.list.Query(0), textures.list.Query(1));
  EXPECT_EQ(woodPath_ + "_generic_diffuse", TextureIdOf(textures.list, 0));
  EXPECT_EQ(woodPath_ + "_generic_bump_map", TextureIdOf(textures.list, 1));
}

// Converting twice into the same list appends again: no entry is checked
// against those already there.
TEST_F(ToCommonTextureTest, ConvertingAgainAppendsAgain) {
  // Both runs use the same image and channel, so the two entries end up with equal ids; an id
  // alone does not single out an entry in such a list.
  Owned bitmap = BareBitmap(woodPath_);
  Owned material = Material(bitmap.get(), nullptr, nullptr);
  RenderStyle style;
  RenderStyle* target = &style;
  OwnedTextures textures;
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  ASSERT_TRUE(VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures.list));
  ASSERT_EQ(2u, textures.list.Size());
  EXPECT_EQ(TextureIdOf(textures.list, 0), TextureIdOf(textures.list, 1));
}

// A bitmap of the system library names its image relative to the library's
// directory; the conversion finds it there, with one separator between the
// two.
TEST_F(ToCommonTextureTest, LibraryBitmapIsFoundBelowTheSystemLibraryDirectory) {
  using Norva::VelmarUtil;
  Owned material;
  Owned bitmap;
  ASSERT_NO_FATAL_FAILURE(LibraryMaterialWithBitmap(material, bitmap));
  UTF16String relative;
  ASSERT_TRUE(VelmarUtil::GetDiffuseTextureFile(bitmap.get(), "unifiedbitmap_Bitmap", relative));
  // Guards the point of the test: an absolute path would be found without the library directory.
  ASSERT_FALSE(Norva::StringUtil::IsAbsolutePath(relative)) << converttest::Utf8(relative);
  double sizeX = 0.0;
  double sizeY = 0.0;
  Norva::UnitTypeEnum unit = Norva::kUnitNone;
  // Sizes and unit are read from the bitmap itself, so the expected values follow whatever the
  // installed library holds.
  ASSERT_TRUE(VelmarUtil::GetPropertyValue(bitmap.get(), "texture_RealWorldScaleX", sizeX));
  ASSERT_TRUE(VelmarUtil::GetPropertyValue(bitmap.get(), "texture_RealWorldScaleY", sizeY));
  ASSERT_TRUE(VelmarUtil::GetPropertyUnit(bitmap.get(), "texture_RealWorldScaleY", unit));
  // Taken from the unit of Y and applied to both sizes below, the rule that the table of units
  // checks.
  const double factor = Norva::UnitUtil::ScaleFactorToCM(unit);

  OwnedTextures textures;
  UTF16String found;
  ASSERT_NO_FATAL_FAILURE(ConvertToOneExistingTexture(material.get(), textures, found));
  const std::wstring path(found.Value());
  const std::wstring tail(relative.Value());
  // Leaves room for two characters before the tail. The lengths are unsigned, so with a shorter
  // path the index of beforeSeparator would wrap around.
  ASSERT_GT(path.size(), tail.size() + 1);
  EXPECT_EQ(tail, path.substr(path.size() - tail.size()));
  const wchar_t separator = path[path.size() - tail.size() - 1];
  const wchar_t beforeSeparator = path[path.size() - tail.size() - 2];
  EXPECT_TRUE(separator == L'/' || separator == L'\\') << converttest::Utf8(found);
  // A separator here would mean that two were put between the directory and the relative path.
  EXPECT_FALSE(beforeSeparator == L'/' || beforeSeparator == L'\\') << converttest::Utf8(found);
  EXPECT_EQ(Norva::StringUtil::ExtractFileName(relative), textures.list.Query(0)->Label());
  double x = 0.0;
  double y = 0.0;
  EXPECT_EQ(kValueSpecified, textures.list.Query(0)->TextureSizeForScale(x, y));
  EXPECT_DOUBLE_EQ(sizeX * factor, x);
  EXPECT_DOUBLE_EQ(sizeY * factor, y);
}

// A library bitmap written on Windows names its image "maps\\checker.png";
// it is found below the system library directory all the same.
TEST_F(ToCommonTextureTest, WindowsFormLibraryPathIsFoundBelowTheSystemLibraryDirectory) {
  Owned material;
  Owned bitmap;
  ASSERT_NO_FATAL_FAILURE(LibraryMaterialWithBitmap(material, bitmap));
  // Replaces the path before the conversion. The text holds a single backslash, and the helper
  // below requires that the library really has this image.
  ASSERT_TRUE(Norva::VelmarUtil::SetPropertyValue(bitmap.get(), "unifiedbitmap_Bitmap",
                                                  UTF16String(L"maps\\checker.png")));

  OwnedTextures textures;
  UTF16String found;
  ASSERT_NO_FATAL_FAILURE(ConvertToOneExistingTexture(material.get(), textures, found));
  // The label is the part after the backslash, so the backslash must count as a separator on
  // platforms where it is an ordinary character too.
  EXPECT_EQ(UTF16String(L"checker.png"), textures.list.Query(0)->Label());
}

}  // namespace
