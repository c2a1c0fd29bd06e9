// VelmarUtil's property utilities and texture connections on fakes of the
// asset API: refusing values, missing views and odd type codes that the real
// host never produces.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "norva/VelmarUtil.h"
#include "support/MockAssetApi.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using testsupport::FillText;
using testsupport::TextIs;

namespace assets = corvane::platform::assets;
using Norva::VelmarUtil;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;
using PlatformWideString = corvane::platform::core::string::WideString;

// Shape sets what the single mocked property looks like, and Expose also expects one lookup of it
// by name. Tests that loop verify and clear the expectations on instance_ after each round, so a
// missing lookup is reported under the round's own trace. Clearing expectations leaves the ON_CALL
// defaults in place.
class VelmarUtilFakeTest : public ::testing::Test {
 protected:
  // property_ has this type code and value object.
  void Shape(int type, assets::IValue* value) {
    // A later ON_CALL replaces an earlier one, so a loop can reshape the same property. Reading
    // and editing yield the same value object, which lets one setup serve both getters and
    // setters.
    ON_CALL(property_, getType()).WillByDefault(Return(type));
    ON_CALL(property_, getValue()).WillByDefault(Return(value));
    ON_CALL(property_, getValueForEdit()).WillByDefault(Return(value));
  }
  // The instance answers property_ for `name`, in exactly one lookup.
  void Expose(const char* name, int type, assets::IValue* value) {
    EXPECT_CALL(instance_, findProperty(TextIs(name))).WillOnce(Return(&property_));
    Shape(type, value);
  }

  NiceMock<testsupport::MockAssetInstance> instance_;
  NiceMock<testsupport::MockProperty> property_;
};

// Every function that starts with the named-property lookup, each with out
// arguments that start at a sentinel; `untouched` tells whether they still
// hold it afterwards.
struct NamedOperation {
  const char* name;
  // Wraps functions with different out arguments in one signature. Each lambda creates its own out
  // argument, makes the call and reports through the last parameter whether the argument still has
  // its starting value.
  std::function<bool(const assets::IAssetInstance*, const PlatformUTF8String&, bool& untouched)> call;
};

// The table is a local static, built at the first call and alive until the program ends, so the
// reference handed out stays valid for the test instantiation below.
const std::vector<NamedOperation>& NamedOperations() {
  static const std::vector<NamedOperation> operations = {
      {"GetPropertyValueNumber",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         double number = -42.0;
         bool answer = VelmarUtil::GetPropertyValue(instance, name, number);
         untouched = number == -42.0;
         return answer;
       }},
      {"GetPropertyValueText",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         Norva::UTF16String text(L"sentinel");
         bool answer = VelmarUtil::GetPropertyValue(instance, name, text);
         untouched = text == Norva::UTF16String(L"sentinel");
         return answer;
       }},
      {"GetPropertyUnit",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         // Yard serves as the marker because kUnitNone is a real answer of this function, given
         // for unknown codes, and could not show whether anything was written.
         Norva::UnitTypeEnum unit = Norva::kUnitYard;
         bool answer = VelmarUtil::GetPropertyUnit(instance, name, unit);
         untouched = unit == Norva::kUnitYard;
         return answer;
       }},
      {"GetDiffuseTextureFile",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         Norva::UTF16String text(L"sentinel");
         bool answer = VelmarUtil::GetDiffuseTextureFile(instance, name, text);
         untouched = text == Norva::UTF16String(L"sentinel");
         return answer;
       }},
      {"SetPropertyValueColor",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         untouched = true;  // no out argument: NamedLookupTest watches the property instead
         return VelmarUtil::SetPropertyValue(instance, name, Norva::Color(1, 0, 0, 1));
       }},
      {"SetPropertyValueText",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         untouched = true;  // no out argument: NamedLookupTest watches the property instead
         return VelmarUtil::SetPropertyValue(instance, name, Norva::UTF16String(L"x"));
       }},
      {"SetPropertyValueNumber",
       [](const assets::IAssetInstance* instance, const PlatformUTF8String& name, bool& untouched) {
         untouched = true;  // no out argument: NamedLookupTest watches the property instead
         return VelmarUtil::SetPropertyValue(instance, name, 0.5);
       }},
  };
  return operations;
}

// A failed lookup or write leaves the property's connections as they were
// (the setters have no out argument of their own to watch).
class NamedLookupTest : public VelmarUtilFakeTest, public ::testing::WithParamInterface<NamedOperation> {
 protected:
  NamedLookupTest() {
    // Set on property_, while the loops below clear only instance_, so this ban holds for the
    // whole of each test.
    EXPECT_CALL(property_, setConnectedFlag(_)).Times(0);
    EXPECT_CALL(property_, connectAsset(_)).Times(0);
  }
};

// The three refusals happen at different points. A null instance is turned away first, and an
// empty name is refused without any lookup, as the zero call count checks. Only a real name
// reaches findProperty, which then finds nothing.
TEST_P(NamedLookupTest, NullInstanceEmptyNameAndMissingPropertyAnswerFalseAndWriteNothing) {
  bool untouched = false;
  EXPECT_FALSE(GetParam().call(nullptr, "generic_diffuse", untouched));
  EXPECT_TRUE(untouched);

  EXPECT_CALL(instance_, findProperty(_)).Times(0);
  EXPECT_FALSE(GetParam().call(&instance_, "", untouched));
  EXPECT_TRUE(untouched);
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  EXPECT_CALL(instance_, findProperty(TextIs("no_such_property"))).WillOnce(Return(nullptr));
  EXPECT_FALSE(GetParam().call(&instance_, "no_such_property", untouched));
  EXPECT_TRUE(untouched);
}

// Texture and reference properties hold no value object.
TEST_P(NamedLookupTest, PropertyWithoutValueObjectAnswersFalseAndWritesNothing) {
  // The codes 2 to 12 take in those that an operation accepts as well as those it refuses. Even
  // with the right type code, a null value object must lead to false and not be dereferenced.
  for (int type = 2; type <= 12; ++type) {
    SCOPED_TRACE(type);
    Expose("p", type, nullptr);
    bool untouched = false;
    EXPECT_FALSE(GetParam().call(&instance_, "p", untouched));
    EXPECT_TRUE(untouched);
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

// A value object that has none of the typed views.
TEST_P(NamedLookupTest, ValueWithoutTypedViewAnswersFalseAndWritesNothing) {
  // A plain value mock implements none of the scalar, colour or text interfaces, so a matching
  // type code alone must not be enough to read or write.
  testsupport::MockValue bare;
  for (int type = 2; type <= 12; ++type) {
    SCOPED_TRACE(type);
    Expose("p", type, &bare);
    bool untouched = false;
    EXPECT_FALSE(GetParam().call(&instance_, "p", untouched));
    EXPECT_TRUE(untouched);
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, NamedLookupTest, ::testing::ValuesIn(NamedOperations()),
                         [](const ::testing::TestParamInfo<NamedOperation>& info) { return info.param.name; });

struct UnitCase {
  int code;
  Norva::UnitTypeEnum unit;
};

// An unknown code is not a failure: 0x2002, 0 and -1 give true together with kUnitNone. A caller
// that needs a real unit must look at the unit and not only at the returned flag.
TEST_F(VelmarUtilFakeTest, PropertyUnitMapsTheEightKnownCodesAndAnswersNoneForOthers) {
  const UnitCase cases[] = {
      {0x2001, Norva::kUnitMeter},      {0x2009, Norva::kUnitKilometer}, {0x200D, Norva::kUnitCentimeter},
      {0x200E, Norva::kUnitMillimeter}, {0x2016, Norva::kUnitInch},      {0x2017, Norva::kUnitFoot},
      {0x201D, Norva::kUnitYard},       {0x2021, Norva::kUnitMile},      {0x2002, Norva::kUnitNone},
      {0, Norva::kUnitNone},            {-1, Norva::kUnitNone},
  };
  for (const UnitCase& c : cases) {
    SCOPED_TRACE(c.code);
    NiceMock<testsupport::MockScalarValue> value;
    ON_CALL(value, getUnit()).WillByDefault(Return(c.code));
    Expose("texture_RealWorldScaleX", assets::kPropertyScalar, &value);
    // Starts at yard rather than none, so the rows with unknown codes show that kUnitNone was
    // actually written.
    Norva::UnitTypeEnum unit = Norva::kUnitYard;
    EXPECT_TRUE(VelmarUtil::GetPropertyUnit(&instance_, "texture_RealWorldScaleX", unit));
    EXPECT_EQ(unit, c.unit);
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

// The value object could give a scalar, so a refusal here can only come from the type code, which
// has to be tested before the value is read. The list leaves out 7, the one code from 2 to 12 that
// is accepted.
TEST_F(VelmarUtilFakeTest, ScalarReadersRefuseOtherTypeCodesEvenWithAScalarValue) {
  NiceMock<testsupport::MockScalarValue> value;
  EXPECT_CALL(value, getScalar(_)).Times(0);
  for (int type : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(type);
    Expose("p", type, &value);
    double number = -1.0;
    EXPECT_FALSE(VelmarUtil::GetPropertyValue(&instance_, "p", number));
    EXPECT_EQ(number, -1.0);
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

TEST_F(VelmarUtilFakeTest, ScalarReadReadsEntryZero) {
  NiceMock<testsupport::MockScalarValue> value;
  // The value claims three entries, but only index 0 may be read; another index would be an
  // unexpected call. This reader does not average, unlike the number getters of the render style.
  ON_CALL(value, getCount()).WillByDefault(Return(3u));
  EXPECT_CALL(value, getScalar(0u)).WillOnce(Return(0.25));
  Expose("generic_glossiness", assets::kPropertyScalar, &value);
  double number = 0.0;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(&instance_, "generic_glossiness", number));
  EXPECT_EQ(number, 0.25);
}

TEST_F(VelmarUtilFakeTest, TextReadTakesUriAndTextButNotUuidNorFurtherText) {
  {
    NiceMock<testsupport::MockUriValue> uri;
    // The uri mock lives only in this block, while property_ goes on pointing to it until the next
    // Expose. A lookup between the blocks would therefore meet a dead object.
    EXPECT_CALL(uri, getUri(_, 0u)).WillOnce(FillText<0>("maps/wood.png"));
    Expose("unifiedbitmap_Bitmap", assets::kPropertyUri, &uri);
    Norva::UTF16String text;
    EXPECT_TRUE(VelmarUtil::GetPropertyValue(&instance_, "unifiedbitmap_Bitmap", text));
    EXPECT_EQ(text, Norva::UTF16String(L"maps/wood.png"));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
  {
    NiceMock<testsupport::MockStringValue> string;
    // The bytes C3 A4 are the UTF-8 form of U+00E4, so the reader must decode two bytes into one
    // wide character and not widen them one by one.
    EXPECT_CALL(string, getString(_, 0u)).WillOnce(FillText<0>("\xC3\xA4 text"));
    Expose("name", assets::kPropertyText, &string);
    Norva::UTF16String text;
    EXPECT_TRUE(VelmarUtil::GetPropertyValue(&instance_, "name", text));
    EXPECT_EQ(text, Norva::UTF16String(L"\u00E4 text"));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
  for (int type : {assets::kPropertyUuid, assets::kPropertyTextFurther}) {
    SCOPED_TRACE(type);
    // This mock can answer both as text and as UUID, so the refusal of these two type codes is not
    // caused by a missing view. The readable "read" would replace the sentinel if either view were
    // used.
    NiceMock<testsupport::MockUuidStringValue> both;
    ON_CALL(both, getString(_, _)).WillByDefault(FillText<0>("read"));
    ON_CALL(both, getUuid(_, _)).WillByDefault(FillText<0>("read"));
    Expose("p", type, &both);
    Norva::UTF16String text(L"sentinel");
    EXPECT_FALSE(VelmarUtil::GetPropertyValue(&instance_, "p", text));
    EXPECT_EQ(text, Norva::UTF16String(L"sentinel"));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

// This reader is wider than GetPropertyValue for text: it accepts all four text codes, UUID and
// further text included, provided that the value has the text view.
TEST_F(VelmarUtilFakeTest, DiffuseTextureFileReadsAnyTextCodeWhoseValueHasTheTextView) {
  for (int type : {assets::kPropertyText, assets::kPropertyUuid, assets::kPropertyUri,
                   assets::kPropertyTextFurther}) {
    SCOPED_TRACE(type);
    NiceMock<testsupport::MockUuidStringValue> value;
    // E2 82 AC is the three-byte UTF-8 form of U+20AC. The backslashes of the path must come
    // through unchanged.
    EXPECT_CALL(value, getString(_, 0u)).WillOnce(FillText<0>("C:\\maps\\\xE2\x82\xAC.png"));
    Expose("unifiedbitmap_Bitmap", type, &value);
    Norva::UTF16String text;
    EXPECT_TRUE(VelmarUtil::GetDiffuseTextureFile(&instance_, "unifiedbitmap_Bitmap", text));
    EXPECT_EQ(text, Norva::UTF16String(L"C:\\maps\\\u20AC.png"));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
  // These are the remaining codes from 5 to 12. The value does have a text view, but the type code
  // must rule it out before getString is called.
  for (int type : {5, 6, 7, 8, 9, 10, 12}) {
    SCOPED_TRACE(type);
    NiceMock<testsupport::MockUuidStringValue> value;
    EXPECT_CALL(value, getString(_, _)).Times(0);
    Expose("p", type, &value);
    Norva::UTF16String text(L"sentinel");
    EXPECT_FALSE(VelmarUtil::GetDiffuseTextureFile(&instance_, "p", text));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

// A URI that can also be read as text: the text reader takes the URI view,
// the texture-file reader the text view.
TEST_F(VelmarUtilFakeTest, UriWithBothViewsIsReadThroughTheViewEachReaderNames) {
  NiceMock<testsupport::MockUriStringValue> value;
  ON_CALL(value, getUri(_, 0u)).WillByDefault(FillText<0>("as uri"));
  ON_CALL(value, getString(_, 0u)).WillByDefault(FillText<0>("as text"));
  Expose("unifiedbitmap_Bitmap", assets::kPropertyUri, &value);
  Norva::UTF16String text;
  EXPECT_TRUE(VelmarUtil::GetPropertyValue(&instance_, "unifiedbitmap_Bitmap", text));
  EXPECT_EQ(text, Norva::UTF16String(L"as uri"));
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  // Only the lookup has to be expected again. The type and value that Expose gave property_ are
  // ON_CALL defaults and survive the clearing of instance_.
  EXPECT_CALL(instance_, findProperty(TextIs("unifiedbitmap_Bitmap"))).WillOnce(Return(&property_));
  EXPECT_TRUE(VelmarUtil::GetDiffuseTextureFile(&instance_, "unifiedbitmap_Bitmap", text));
  EXPECT_EQ(text, Norva::UTF16String(L"as text"));
}

// There is no fallback to getUri: without the text view this reader gives up, although
// GetPropertyValue reads the same kind of value.
TEST_F(VelmarUtilFakeTest, DiffuseTextureFileOfAUriWithoutTheTextViewAnswersFalse) {
  NiceMock<testsupport::MockUriValue> uri;
  Expose("unifiedbitmap_Bitmap", assets::kPropertyUri, &uri);
  Norva::UTF16String text(L"sentinel");
  EXPECT_FALSE(VelmarUtil::GetDiffuseTextureFile(&instance_, "unifiedbitmap_Bitmap", text));
  EXPECT_EQ(text, Norva::UTF16String(L"sentinel"));
}

// A value without entry 0 reports nothing, rather than an empty text as if
// one had been read.
TEST_F(VelmarUtilFakeTest, TextReadersAnswerFalseWhenTheValueCannotGiveEntryZero) {
  // The value has the right view but reports a count of 0 and fails getString. The same text
  // object then passes through all three reads below, so one write on any failing path would be
  // seen.
  NiceMock<testsupport::MockUuidStringValue> empty;
  ON_CALL(empty, getCount()).WillByDefault(Return(0u));
  ON_CALL(empty, getString(_, _)).WillByDefault(Return(false));
  Expose("name", assets::kPropertyText, &empty);
  Norva::UTF16String text(L"sentinel");
  EXPECT_FALSE(VelmarUtil::GetDiffuseTextureFile(&instance_, "name", text));
  EXPECT_EQ(text, Norva::UTF16String(L"sentinel"));
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  Expose("name", assets::kPropertyText, &empty);
  EXPECT_FALSE(VelmarUtil::GetPropertyValue(&instance_, "name", text));
  EXPECT_EQ(text, Norva::UTF16String(L"sentinel"));
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  NiceMock<testsupport::MockUriValue> emptyUri;
  ON_CALL(emptyUri, getUri(_, _)).WillByDefault(Return(false));
  Expose("unifiedbitmap_Bitmap", assets::kPropertyUri, &emptyUri);
  EXPECT_FALSE(VelmarUtil::GetPropertyValue(&instance_, "unifiedbitmap_Bitmap", text));
  EXPECT_EQ(text, Norva::UTF16String(L"sentinel"));
}

TEST_F(VelmarUtilFakeTest, ColorWriteAnswersTheValuesOwnAnswer) {
  for (bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    NiceMock<testsupport::MockColorValue> value;
    // The expectation takes precedence over the default that Expose sets afterwards, and that
    // default is null. The colour can thus be written only if the setter fetches the value once,
    // through getValueForEdit.
    EXPECT_CALL(property_, getValueForEdit()).WillOnce(Return(&value));
    // Red, green, blue and alpha all differ, so swapped channels would not match. The final 0 is
    // the entry index: a write replaces the first entry only.
    EXPECT_CALL(value, setColor(0.5, 0.25, 0.125, 1.0, 0u)).WillOnce(Return(accepted));
    Expose("generic_diffuse", assets::kPropertyColor, nullptr);
    EXPECT_EQ(VelmarUtil::SetPropertyValue(&instance_, "generic_diffuse", Norva::Color(0.5, 0.25, 0.125, 1.0)),
              accepted);
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
    ::testing::Mock::VerifyAndClearExpectations(&property_);
  }
}

// The value would accept a colour, so it is the type code that prevents the write. The list leaves
// out 8, the one code from 2 to 12 that takes a colour.
TEST_F(VelmarUtilFakeTest, ColorWriteRefusesOtherTypeCodes) {
  NiceMock<testsupport::MockColorValue> value;
  EXPECT_CALL(value, setColor(_, _, _, _, _)).Times(0);
  for (int type : {2, 3, 4, 5, 6, 7, 9, 10, 11, 12}) {
    SCOPED_TRACE(type);
    Expose("p", type, &value);
    EXPECT_FALSE(VelmarUtil::SetPropertyValue(&instance_, "p", Norva::Color(1, 1, 1, 1)));
    ::testing::Mock::VerifyAndClearExpectations(&instance_);
  }
}

TEST_F(VelmarUtilFakeTest, TextWriteAnswersTheValuesAnswerForEveryTextCode) {
  for (int type : {assets::kPropertyText, assets::kPropertyUuid, assets::kPropertyUri,
                   assets::kPropertyTextFurther}) {
    for (bool accepted : {true, false}) {
      SCOPED_TRACE(std::to_string(type) + (accepted ? " accepted" : " refused"));
      NiceMock<testsupport::MockStringValue> value;
      // The wide U+00E4 has to arrive as the UTF-8 bytes C3 A4. UUID and URI properties are
      // written through the same setString view, and its answer is passed back as it is.
      EXPECT_CALL(value, setString(TextIs("maps/\xC3\xA4.png"), 0u)).WillOnce(Return(accepted));
      Expose("unifiedbitmap_Bitmap", type, &value);
      EXPECT_EQ(VelmarUtil::SetPropertyValue(&instance_, "unifiedbitmap_Bitmap", Norva::UTF16String(L"maps/\u00E4.png")),
                accepted);
      ::testing::Mock::VerifyAndClearExpectations(&instance_);
    }
  }
}

// The text "0.5" is not converted into a number for a scalar property. The type code stops the
// write even though this value object has a text view.
TEST_F(VelmarUtilFakeTest, TextWriteToAScalarWritesNothing) {
  NiceMock<testsupport::MockStringValue> value;
  EXPECT_CALL(value, setString(_, _)).Times(0);
  Expose("generic_glossiness", assets::kPropertyScalar, &value);
  EXPECT_FALSE(VelmarUtil::SetPropertyValue(&instance_, "generic_glossiness", Norva::UTF16String(L"0.5")));
}

struct ClampCase {
  const char* name;
  double number;
  bool hasRange;
  // The range's own verdict, set independently of the limits, so a row can accept a number beyond
  // its maximum. The limits count only after this verdict is false.
  bool contains;
  bool hasMinimum;
  double minimum;
  bool hasMaximum;
  double maximum;
  // What setScalar must receive, which is not always inside the limits: a refused number stays as
  // it is when the limit it would be moved to does not exist.
  double stored;
};

const ClampCase kClampCases[] = {
    {"AboveMaximumStoresMaximum", 1.5, true, false, true, 0.0, true, 1.0, 1.0},
    {"BelowMinimumStoresMinimum", -0.5, true, false, true, 0.0, true, 1.0, 0.0},
    {"RefusedWithoutMinimumIsStoredUnchanged", -0.5, true, false, false, 0.0, true, 1.0, -0.5},
    {"AcceptedBeyondMaximumIsStoredUnchanged", 7.0, true, true, true, 0.0, true, 1.0, 7.0},
    {"RefusedAboveMinimumWithoutMaximumIsStoredUnchanged", 2.0, true, false, true, 0.0, false, 0.0, 2.0},
    {"RefusedWithoutLimitsIsStoredUnchanged", 3.0, true, false, false, 0.0, false, 0.0, 3.0},
    {"InsideIsStoredUnchanged", 0.25, true, true, true, 0.0, true, 1.0, 0.25},
    {"NoRangeIsStoredUnchanged", -8.0, false, false, false, 0.0, false, 0.0, -8.0},
    {"RefusedNotANumberStoresTheMinimum", std::nan(""), true, false, true, 0.0, true, 1.0, 0.0},
};

class ClampTest : public VelmarUtilFakeTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ClampTest, StoresTheNumberBroughtIntoTheRangeOnlyWhenTheRangeRefusesIt) {
  const ClampCase& c = GetParam();
  NiceMock<testsupport::MockScalarRange> range;
  // Not-a-number does not equal itself, so this matcher does not fit in that row. The mock then
  // falls back on its built-in false, which is also what the row asks for.
  ON_CALL(range, contains(c.number)).WillByDefault(Return(c.contains));
  ON_CALL(range, hasMinimum()).WillByDefault(Return(c.hasMinimum));
  ON_CALL(range, getMinimum()).WillByDefault(Return(c.minimum));
  ON_CALL(range, hasMaximum()).WillByDefault(Return(c.hasMaximum));
  ON_CALL(range, getMaximum()).WillByDefault(Return(c.maximum));
  NiceMock<testsupport::MockScalarValue> value;
  ON_CALL(value, getRange()).WillByDefault(Return(c.hasRange ? &range : nullptr));
  // Uses Shape and not Expose because each round of the loop expects a lookup of its own.
  Shape(assets::kPropertyScalar, &value);

  // The setter must return what setScalar returns, not whether the number had to be moved. The
  // lookup expectations are not cleared between the rounds; the newer one is matched first, so
  // each serves one round.
  for (bool accepted : {true, false}) {
    EXPECT_CALL(value, setScalar(c.stored, 0u)).WillOnce(Return(accepted));
    EXPECT_CALL(instance_, findProperty(TextIs("generic_transparency"))).WillOnce(Return(&property_));
    EXPECT_EQ(VelmarUtil::SetPropertyValue(&instance_, "generic_transparency", c.number), accepted);
    ::testing::Mock::VerifyAndClearExpectations(&value);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ClampTest, ::testing::ValuesIn(kClampCases),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

// GetConnectInstance and GetTextureInstance take the name as a wide string.
class ConnectionFakeTest : public VelmarUtilFakeTest {
 protected:
  // Sets no type code or value object, because a connection is read from the property itself.
  // Exactly one request for connection 0 is expected, so a call that never reaches the property
  // must not use this helper.
  void ExposeConnection(const char* name, assets::IAssetInstance* connected) {
    EXPECT_CALL(instance_, findProperty(TextIs(name))).WillOnce(Return(&property_));
    EXPECT_CALL(property_, getConnectedInstance(0u)).WillOnce(Return(connected));
  }

  testsupport::MockAssetInstance connected_;
  NiceMock<testsupport::MockSchemaDefinition> schema_;
};

// False has two meanings for the out argument. Before a property is found the argument keeps its
// old pointer; once the property exists it is overwritten, with null if nothing is connected.
TEST_F(ConnectionFakeTest, ConnectInstanceBeforeAndAfterTheProperty) {
  assets::IAssetInstance* const sentinel = &connected_;
  assets::IAssetInstance* out = sentinel;
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(nullptr, L"generic_diffuse", out));
  EXPECT_CALL(instance_, findProperty(_)).Times(0);
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(&instance_, L"", out));
  EXPECT_EQ(out, sentinel);
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  EXPECT_CALL(instance_, findProperty(TextIs("missing"))).WillOnce(Return(nullptr));
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(&instance_, L"missing", out));
  EXPECT_EQ(out, sentinel);

  // Once the property exists the out argument is written, null included.
  ExposeConnection("generic_diffuse", nullptr);
  EXPECT_FALSE(VelmarUtil::GetConnectInstance(&instance_, L"generic_diffuse", out));
  EXPECT_EQ(out, nullptr);

  ExposeConnection("generic_diffuse", &connected_);
  // The connected instance is passed on without being released, so the reference is the caller's
  // to give back.
  EXPECT_CALL(connected_, release()).Times(0);
  EXPECT_TRUE(VelmarUtil::GetConnectInstance(&instance_, L"generic_diffuse", out));
  EXPECT_EQ(out, &connected_);
}

// The connected instance is accepted by the name of its schema, which is reached through its
// definition. On acceptance the reference passes to the caller, hence no release here.
TEST_F(ConnectionFakeTest, TextureInstanceHandsOutABitmapWithoutReleasingIt) {
  ExposeConnection("generic_diffuse", &connected_);
  EXPECT_CALL(connected_, getDefinition()).WillOnce(Return(&schema_));
  EXPECT_CALL(schema_, getSchemaName(_)).WillOnce(FillText<0>("UnifiedBitmapSchema"));
  EXPECT_CALL(connected_, release()).Times(0);
  assets::IAssetInstance* out = nullptr;
  EXPECT_TRUE(VelmarUtil::GetTextureInstance(&instance_, L"generic_diffuse", out));
  EXPECT_EQ(out, &connected_);
}

// The connection hands out a new reference; a refused instance is released
// here, once, since nobody else ever sees it.
TEST_F(ConnectionFakeTest, TextureInstanceReleasesWhatItRefuses) {
  // The marker is a pointer other than connected_, so it would show if a refused and already
  // released instance were handed out.
  assets::IAssetInstance* const sentinel = &instance_;
  {
    SCOPED_TRACE("other schema");
    ExposeConnection("generic_diffuse", &connected_);
    EXPECT_CALL(connected_, getDefinition()).WillOnce(Return(&schema_));
    EXPECT_CALL(schema_, getSchemaName(_)).WillOnce(FillText<0>("GenericSchema"));
    EXPECT_CALL(connected_, release()).Times(1);
    assets::IAssetInstance* out = sentinel;
    EXPECT_FALSE(VelmarUtil::GetTextureInstance(&instance_, L"generic_diffuse", out));
    EXPECT_EQ(out, sentinel);
    ::testing::Mock::VerifyAndClearExpectations(&connected_);
  }
  {
    SCOPED_TRACE("no definition");
    ExposeConnection("generic_diffuse", &connected_);
    // Without a definition there is no schema name to compare. That counts as a refusal and not as
    // a match, and the reference still has to be given back.
    EXPECT_CALL(connected_, getDefinition()).WillOnce(Return(nullptr));
    EXPECT_CALL(connected_, release()).Times(1);
    assets::IAssetInstance* out = sentinel;
    EXPECT_FALSE(VelmarUtil::GetTextureInstance(&instance_, L"generic_diffuse", out));
    EXPECT_EQ(out, sentinel);
  }
}

// Unlike GetConnectInstance, this function leaves the out argument alone even when the property
// exists but has no connection. A lookup for the empty name would match neither expectation on
// findProperty and would fail the test.
TEST_F(ConnectionFakeTest, TextureInstanceWithoutConnectionOrPropertyWritesNothing) {
  assets::IAssetInstance* const sentinel = &instance_;
  assets::IAssetInstance* out = sentinel;
  ExposeConnection("generic_bump_map", nullptr);
  EXPECT_FALSE(VelmarUtil::GetTextureInstance(&instance_, L"generic_bump_map", out));
  EXPECT_CALL(instance_, findProperty(TextIs("missing"))).WillOnce(Return(nullptr));
  EXPECT_FALSE(VelmarUtil::GetTextureInstance(&instance_, L"missing", out));
  EXPECT_FALSE(VelmarUtil::GetTextureInstance(&instance_, L"", out));
  EXPECT_FALSE(VelmarUtil::GetTextureInstance(nullptr, L"generic_bump_map", out));
  EXPECT_EQ(out, sentinel);
}

TEST_F(ConnectionFakeTest, ConnectingATextureConnectsMarksAndCommitsInThatOrder) {
  EXPECT_CALL(instance_, findPropertyForEdit(TextIs("generic_bump_map"))).WillOnce(Return(&property_));
  {
    // Without a sequence gmock would accept these calls in any order. The flag may be set only
    // after the connection has succeeded, and the commit must come last so that it includes both
    // changes.
    InSequence order;
    EXPECT_CALL(property_, connectAsset(&connected_)).WillOnce(Return(true));
    EXPECT_CALL(property_, setConnectedFlag(1)).Times(1);
    EXPECT_CALL(instance_, commitChanges()).WillOnce(Return(true));
  }
  EXPECT_TRUE(VelmarUtil::SetConnectedTextureAsset(&instance_, "generic_bump_map", &connected_));
}

// When connectAsset says no, the function stops at once: a flag or a commit after that would
// record a connection that does not exist.
TEST_F(ConnectionFakeTest, RefusedConnectionIsNeitherMarkedNorCommitted) {
  EXPECT_CALL(instance_, findPropertyForEdit(TextIs("generic_diffuse"))).WillOnce(Return(&property_));
  EXPECT_CALL(property_, connectAsset(&connected_)).WillOnce(Return(false));
  EXPECT_CALL(property_, setConnectedFlag(_)).Times(0);
  EXPECT_CALL(instance_, commitChanges()).Times(0);
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(&instance_, "generic_diffuse", &connected_));
}

// A null texture or a null instance is turned away before the property is looked up for editing. A
// missing property costs one lookup, but must not lead to a commit either.
TEST_F(ConnectionFakeTest, ConnectingWithoutTextureInstanceOrPropertyAnswersFalse) {
  EXPECT_CALL(instance_, findPropertyForEdit(_)).Times(0);
  EXPECT_CALL(instance_, commitChanges()).Times(0);
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(&instance_, "generic_diffuse", nullptr));
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(nullptr, "generic_diffuse", &connected_));
  ::testing::Mock::VerifyAndClearExpectations(&instance_);

  EXPECT_CALL(instance_, findPropertyForEdit(TextIs("missing"))).WillOnce(Return(nullptr));
  EXPECT_CALL(instance_, commitChanges()).Times(0);
  EXPECT_FALSE(VelmarUtil::SetConnectedTextureAsset(&instance_, "missing", &connected_));
}

TEST(VelmarUtilGenericInstanceTest, NullInstanceHasNoGenericInstance) {
  EXPECT_EQ(VelmarUtil::GetGenericInstance(nullptr), nullptr);
}

// The very pointer from getRenderAppearance is returned, neither copied nor released, so whatever
// the caller gets to own is that same reference.
TEST(VelmarUtilGenericInstanceTest, GenericInstanceIsTheRenderAppearanceHandedOn) {
  testsupport::MockAssetInstance instance;
  testsupport::MockAssetInstance appearance;
  EXPECT_CALL(instance, getRenderAppearance()).WillOnce(Return(&appearance));
  EXPECT_CALL(appearance, release()).Times(0);
  EXPECT_EQ(VelmarUtil::GetGenericInstance(&instance), &appearance);
}

}  // namespace
