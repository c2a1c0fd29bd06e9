/*
 * Checks which values a MaterialTexture answers and which it reports as not specified. A getter
 * returns a marker and writes through reference arguments, so the tests preset those arguments and
 * check that an unanswered query leaves them alone. The numeric groups are driven by one table of
 * setters and getters, and ExpectGroups compares a texture with an array of flags in the table's
 * order. Fresh, partly set, copied and assigned textures all go through that helper.
 */
#include <string>

#include <gtest/gtest.h>

#include "norva/MaterialRecords.h"

namespace {

using Norva::IMaterialTexture;
using Norva::IsValueSpecifiedEnum;
using Norva::MaterialTexture;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;

// Lies outside the numbers given to the groups, 2 to 5 and 20 to 23, so finding it afterwards
// means that the getter wrote nothing.
const double kSentinel = -999.0;

// The four numeric groups of a texture, each with its setter and getter.
struct NumericGroup {
  // More than a label: ExpectGroups recognises the group with a single number by the name "rotate
  // angle", so renaming that row changes the check.
  const char* name;
  // Plain function pointers, so the lambdas in the table must not capture anything.
  void (*set)(MaterialTexture&, double, double);
  // Answer of the getter; first and second receive what it wrote (or keep
  // the sentinel).
  IsValueSpecifiedEnum (*get)(const IMaterialTexture&, double& first, double& second);
};

// The order is part of the contract: tests address groups by index and list their flags as scale,
// offset, size for scale, rotate angle.
const NumericGroup kGroups[] = {
    {"scale", [](MaterialTexture& t, double a, double b) { t.SetTextureScale(a, b); },
     [](const IMaterialTexture& t, double& a, double& b) { return t.TextureScale(a, b); }},
    {"offset", [](MaterialTexture& t, double a, double b) { t.SetTextureOffSet(a, b); },
     [](const IMaterialTexture& t, double& a, double& b) { return t.TextureOffset(a, b); }},
    {"size for scale", [](MaterialTexture& t, double a, double b) { t.SetTextureSizeForScale(a, b); },
     [](const IMaterialTexture& t, double& a, double& b) { return t.TextureSizeForScale(a, b); }},
    // One number only: the second stays the sentinel.
    {"rotate angle", [](MaterialTexture& t, double a, double) { t.SetRotateAngle(a); },
     [](const IMaterialTexture& t, double& a, double&) { return t.RotateAngle(a); }},
};
// Follows the table. A fifth row would leave the flag arrays below with a fifth value of false, as
// missing initialisers become false.
const std::size_t kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);

// Distinct numbers per group, the second unlike the first, so that a swap of
// U and V or a group wired to another's members shows.
double FirstOf(std::size_t group) { return 2.0 + static_cast<double>(group); }
// Group 0 gets 2 and 20, group 3 gets 5 and 23; the two ranges do not overlap.
double SecondOf(std::size_t group) { return 20.0 + static_cast<double>(group); }

// Checks all groups, not just those that are set, so a setter that also marks a neighbour is
// caught. The array is taken by reference with its size, and one of another length does not
// compile.
void ExpectGroups(const IMaterialTexture& texture, const bool (&set)[kGroupCount], const std::string& context) {
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    double first = kSentinel;
    double second = kSentinel;
    const IsValueSpecifiedEnum answer = kGroups[g].get(texture, first, second);
    const bool oneNumber = std::string(kGroups[g].name) == "rotate angle";
    if (set[g]) {
      EXPECT_EQ(kValueSpecified, answer) << context << ": " << kGroups[g].name;
      EXPECT_EQ(FirstOf(g), first) << context << ": " << kGroups[g].name;
      // The rotate angle has no second number, so even when it is set the second argument must
      // still hold the sentinel.
      EXPECT_EQ(oneNumber ? kSentinel : SecondOf(g), second) << context << ": " << kGroups[g].name;
    } else {
      EXPECT_EQ(kValueNotSpecified, answer) << context << ": " << kGroups[g].name;
      EXPECT_EQ(kSentinel, first) << context << ": " << kGroups[g].name;
      EXPECT_EQ(kSentinel, second) << context << ": " << kGroups[g].name;
    }
  }
}

TEST(MaterialTextureTest, FreshTextureAnswersOnlyItsType) {
  const MaterialTexture texture("tex-1", UTF16String(L"wood.png"));
  EXPECT_EQ(UTF8String("tex-1"), texture.Id());
  EXPECT_EQ(UTF16String(L"wood.png"), texture.Label());

  // The stored scale is (1, 1) but is not answered until it is set.
  const bool none[kGroupCount] = {false, false, false, false};
  ExpectGroups(texture, none, "fresh");

  IMaterialTexture::MaterialTextureTypeEnum type = IMaterialTexture::kTextureProcedural;
  // The type has no marker for being set: it is answered as specified even on a texture where
  // nobody set it.
  EXPECT_EQ(kValueSpecified, texture.TextureType(type));
  EXPECT_EQ(0, static_cast<int>(type));

  // Preset with a text, so that a getter writing an empty path would be noticed.
  UTF16String path(L"unchanged");
  EXPECT_EQ(kValueNotSpecified, texture.TextureFileReference(path));
  EXPECT_EQ(UTF16String(L"unchanged"), path);
}

TEST(MaterialTextureTest, EmbeddedImageQueriesNeverAnswer) {
  MaterialTexture texture("tex", UTF16String(L"label"));
  // A file reference does not count as an embedded image: with it set, the queries below still
  // answer nothing.
  texture.SetTextureFileReference(UTF16String(L"/maps/wood.png"));
  const IMaterialTexture& asInterface = texture;

  int size = 77;
  EXPECT_EQ(kValueNotSpecified, asInterface.EmbeddedTextureImageSize(size));
  EXPECT_EQ(77, size);
  // Four characters without a terminator, hence the comparison with an explicit length.
  char image[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(kValueNotSpecified, asInterface.EmbeddedTextureImage(4, image));
  EXPECT_EQ(std::string("abcd"), std::string(image, 4));
  IMaterialTexture::ImageTypeEnum imageType = IMaterialTexture::kImageJPEG;
  EXPECT_EQ(kValueNotSpecified, asInterface.TextureImageType(imageType));
  EXPECT_EQ(IMaterialTexture::kImageJPEG, imageType);
  int width = 5;
  int height = 6;
  EXPECT_EQ(kValueNotSpecified, asInterface.TextureImageDimensions(width, height));
  EXPECT_EQ(5, width);
  EXPECT_EQ(6, height);
}

TEST(MaterialTextureTest, FileReferenceIsAnsweredOnlyWhenNotEmpty) {
  MaterialTexture texture("tex", UTF16String(L"label"));
  // Calling the setter is not enough. Unlike the numeric groups, whether the path is answered
  // depends on its content, so an empty one counts as not specified.
  texture.SetTextureFileReference(UTF16String());
  UTF16String path(L"unchanged");
  EXPECT_EQ(kValueNotSpecified, texture.TextureFileReference(path));
  EXPECT_EQ(UTF16String(L"unchanged"), path);

  texture.SetTextureFileReference(UTF16String(L"/maps/wood.png"));
  EXPECT_EQ(kValueSpecified, texture.TextureFileReference(path));
  EXPECT_EQ(UTF16String(L"/maps/wood.png"), path);

  // Emptied again: unanswered again.
  texture.SetTextureFileReference(UTF16String());
  // Reset because the successful query above left the real path in the variable.
  path = UTF16String(L"unchanged");
  EXPECT_EQ(kValueNotSpecified, texture.TextureFileReference(path));
  EXPECT_EQ(UTF16String(L"unchanged"), path);
}

TEST(MaterialTextureTest, EachSetterMarksItsOwnGroupOnly) {
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    // A new texture for each group, so that nothing set in an earlier round carries over.
    MaterialTexture texture("tex", UTF16String(L"label"));
    // Passes two numbers for any group; the rotate angle's setter drops the second.
    kGroups[g].set(texture, FirstOf(g), SecondOf(g));
    bool set[kGroupCount] = {false, false, false, false};
    set[g] = true;
    ExpectGroups(texture, set, std::string("only ") + kGroups[g].name + " set");
  }
}

TEST(MaterialTextureTest, SettersWithoutMarkerStoreTheirValues) {
  MaterialTexture texture("old-id", UTF16String(L"old label"));
  texture.SetId("new-id");
  texture.SetLabel(UTF16String(L"new label"));
  texture.SetTextureType(IMaterialTexture::kTextureProcedural);
  EXPECT_EQ(UTF8String("new-id"), texture.Id());
  EXPECT_EQ(UTF16String(L"new label"), texture.Label());
  // Starts from the other type, so the check below passes only if the getter writes the stored
  // one.
  IMaterialTexture::MaterialTextureTypeEnum type = IMaterialTexture::kTextureImage;
  EXPECT_EQ(kValueSpecified, texture.TextureType(type));
  EXPECT_EQ(IMaterialTexture::kTextureProcedural, type);
}

// Sets groups 0 and 2, scale to (2, 20) and size for scale to (4, 22), and leaves 1 and 3 unset.
// The flags in the copy test must match this choice.
MaterialTexture MakeHalfSetTexture() {
  MaterialTexture texture("source", UTF16String(L"source label"));
  texture.SetTextureFileReference(UTF16String(L"/maps/source.png"));
  texture.SetTextureType(IMaterialTexture::kTextureProcedural);
  kGroups[0].set(texture, FirstOf(0), SecondOf(0));
  kGroups[2].set(texture, FirstOf(2), SecondOf(2));
  return texture;
}

TEST(MaterialTextureTest, CopiesAnswerExactlyAsTheSource) {
  const MaterialTexture source = MakeHalfSetTexture();
  const bool sourceGroups[kGroupCount] = {true, false, true, false};

  const MaterialTexture constructed(source);
  // Assigned over a texture whose other groups were set: they must go.
  MaterialTexture assigned("target", UTF16String(L"target label"));
  // Exactly the groups that the source lacks. An assignment that merged the markers instead of
  // replacing them would leave all four set.
  kGroups[1].set(assigned, FirstOf(1), SecondOf(1));
  kGroups[3].set(assigned, FirstOf(3), SecondOf(3));
  assigned = source;

  // Both copies go through the same checks; the address tells which one a failure message is
  // about.
  const MaterialTexture* copies[] = {&constructed, &assigned};
  for (const MaterialTexture* copy : copies) {
    const std::string context = copy == &constructed ? "copy-constructed" : "assigned";
    ExpectGroups(*copy, sourceGroups, context);
    EXPECT_EQ(UTF8String("source"), copy->Id()) << context;
    EXPECT_EQ(UTF16String(L"source label"), copy->Label()) << context;
    UTF16String path;
    EXPECT_EQ(kValueSpecified, copy->TextureFileReference(path)) << context;
    EXPECT_EQ(UTF16String(L"/maps/source.png"), path) << context;
    IMaterialTexture::MaterialTextureTypeEnum type = IMaterialTexture::kTextureImage;
    copy->TextureType(type);
    EXPECT_EQ(IMaterialTexture::kTextureProcedural, type) << context;
  }
}

// The queries the texture does not hold keep the framework's own answers.
TEST(MaterialTextureTest, KeepsFrameworkAnswersForWhatItDoesNotHold) {
  // Uses a texture that holds some values, to show that these do not leak into the queries below.
  MaterialTexture texture = MakeHalfSetTexture();
  IMaterialTexture& asInterface = texture;
  // Shared by three queries and checked once after them, so a write by any of the three would
  // show.
  double u = kSentinel;
  double v = kSentinel;
  EXPECT_EQ(kValueNotSpecified, asInterface.TextureCenter(u, v));
  EXPECT_EQ(kValueNotSpecified, asInterface.RepeatU(u));
  EXPECT_EQ(kValueNotSpecified, asInterface.RepeatV(v));
  EXPECT_EQ(kSentinel, u);
  EXPECT_EQ(kSentinel, v);
  IMaterialTexture::ProjectionTypeEnum projection = IMaterialTexture::kProjectionPlanar;
  EXPECT_EQ(kValueNotSpecified, asInterface.ProjectionType(projection));
  EXPECT_EQ(IMaterialTexture::kProjectionPlanar, projection);
  // Passed to both the U and the V query, and neither may change it.
  IMaterialTexture::ProcedureTypeEnum procedure = IMaterialTexture::kProcedureMirror;
  EXPECT_EQ(kValueNotSpecified, asInterface.ProcedureU(procedure));
  EXPECT_EQ(kValueNotSpecified, asInterface.ProcedureV(procedure));
  EXPECT_EQ(IMaterialTexture::kProcedureMirror, procedure);
  UTF8String name("unchanged");
  EXPECT_EQ(kValueNotSpecified, asInterface.ProceduralName(name));
  EXPECT_EQ(UTF8String("unchanged"), name);
  EXPECT_FALSE(asInterface.IsThreadSafe());
}

}  // namespace
