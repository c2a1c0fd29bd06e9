// Value objects, ranges and choice lists of the host asset model.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "Owners.h"

namespace hostmodeltest {
namespace {

using corvane::platform::core::string::UTF16String;
using corvane::platform::core::string::UTF8String;
using corvane::platform::core::string::WideString;

// Which typed views a property's value object offers, by kind.
struct ViewCase {
  // Also the test name suffix, through the lambda in INSTANTIATE_TEST_SUITE_P. GoogleTest needs
  // these suffixes to be unique and made of letters, digits and underscores.
  const char* kind;
  // A factory rather than a finished property, because the table is static and each run needs a
  // property of its own to take ownership of.
  std::function<std::unique_ptr<host::Property>()> make;
  int typeCode;
  // The expected result of the cast to each interface. The rows of kViewCases fill these by
  // position, so a new flag must go into the same place in every row; eight bools in the wrong
  // order still compile.
  bool string, uri, uuid, boolean, integer, scalar, color, choice;
};

class TypedViews : public ::testing::TestWithParam<ViewCase> {};

// Casts the same base pointer to each interface in turn and compares success with the flag of the
// row, so a view too many fails as surely as one that is absent.
TEST_P(TypedViews, DownCastYieldsExactlyTheViewsOfTheKind) {
  const ViewCase& c = GetParam();
  std::unique_ptr<host::Property> property = c.make();
  EXPECT_EQ(property->getType(), c.typeCode);
  assets::IValue* value = property->getValue();
  // Must stop here on null: a dynamic_cast of null yields null, and every flag that is false would
  // then appear to hold.
  ASSERT_NE(value, nullptr);
  // The reading and the editing accessor must hand out one object, or edits would not show up in
  // later reads.
  EXPECT_EQ(value, property->getValueForEdit());
  EXPECT_EQ(dynamic_cast<assets::IStringValue*>(value) != nullptr, c.string);
  EXPECT_EQ(dynamic_cast<assets::IUriValue*>(value) != nullptr, c.uri);
  EXPECT_EQ(dynamic_cast<assets::IUuidValue*>(value) != nullptr, c.uuid);
  EXPECT_EQ(dynamic_cast<assets::IBooleanValue*>(value) != nullptr, c.boolean);
  EXPECT_EQ(dynamic_cast<assets::IIntegerValue*>(value) != nullptr, c.integer);
  EXPECT_EQ(dynamic_cast<assets::IScalarValue*>(value) != nullptr, c.scalar);
  EXPECT_EQ(dynamic_cast<assets::IColorValue*>(value) != nullptr, c.color);
  EXPECT_EQ(dynamic_cast<assets::IChoiceListValue*>(value) != nullptr, c.choice);
}

// After the factory come the type code and the eight flags in the order string, uri, uuid,
// boolean, integer, scalar, color, choice. The uri and uuid rows set two flags, since those values
// also offer the string view. Kinds that hold no value are left to ValuelessProperties, because
// the test above insists on one.
const ViewCase kViewCases[] = {
    {"text", [] { return host::MakeTextProperty("p", {"a"}); }, 2, true, false, false, false, false, false, false,
     false},
    {"furtherText", [] { return host::MakeFurtherTextProperty("p", {"a"}); }, 3, true, false, false, false, false,
     false, false, false},
    {"uri", [] { return host::MakeUriProperty("p", {"a"}); }, 4, true, true, false, false, false, false, false,
     false},
    {"boolean", [] { return host::MakeBooleanProperty("p", {true}); }, 5, false, false, false, true, false, false,
     false, false},
    {"integer", [] { return host::MakeIntegerProperty("p", {1}); }, 6, false, false, false, false, true, false, false,
     false},
    {"scalar", [] { return host::MakeScalarProperty("p", {1.0}); }, 7, false, false, false, false, false, true, false,
     false},
    {"color", [] { return host::MakeColorProperty("p", {{0, 0, 0, 1}}); }, 8, false, false, false, false, false,
     false, true, false},
    {"choiceList", [] { return host::MakeChoiceListProperty("p", nullptr, {0}); }, 10, false, false, false, false,
     false, false, false, true},
    {"uuid", [] { return host::MakeUuidProperty("p", {"a"}); }, 11, true, false, true, false, false, false, false,
     false},
};

// Names each run after its kind, so a failure reads "Kinds/TypedViews.…/uuid" instead of ending in
// a bare number.
INSTANTIATE_TEST_SUITE_P(Kinds, TypedViews, ::testing::ValuesIn(kViewCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.kind; });

TEST(ValuelessProperties, TexturesReferencesAndOddCodesHoldNoValue) {
  EXPECT_EQ(host::MakeTextureProperty("t")->getValue(), nullptr);
  EXPECT_EQ(host::MakeReferenceProperty("r")->getValue(), nullptr);
  // Code 13 has no row in the table above. The property still has to report the code and the flags
  // it was made with, while both value accessors return null.
  auto odd = host::MakeUntypedProperty("o", 13, assets::kFlagHidden);
  EXPECT_EQ(odd->getValue(), nullptr);
  EXPECT_EQ(odd->getValueForEdit(), nullptr);
  EXPECT_EQ(odd->getType(), 13);
  EXPECT_EQ(odd->getFlags(), static_cast<unsigned int>(assets::kFlagHidden));
}

// Every accessor refuses the index equal to the count and leaves its out
// arguments alone.
TEST(ValueIndexes, AccessAtOrBeyondTheCountIsRefused) {
  // Two entries make 0 and 1 the valid indexes, so 2 is the first one to be refused.
  host::TextValue text({"a", "b"});
  // A marker text: if a refused read cleared or overwrote the out string, the comparison below
  // would fail.
  UTF8String out("kept");
  EXPECT_FALSE(text.getString(out, 2));
  EXPECT_FALSE(text.setString(UTF8String("x"), 2));
  EXPECT_EQ(out.string(), "kept");
  // The last valid index does write. The "b" it leaves in the out string then serves as the marker
  // for the URI and UUID checks.
  EXPECT_TRUE(text.getString(out, 1));
  EXPECT_EQ(out.string(), "b");
  EXPECT_EQ(text.getCount(), 2u);

  host::UriValue uri({"u"});
  EXPECT_FALSE(uri.getUri(out, 1));
  EXPECT_FALSE(uri.setUri(UTF8String("x"), 1));
  EXPECT_FALSE(uri.getString(out, 1));
  EXPECT_FALSE(uri.setString(UTF8String("x"), 1));

  host::UuidValue uuid({"u"});
  EXPECT_FALSE(uuid.getUuid(out, 1));
  EXPECT_FALSE(uuid.setString(UTF8String("x"), 1));
  // Still the "b" from the text value, so none of the refused URI and UUID reads in between
  // touched the string.
  EXPECT_EQ(out.string(), "b");

  host::BooleanValue boolean({true});
  // This getter has no separate failure signal and returns false when refused. The only entry is
  // true, so the result can't be that entry.
  EXPECT_FALSE(boolean.getBoolean(1));
  EXPECT_FALSE(boolean.setBoolean(true, 1));

  host::IntegerValue integer({7});
  // A refused read yields 0, and the entry is 7 so that the two can be told apart.
  EXPECT_EQ(integer.getInteger(1), 0);
  EXPECT_FALSE(integer.setInteger(1, 1));

  host::ScalarValue scalar({2.5}, assets::kUnitCodeNone, nullptr);
  EXPECT_EQ(scalar.getScalar(1), 0.0);
  EXPECT_FALSE(scalar.setScalar(1.0, 1));
  // Entry 0 still holds 2.5, so the refused write to index 1 did not land on another entry.
  EXPECT_EQ(scalar.getScalar(0), 2.5);

  host::ColorValue color({{0.1, 0.2, 0.3, 0.4}});
  // No component of the entry is negative, so -1 shows whether a refused read wrote anything.
  double r = -1, g = -1, b = -1, a = -1;
  EXPECT_FALSE(color.getColor(r, g, b, a, 1));
  EXPECT_EQ(r, -1);
  EXPECT_FALSE(color.setColor(1, 1, 1, 1, 1));
  EXPECT_TRUE(color.getColor(r, g, b, a, 0));
  EXPECT_EQ((host::Rgba{r, g, b, a}), (host::Rgba{0.1, 0.2, 0.3, 0.4}));

  host::ChoiceListValue choice({0}, nullptr);
  // The same -1 also stands for "nothing selected", so a caller who must tell the two apart has to
  // check the index against the count first.
  EXPECT_EQ(choice.getSelection(1), -1);
  EXPECT_FALSE(choice.setSelection(0, 1));

  // With a count of 0 even index 0 equals the count, so an empty value has no readable entry.
  host::TextValue empty({});
  EXPECT_EQ(empty.getCount(), 0u);
  EXPECT_FALSE(empty.getString(out, 0));
}

TEST(ValueWrites, SettersChangeOnlyTheirEntry) {
  // Two different colors, so that a write to entry 0 that spilled over into entry 1 would be
  // noticed.
  host::ColorValue color({{0, 0, 0, 1}, {0.5, 0.5, 0.5, 1}});
  EXPECT_TRUE(color.setColor(1, 0, 0, 0.5, 0));
  EXPECT_EQ(color.values()[0], (host::Rgba{1, 0, 0, 0.5}));
  EXPECT_EQ(color.values()[1], (host::Rgba{0.5, 0.5, 0.5, 1}));

  host::BooleanValue boolean({false, false});
  EXPECT_TRUE(boolean.setBoolean(true, 1));
  EXPECT_FALSE(boolean.getBoolean(0));
  EXPECT_TRUE(boolean.getBoolean(1));

  host::IntegerValue integer({1, 2});
  EXPECT_TRUE(integer.setInteger(-5, 0));
  EXPECT_EQ(integer.values(), (std::vector<std::int32_t>{-5, 2}));
}

// A URI is text too: both views read and write the same entries.
TEST(ValueWrites, UriAndUuidTextViewsShareTheirEntries) {
  host::UriValue uri({"maps/a.png"});
  // Binds the text view to the same object: the write goes through one interface and the read back
  // through the other.
  assets::IStringValue& uriText = uri;
  EXPECT_TRUE(uriText.setString(UTF8String("maps/b.png"), 0));
  UTF8String out;
  EXPECT_TRUE(uri.getUri(out, 0));
  EXPECT_EQ(out.string(), "maps/b.png");

  host::UuidValue uuid({"a"});
  assets::IStringValue& uuidText = uuid;
  EXPECT_TRUE(uuidText.setString(UTF8String("b"), 0));
  EXPECT_TRUE(uuid.getUuid(out, 0));
  EXPECT_EQ(out.string(), "b");
}

// Out strings of every kind receive the same text; non-ASCII text survives.
TEST(ValueText, EveryStringKindReadsAndWritesTheSameText) {
  // The literal is split before the "e" because a hex escape takes every hex digit that follows
  // it; unsplit, "\x9Fe" would be read as one escape.
  const std::string utf8 = "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x8E\xA8";  // letters outside ASCII and the BMP
  host::TextValue text({utf8});
  WideString wide;
  UTF16String utf16;
  ASSERT_TRUE(text.getString(wide, 0));
  ASSERT_TRUE(text.getString(utf16, 0));
  // Converted back to UTF-8 for the comparison, since the width of wchar_t, and with it the number
  // of wide units, differs between platforms.
  EXPECT_EQ(UTF8String(wide).string(), utf8);
  EXPECT_EQ(UTF8String(utf16).string(), utf8);
  // Six characters of one unit each, counting the space, and one surrogate pair: 6 + 2 = 8.
  EXPECT_EQ(utf16.string().size(), 8u);  // the last code point takes two units

  ASSERT_TRUE(text.setString(utf16, 0));
  EXPECT_EQ(text.values()[0], utf8);
}

// ---------------------------------------------------------------------------

struct RangeCase {
  // Each limit is a flag and a number. Where the flag is false the number is a filler that must
  // have no effect: without a maximum, 1e300 is contained although the filler is 0.
  bool hasMinimum;
  double minimum;
  bool hasMaximum;
  double maximum;
  double value;
  bool contained;
};

// Every comparison with NaN is false, so a check that only refuses values below the minimum or
// above the maximum would let NaN through. It has to be refused even when the range has no limits
// at all.
TEST(ScalarRange, ContainsTheClosedIntervalOfItsLimitsAndNeverNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The limits themselves are contained and there is no tolerance around them: 0 and 1 pass for
  // the range 0 to 1, while -1e-12 and 1.0000001 do not. Infinity is contained wherever its side
  // is open.
  const RangeCase cases[] = {
      {true, 0, true, 1, 0.0, true},    {true, 0, true, 1, 1.0, true},   {true, 0, true, 1, 0.5, true},
      {true, 0, true, 1, -1e-12, false}, {true, 0, true, 1, 1.0000001, false},
      {true, 0, true, 1, nan, false},   {true, 0, false, 0, 1e300, true}, {true, 0, false, 0, inf, true},
      {true, 0, false, 0, -0.5, false}, {true, 0, false, 0, nan, false},  {false, 0, true, 1, -inf, true},
      {false, 0, true, 1, 2, false},    {false, 0, true, 1, nan, false},  {false, 0, false, 0, -inf, true},
      {false, 0, false, 0, nan, false},
  };
  for (const RangeCase& c : cases) {
    host::ScalarRange range(c.hasMinimum, c.minimum, c.hasMaximum, c.maximum);
    EXPECT_EQ(range.contains(c.value), c.contained)
        << "min " << c.hasMinimum << "/" << c.minimum << " max " << c.hasMaximum << "/" << c.maximum << " value "
        << c.value;
  }
}

TEST(ScalarRange, FactoriesReportTheirLimits) {
  auto between = host::ScalarRange::Between(-1, 2);
  EXPECT_TRUE(between->hasMinimum());
  EXPECT_TRUE(between->hasMaximum());
  EXPECT_EQ(between->getMinimum(), -1);
  EXPECT_EQ(between->getMaximum(), 2);
  // A one-sided range reports the other side as absent through its flag, so callers must ask
  // hasMaximum before they use getMaximum.
  auto atLeast = host::ScalarRange::AtLeast(3);
  EXPECT_TRUE(atLeast->hasMinimum());
  EXPECT_FALSE(atLeast->hasMaximum());
  EXPECT_EQ(atLeast->getMinimum(), 3);
  auto atMost = host::ScalarRange::AtMost(4);
  EXPECT_FALSE(atMost->hasMinimum());
  EXPECT_TRUE(atMost->hasMaximum());
  EXPECT_EQ(atMost->getMaximum(), 4);
}

TEST(ScalarValue, SetScalarKeepsTheOldNumberWhenTheRangeRefuses) {
  host::ScalarValue value({0.25}, assets::kUnitCodeInch, host::ScalarRange::Between(0, 1));
  EXPECT_EQ(value.getUnit(), assets::kUnitCodeInch);
  ASSERT_NE(value.getRange(), nullptr);
  // 1.5 lies above the maximum and NaN is in no range, so both writes fail and 0.25 stays. The
  // maximum 1.0 itself is accepted afterwards.
  EXPECT_FALSE(value.setScalar(1.5, 0));
  EXPECT_FALSE(value.setScalar(std::numeric_limits<double>::quiet_NaN(), 0));
  EXPECT_EQ(value.getScalar(0), 0.25);
  EXPECT_TRUE(value.setScalar(1.0, 0));
  EXPECT_EQ(value.getScalar(0), 1.0);

  // A null range means no limits, not an empty range, so any such number can be written.
  host::ScalarValue unlimited({0.0}, assets::kUnitCodeNone, nullptr);
  EXPECT_EQ(unlimited.getRange(), nullptr);
  EXPECT_TRUE(unlimited.setScalar(-1e9, 0));
  EXPECT_EQ(unlimited.getScalar(0), -1e9);
}

// ---------------------------------------------------------------------------

TEST(ChoiceList, EntriesByIndexAndByName) {
  host::ChoiceList list({"low", "medium", "high"});
  EXPECT_EQ(list.getEntryCount(), 3);
  UTF8String name;
  // Asserted first because the next line dereferences the entry.
  ASSERT_NE(list.getEntry(2), nullptr);
  EXPECT_TRUE(list.getEntry(2)->getName(name));
  EXPECT_EQ(name.string(), "high");
  // The index is signed, so both ends need a check: the count itself and -1 each give null.
  EXPECT_EQ(list.getEntry(3), nullptr);
  EXPECT_EQ(list.getEntry(-1), nullptr);
  EXPECT_EQ(list.indexOf("medium"), 1);
  // Names are compared with regard to case, and -1 reports that no entry matched.
  EXPECT_EQ(list.indexOf("Medium"), -1);
  EXPECT_EQ(list.entryNames(), (std::vector<std::string>{"low", "medium", "high"}));
  EXPECT_EQ(host::ChoiceList({}).getEntry(0), nullptr);
}

TEST(ChoiceListValue, SelectionStaysWithinTheList) {
  auto list = std::make_shared<host::ChoiceList>(std::vector<std::string>{"a", "b"});
  host::ChoiceListValue value({0}, list);
  EXPECT_EQ(value.getChoiceList(), list.get());
  // With two entries the accepted selections are -1, 0 and 1, so 2 and -2 lie just outside on
  // either side.
  EXPECT_FALSE(value.setSelection(2, 0));
  EXPECT_FALSE(value.setSelection(-2, 0));
  EXPECT_EQ(value.getSelection(0), 0);
  EXPECT_TRUE(value.setSelection(1, 0));
  EXPECT_EQ(value.getSelection(0), 1);
  EXPECT_TRUE(value.setSelection(-1, 0));  // selects none
  EXPECT_EQ(value.getSelection(0), -1);

  // Without a list there is no upper bound, so 40 is accepted, but anything below -1 is still
  // refused.
  host::ChoiceListValue listless({3}, nullptr);
  EXPECT_EQ(listless.getChoiceList(), nullptr);
  EXPECT_TRUE(listless.setSelection(40, 0));
  EXPECT_FALSE(listless.setSelection(-2, 0));
}

// ---------------------------------------------------------------------------

TEST(ValueClone, CopiesAreIndependentAndShareTheirLimits) {
  auto range = host::ScalarRange::Between(0, 10);
  host::ScalarValue scalar({1, 2}, assets::kUnitCodeMeter, range);
  std::unique_ptr<host::Value> copy = scalar.clone();
  auto* scalarCopy = dynamic_cast<host::ScalarValue*>(copy.get());
  ASSERT_NE(scalarCopy, nullptr);
  // 5 lies within the shared range of 0 to 10. Only the copy changes: it holds 5 and 2 while the
  // original keeps its 1.
  EXPECT_TRUE(scalarCopy->setScalar(5, 0));
  EXPECT_EQ(scalar.getScalar(0), 1);
  EXPECT_EQ(scalarCopy->values(), (std::vector<double>{5, 2}));
  EXPECT_EQ(scalarCopy->getUnit(), assets::kUnitCodeMeter);
  // Compares the pointers, not the limits: the copy must refer to the very same range object.
  EXPECT_EQ(scalarCopy->range(), range);

  auto list = std::make_shared<host::ChoiceList>(std::vector<std::string>{"x"});
  host::ChoiceListValue choice({0}, list);
  auto choiceCopy = choice.clone();
  // Casting to a reference throws std::bad_cast on a wrong type, so a clone of another kind fails
  // the test here without a null check.
  EXPECT_EQ(dynamic_cast<host::ChoiceListValue&>(*choiceCopy).list(), list);

  // Every kind clones into its own kind with the same entries.
  const std::vector<std::shared_ptr<host::Value>> values = {
      std::make_shared<host::TextValue>(std::vector<std::string>{"t"}),
      std::make_shared<host::UriValue>(std::vector<std::string>{"u"}),
      std::make_shared<host::UuidValue>(std::vector<std::string>{"id"}),
      std::make_shared<host::BooleanValue>(std::vector<bool>{true, false}),
      std::make_shared<host::IntegerValue>(std::vector<std::int32_t>{4, 5, 6}),
      std::make_shared<host::ColorValue>(std::vector<host::Rgba>{{1, 2, 3, 4}}),
  };
  for (const auto& value : values) {
    std::unique_ptr<host::Value> clone = value->clone();
    // typeid gives the dynamic type only for an object of a polymorphic class. Applied to the
    // pointers it would compare their static types and prove nothing.
    const host::Value& original = *value;
    const host::Value& copied = *clone;
    EXPECT_EQ(typeid(copied), typeid(original));
    EXPECT_EQ(copied.getCount(), original.getCount());
  }
  UTF8String text;
  // Index 2 is the UUID value, so the order of the list above matters. The temporary clone lives
  // until the end of the full expression, long enough for getUuid to fill the text.
  EXPECT_TRUE(dynamic_cast<assets::IUuidValue&>(*values[2]->clone()).getUuid(text, 0));
  EXPECT_EQ(text.string(), "id");
}

}  // namespace
}  // namespace hostmodeltest
