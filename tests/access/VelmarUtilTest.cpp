// VelmarUtil and VelmarContentUtil on the real host: instances from the
// built-in system library, typed reads and writes, texture connections and
// their references.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarUtil.h"
#include "support/Owned.h"

namespace {

namespace assets = corvane::platform::assets;
namespace hosttesting = corvane::platform::assets::testing;
using Norva::UTF16String;
using Norva::VelmarUtil;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;
using PlatformWideString = corvane::platform::core::string::WideString;

using Owned = testsupport::Owned<assets::IAssetInstance>;

// A null instance or a missing definition gives an empty string, so a comparison with a schema
// name fails as an ordinary expectation and does not crash the test run.
std::string SchemaOf(const assets::IAssetInstance* instance) {
  PlatformUTF8String name;
  if (instance != nullptr && instance->getDefinition() != nullptr) instance->getDefinition()->getSchemaName(name);
  return name.string();
}

// Reads one colour entry through the asset API itself, not through VelmarUtil, so a write by
// VelmarUtil is checked independently. A missing property, a value that is not a colour or an
// entry that cannot be read gives an empty vector, which never equals an expected set of four
// channels. The instance is dereferenced unchecked, so callers assert it first.
std::vector<double> ColorOf(const assets::IAssetInstance* instance, const char* name, unsigned int entry = 0) {
  const assets::IProperty* property = instance->findProperty(PlatformUTF8String(name));
  const auto* value = property != nullptr ? dynamic_cast<const assets::IColorValue*>(property->getValue()) : nullptr;
  if (value == nullptr) return {};
  double red = 0, green = 0, blue = 0, alpha = 0;
  if (!value->getColor(red, green, blue, alpha, entry)) return {};
  return {red, green, blue, alpha};
}

// GoogleTest builds a new fixture for each test, so a value written or a texture connected in one
// test does not show up in the next. The instances are made before the test body runs and may be
// null, which is why tests that use them begin with ASSERT_TRUE.
class VelmarUtilTest : public ::testing::Test {
 protected:
  Owned generic_{VelmarUtil::GetAssetInstance("Generic")};
  Owned bitmap_{VelmarUtil::GetAssetInstance("UnifiedBitmap")};
};

TEST_F(VelmarUtilTest, SystemLibraryIsOpenedOnceAndAnsweredAgain) {
  const assets::IAssetLibrary* library = VelmarUtil::LoadSystemAssetLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(VelmarUtil::LoadSystemAssetLibrary(), library);
}

TEST_F(VelmarUtilTest, EachCallMakesANewInstanceOfTheAsset) {
  ASSERT_TRUE(generic_);
  ASSERT_TRUE(bitmap_);
  EXPECT_EQ(SchemaOf(generic_.get()), "GenericSchema");
  EXPECT_EQ(SchemaOf(bitmap_.get()), "UnifiedBitmapSchema");

  Owned second(VelmarUtil::GetAssetInstance("Generic"));
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), generic_.get());
  // A count of 1 means the caller holds the sole reference to the new instance, with nothing extra
  // left behind by its creation.
  EXPECT_EQ(hosttesting::ReferenceCount(second.get()), 1);

  // The two are independent.
  ASSERT_TRUE(VelmarUtil::SetPropertyValue(second.get(), "generic_glossiness", 0.9));
  double glossiness = 0.0;
  ASSERT_TRUE(VelmarUtil::GetPropertyValue(generic_.get(), "generic_glossiness", glossiness));
  // 0.5 is the value the first instance started with. If both shared their properties, the 0.9
  // written to the second would be read here.
  EXPECT_EQ(glossiness, 0.5);
}

TEST_F(VelmarUtilTest, UnknownAssetIdGivesNullAndLeavesNothingAlive) {
  // Taken after the fixture has made its two instances, so they are in both counts and only
  // objects left over from the failed calls would make a difference.
  const long before = hosttesting::LiveObjectCount();
  EXPECT_EQ(VelmarUtil::GetAssetInstance("NoSuchAsset"), nullptr);
  EXPECT_EQ(VelmarUtil::GetAssetInstance(""), nullptr);
  EXPECT_EQ(hosttesting::LiveObjectCount(), before);
}

TEST_F(VelmarUtilTest, GenericInstanceOfAMaterialIsItselfAsANewReference) {
  ASSERT_TRUE(generic_);
  const long references = hosttesting::ReferenceCount(generic_.get());
  // The same pointer comes back with its count raised by one, so the result needs an owner of its
  // own even though generic_ already holds the object.
  Owned appearance(VelmarUtil::GetGenericInstance(generic_.get()));
  EXPECT_EQ(appearance.get(), generic_.get());
  EXPECT_EQ(hosttesting::ReferenceCount(generic_.get()), references + 1);
}

TEST_F(VelmarUtilTest, ScalarsAreWrittenAndReadBackAndBroughtIntoTheirRange) {
  ASSERT_TRUE(generic_);
  struct Case {
    double written;
    double stored;
  };
  // The range is 0 to 1: 1.5 is stored as 1.0 and -0.5 as 0.0. A value outside it is still a
  // successful write, so the return value does not tell the caller that the number was changed.
  for (const Case& c : {Case{0.75, 0.75}, Case{1.5, 1.0}, Case{-0.5, 0.0}, Case{1.0, 1.0}, Case{0.0, 0.0}}) {
    SCOPED_TRACE(c.written);
    EXPECT_TRUE(VelmarUtil::SetPropertyValue(generic_.get(), "generic_transparency", c.written));
    // -1.0 lies outside the range, so a read that reported success without setting the number
    // could not match any expected value.
    double read = -1.0;
    EXPECT_TRUE(VelmarUtil::GetPropertyValue(generic_.get(), "generic_transparency", read));
    EXPECT_EQ(read, c.stored);
  }
}

TEST_F(VelmarUtilTest, ColorIsWrittenToEntryZero) {
  ASSERT_TRUE(generic_);
  EXPECT_TRUE(VelmarUtil::SetPropertyValue(generic_.get(), "generic_diffuse", Norva::Color(0.1, 0.2, 0.3, 0.4)));
  EXPECT_EQ(ColorOf(generic_.get(), "generic_diffuse"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));

  // A scalar is not a colour.
  EXPECT_FALSE(VelmarUtil::SetPropertyValue(generic_.get(), "generic_glossiness", Norva::Color(1, 1, 1, 1)));
}

TEST(VelmarUtilBuiltTest, OnlyEntryZeroOfAMultiEntryValueIsReadOrWritten) {
  Owned instance(hosttesting::InstanceBuilder("GenericSchema", "materialappearance")
                     .color("tint", {{0.1, 0.1, 0.1, 1.0}, {0.9, 0.9, 0.9, 1.0}})
                     .scalar("weights", {0.25, 0.5, 0.75})
                     .build());
  ASSERT_TRUE(VelmarUtil::SetPropertyValue(instance.get(), "tint", Norva::Color(1.0, 0.0, 0.0, 1.0)));
  EXPECT_EQ(ColorOf(instance.get(), "tint", 0), (std::vector<double>{1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(ColorOf(instance.get(), "tint", 1), (std::vector<double>{0.9, 0.9, 0.9, 1.0}));

  double weight = 0.0;
  ASSERT_TRUE(VelmarUtil::GetPropertyValue(instance.get(), "weights", weight));
  EXPECT_EQ(weight, 0.25);
  ASSERT_TRUE(VelmarUtil::SetPropertyValue(instance.get(), "weights", 0.125));
  // The entries are read from the value object directly, because VelmarUtil reaches entry 0 alone
  // and could not show that 0.5 and 0.75 were left as they were.
  const auto* value = dynamic_cast<const assets::IScalarValue*>(
      instance->findProperty(PlatformUTF8String("weights"))->getValue());
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->getScalar(0), 0.125);
  EXPECT_EQ(value->getScalar(1), 0.5);
  EXPECT_EQ(value->getScalar(2), 0.75);
}

// The property exists and is a scalar, but its list of entries is empty. A caller may therefore
// preset a default, here 1.0, and still have it after the failed read.
TEST(VelmarUtilBuiltTest, ScalarWithoutEntriesAnswersFalseAndLeavesTheNumber) {
  Owned instance(hosttesting::InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .scalar("texture_RealWorldScaleX", {}, assets::kUnitCodeInch)
                     .build());
  double number = 1.0;
  EXPECT_FALSE(VelmarUtil::GetPropertyValue(instance.get(), "texture_RealWorldScaleX", number));
  EXPECT_EQ(number, 1.0);
  // The unit does not depend on an entry.
  Norva::UnitTypeEnum unit = Norva::kUnitNone;
  EXPECT_TRUE(VelmarUtil::GetPropertyUnit(instance.get(), "texture_RealWorldScaleX", unit));
  EXPECT_EQ(unit, Norva::kUnitInch);
}

TEST_F(VelmarUtilTest, TextKindsAreReadByTheReaderThatAcceptsThem) {
  ASSERT_TRUE(generic_);
  ASSERT_TRUE(bitmap_);
  // One property and what the two readers make of it. The text is compared only where a reader
  // accepts the property, so it stays empty in rows that both refuse.
  struct Case {
    assets::IAssetInstance* instance;
    const char* name;
    bool readAsValue;
    bool readAsFile;
    const wchar_t* text;
  };
  // GetDiffuseTextureFile accepts more than GetPropertyValue: both read UIName and the bitmap
  // path, but description and the swatch id are read by the former alone. Scalars, colours and the
  // bump map without a connection are refused by both.
  const Case cases[] = {
      {generic_.get(), "UIName", true, true, L"Generic"},
      {generic_.get(), "description", false, true, L"Generic material"},
      {generic_.get(), "generic_swatch_uuid", false, true, L"8f2c3e51-6a0b-4d27-9c1e-3b5a7d9f0e24"},
      {bitmap_.get(), "unifiedbitmap_Bitmap", true, true, L"maps/checker.png"},
      {generic_.get(), "generic_glossiness", false, false, L""},
      {generic_.get(), "generic_diffuse", false, false, L""},
      {generic_.get(), "generic_bump_map", false, false, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused read must leave the caller's string alone. The sentinel tells that apart from a
    // reader that clears the string before it fails.
    UTF16String value(L"sentinel");
    EXPECT_EQ(VelmarUtil::GetPropertyValue(c.instance, c.name, value), c.readAsValue);
    EXPECT_EQ(value, c.readAsValue ? UTF16String(c.text) : UTF16String(L"sentinel"));
    UTF16String file(L"sentinel");
    EXPECT_EQ(VelmarUtil::GetDiffuseTextureFile(c.instance, c.name, file), c.readAsFile);
    EXPECT_EQ(file, c.readAsFile ? UTF16String(c.text) : UTF16String(L"sentinel"));
  }
}

TEST_F(VelmarUtilTest, TextIsWrittenToTextAndUriPropertiesButNotToScalars) {
  ASSERT_TRUE(bitmap_);
  // The two characters outside ASCII take two and three bytes in UTF-8, so a lossy or bytewise
  // conversion on the way in or out would change the path. The backslashes must also come back
  // unaltered.
  const UTF16String path(L"C:\\maps\\\u00E4\u20AC.png");
  EXPECT_TRUE(VelmarUtil::SetPropertyValue(bitmap_.get(), "unifiedbitmap_Bitmap", path));
  UTF16String read;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(bitmap_.get(), "unifiedbitmap_Bitmap", read));
  EXPECT_EQ(read, path);

  EXPECT_TRUE(VelmarUtil::SetPropertyValue(bitmap_.get(), "UIName", UTF16String(L"Wood")));
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(bitmap_.get(), "UIName", read));
  EXPECT_EQ(read, UTF16String(L"Wood"));

  // Text is not parsed into a number: "45" is refused and the angle keeps its 0.0. Starting from
  // -1.0 shows that the 0.0 was really read.
  EXPECT_FALSE(VelmarUtil::SetPropertyValue(bitmap_.get(), "unifiedbitmap_WAngle", UTF16String(L"45")));
  double angle = -1.0;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(bitmap_.get(), "unifiedbitmap_WAngle", angle));
  EXPECT_EQ(angle, 0.0);
}

TEST_F(VelmarUtilTest, UnitsOfScalars) {
  ASSERT_TRUE(generic_);
  ASSERT_TRUE(bitmap_);
  // Neither scalar below is measured in yards, so a unit left unset by the call would be noticed.
  Norva::UnitTypeEnum unit = Norva::kUnitYard;
  EXPECT_TRUE(VelmarUtil::GetPropertyUnit(bitmap_.get(), "texture_RealWorldScaleX", unit));
  EXPECT_EQ(unit, Norva::kUnitInch);
  // A scalar without a unit is a success that answers kUnitNone, whereas a property that is no
  // scalar answers false and leaves the unit as it was.
  EXPECT_TRUE(VelmarUtil::GetPropertyUnit(generic_.get(), "generic_glossiness", unit));
  EXPECT_EQ(unit, Norva::kUnitNone);

  // Set again because the call before left kUnitNone here, which could not be told from a failed
  // call that overwrote the unit with none.
  unit = Norva::kUnitYard;
  EXPECT_FALSE(VelmarUtil::GetPropertyUnit(generic_.get(), "generic_diffuse", unit));
  EXPECT_EQ(unit, Norva::kUnitYard);
}

TEST(VelmarUtilBuiltTest, UnitsOfEveryKnownCode) {
  struct Case {
    int code;
    Norva::UnitTypeEnum unit;
  };
  const Case cases[] = {
      {assets::kUnitCodeMeter, Norva::kUnitMeter},   {assets::kUnitCodeKilometer, Norva::kUnitKilometer},
      {assets::kUnitCodeCentimeter, Norva::kUnitCentimeter}, {assets::kUnitCodeMillimeter, Norva::kUnitMillimeter},
      {assets::kUnitCodeInch, Norva::kUnitInch},     {assets::kUnitCodeFoot, Norva::kUnitFoot},
      {assets::kUnitCodeYard, Norva::kUnitYard},     {assets::kUnitCodeMile, Norva::kUnitMile},
      {0x2002, Norva::kUnitNone},
  };
  // The call answers true for the 0x2002 row as well, so kUnitNone there is a result and not a
  // failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Owned instance(
        hosttesting::InstanceBuilder("UnifiedBitmapSchema", "texture").scalar("size", {2.0}, c.code).build());
    Norva::UnitTypeEnum unit = Norva::kUnitYard;
    EXPECT_TRUE(VelmarUtil::GetPropertyUnit(instance.get(), "size", unit));
    EXPECT_EQ(unit, c.unit);
  }
}

TEST_F(VelmarUtilTest, ConnectedBitmapIsFoundAsTextureAndAsConnection) {
  ASSERT_TRUE(generic_);
  ASSERT_TRUE(bitmap_);
  // generic_diffuse holds a colour of its own and still takes a connection, so both names go
  // through the same checks.
  for (const char* name : {"generic_bump_map", "generic_diffuse"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(VelmarUtil::SetConnectedTextureAsset(generic_.get(), name, bitmap_.get()));
    const assets::IProperty* property = generic_->findProperty(PlatformUTF8String(name));
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(property->isConnected());

    // Counted after connecting, so whatever the connection itself holds is already included and
    // the difference of one belongs to the lookup.
    const long references = hosttesting::ReferenceCount(bitmap_.get());
    assets::IAssetInstance* texture = nullptr;
    // The lookups take wide names while SetConnectedTextureAsset takes narrow ones, hence the
    // conversion through UTF8String.
    ASSERT_TRUE(VelmarUtil::GetTextureInstance(generic_.get(), PlatformWideString(PlatformUTF8String(name)), texture));
    // Owned before the next expectation, so the reference has an owner however the checks that
    // follow turn out.
    Owned ownedTexture(texture);
    EXPECT_EQ(texture, bitmap_.get());
    // Handed out as a new reference: the caller owns one more.
    EXPECT_EQ(hosttesting::ReferenceCount(bitmap_.get()), references + 1);

    assets::IAssetInstance* connected = nullptr;
    ASSERT_TRUE(VelmarUtil::GetConnectInstance(generic_.get(), PlatformWideString(PlatformUTF8String(name)), connected));
    Owned ownedConnected(connected);
    EXPECT_EQ(connected, bitmap_.get());
  }
}

TEST_F(VelmarUtilTest, ConnectedMaterialIsNoTextureAndItsReferenceIsNotKept) {
  ASSERT_TRUE(generic_);
  Owned other(VelmarUtil::GetAssetInstance("Generic"));
  ASSERT_TRUE(other);
  ASSERT_TRUE(VelmarUtil::SetConnectedTextureAsset(generic_.get(), "generic_bump_map", other.get()));

  const long references = hosttesting::ReferenceCount(other.get());
  // A valid pointer serves as the sentinel, so storing null would be noticed as well as storing
  // the material. This differs from GetConnectInstance, which sets the pointer to null when
  // nothing is connected.
  assets::IAssetInstance* const sentinel = generic_.get();
  assets::IAssetInstance* out = sentinel;
  EXPECT_FALSE(VelmarUtil::GetTextureInstance(generic_.get(), L"generic_bump_map", out));
  EXPECT_EQ(out, sentinel);
  // An unchanged count shows that a lookup which rejects the connected instance leaves no
  // reference behind, which the caller could not release because it never receives the pointer.
  EXPECT_EQ(hosttesting::ReferenceCount(other.get()), references);
}

// The two failures differ: a property without a connection sets the pointer to null, while an
// unknown property leaves it untouched. Callers must go by the return value, since a non-null
// pointer after the call may be their own old one.
TEST_F(VelmarUtilTest, PropertyWithoutConnectionSetsOutToNull) {
  ASSERT_TRUE(generic_);
  assets::IAssetInstance* out = generic_.get();
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(generic_.get(), L"generic_cutout_opacity", out));
  EXPECT_EQ(out, nullptr);

  out = generic_.get();
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(generic_.get(), L"no_such_property", out));
  EXPECT_EQ(out, generic_.get());
}

TEST_F(VelmarUtilTest, ConnectingToAMissingPropertyOrWithoutTextureFails) {
  ASSERT_TRUE(generic_);
  ASSERT_TRUE(bitmap_);
  // A refused connection must not hold on to the texture, so one count taken here covers the three
  // failing calls.
  const long references = hosttesting::ReferenceCount(bitmap_.get());
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(generic_.get(), "no_such_property", bitmap_.get()));
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(generic_.get(), "generic_bump_map", nullptr));
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(nullptr, "generic_bump_map", bitmap_.get()));
  EXPECT_EQ(hosttesting::ReferenceCount(bitmap_.get()), references);
}

TEST(VelmarContentUtilTest, ContentPathReachesTheAssetApiAsItStands) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(manager, nullptr);
  // Kept for the comparison after the reset below. That comparison holds only if no other path was
  // set earlier in the same process.
  PlatformUTF8String before;
  manager->getSystemLibraryDirectory(before);

  // The bytes C3 A4 are one UTF-8 character. Together with the space and the closing slash they
  // show that the path is neither re-encoded nor trimmed. The space also ends the hex escape,
  // which would otherwise take in following hex digits.
  Norva::VelmarContentUtil::SetVelmarContentPath(Norva::UTF8String("/content/\xC3\xA4 lib/"));
  PlatformUTF8String directory;
  EXPECT_TRUE(manager->getSystemLibraryDirectory(directory));
  EXPECT_EQ(directory.string(), "/content/\xC3\xA4 lib/");

  // The empty path is passed on too: the host falls back to its default.
  Norva::VelmarContentUtil::SetVelmarContentPath(Norva::UTF8String(""));
  EXPECT_TRUE(manager->getSystemLibraryDirectory(directory));
  EXPECT_EQ(directory.string(), before.string());

  // The system library chosen on first use stays.
  EXPECT_NE(VelmarUtil::LoadSystemAssetLibrary(), nullptr);
}

}  // namespace
