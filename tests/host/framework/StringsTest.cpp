// Framework text: lossless UTF-8 <-> wide conversion of valid text, invalid
// sequences replaced by U+FFFD, never a crash, whatever the width of wchar_t.

#include "norvacore/Strings.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using Norva::UTF16String;
using Norva::UTF8String;

// The conversion goes through UTF8String's constructor from a UTF16String, and the result is
// copied by its length, not up to the first NUL, so text after an embedded NUL is compared as
// well.
std::string Utf8Of(const std::wstring& wide) {
  UTF8String text = UTF16String(wide);
  return std::string(text.Value(), text.Length());
}

// The mirror of Utf8Of: the copy is made while `text` still owns the buffer that Value() points
// to.
std::wstring WideOf(const std::string& utf8) {
  UTF16String text = UTF8String(utf8);
  return std::wstring(text.Value(), text.Length());
}

// Built from a count and a unit because U+FFFD fits one wchar_t at either width, 16 or 32 bits.
const std::wstring kReplacement(1, static_cast<wchar_t>(0xFFFD));
const std::string kReplacementUtf8 = "\xEF\xBF\xBD";

// The name becomes the suffix of the generated test's name, so each must be unique and hold only
// letters, digits and underscores.
struct ValidCase {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

// L"\U0001F600" is one unit where wchar_t holds UTF-32 and a surrogate pair
// where it holds UTF-16: the expected text follows the platform's width.
const ValidCase kValidCases[] = {
    {"Empty", "", L""},
    {"Ascii", "maps/wood.png", L"maps/wood.png"},
    {"TwoBytes", "\xC3\xA4\xC3\x9F", L"\u00E4\u00DF"},
    {"ThreeBytes", "\xE2\x82\xAC", L"\u20AC"},
    {"FourBytes", "\xF0\x9F\x98\x80", L"\U0001F600"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
    {"Mixed", "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z", L"a\u00E4\u20AC\U0001F600z"},
    {"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

class ValidTextTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidTextTest, ConvertsBothWaysWithoutLoss) {
  // Whole strings are compared, lengths included: a conversion that stopped at the NUL of
  // EmbeddedNul would give "a" and fail against three units.
  EXPECT_EQ(WideOf(GetParam().utf8), GetParam().wide);
  EXPECT_EQ(Utf8Of(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, ValidTextTest, ::testing::ValuesIn(kValidCases),
                         [](const ::testing::TestParamInfo<ValidCase>& info) { return info.param.name; });

// Holds no expected text, because the number of replacements per sequence is left open.
struct InvalidUtf8Case {
  const char* name;
  std::string utf8;
};

// Decoders may differ in how many U+FFFD one broken sequence becomes; what
// must hold is that the text around it survives and no invalid unit comes out.
const InvalidUtf8Case kInvalidUtf8Cases[] = {
    {"LoneContinuation", "\x80"},
    {"InvalidLead", "\xFF"},
    {"LeadOfOverlongTwoBytes", "\xC0\xAF"},
    {"OverlongThreeBytes", "\xE0\x80\xAF"},
    {"TruncatedAtEnd", "\xE2\x82"},
    {"TruncatedFourBytes", "\xF0\x9F\x98"},
    {"EncodedSurrogate", "\xED\xA0\x80"},
    {"AboveLastCodePoint", "\xF4\x90\x80\x80"},
    {"LeadWithoutContinuation", "\xC3" "A"},
};

class InvalidUtf8Test : public ::testing::TestWithParam<InvalidUtf8Case> {};

TEST_P(InvalidUtf8Test, BecomesReplacementBetweenIntactNeighbours) {
  // The brackets stand directly against the broken bytes. TruncatedAtEnd becomes 3C E2 82 3E, so a
  // decoder that blindly took a third byte for the sequence would eat the '>'.
  const std::wstring wide = WideOf("<" + GetParam().utf8 + ">");
  // Three units are the least possible: both brackets and one replacement. This also keeps front()
  // and back() off an empty string.
  ASSERT_GE(wide.size(), 3u);
  EXPECT_EQ(wide.front(), L'<');
  EXPECT_EQ(wide.back(), L'>');
  EXPECT_NE(wide.find(kReplacement), std::wstring::npos);
  for (wchar_t unit : wide) {
    // Where wchar_t is signed, a negative unit turns into a huge value here and so fails the upper
    // bound below.
    const unsigned long code = static_cast<unsigned long>(unit);
    // Only UTF-32 forbids every surrogate value. In UTF-16 the same values are legal as halves of
    // a pair, so there the range is left to the round trip below.
    if (sizeof(wchar_t) == 4) {
      EXPECT_FALSE(code >= 0xD800 && code <= 0xDFFF) << std::hex << code;
    }
    EXPECT_LE(code, 0x10FFFFul);
  }
  // What came out is valid: it survives another round unchanged.
  EXPECT_EQ(WideOf(Utf8Of(wide)), wide);
}

// The prefix makes this suite Sequences/InvalidUtf8Test, which keeps it apart from the plain TEST
// below that uses the same suite name.
INSTANTIATE_TEST_SUITE_P(Sequences, InvalidUtf8Test, ::testing::ValuesIn(kInvalidUtf8Cases),
                         [](const ::testing::TestParamInfo<InvalidUtf8Case>& info) { return info.param.name; });

// Stricter than the cases above: E2 82 must become exactly one U+FFFD. The literal is split before
// "B" because B is a hex digit and would otherwise be read as part of the escape \x82.
TEST(InvalidUtf8Test, TruncatedSequenceDoesNotSwallowTheNextCharacter) {
  EXPECT_EQ(WideOf("A\xE2\x82" "B"), L"A" + kReplacement + L"B");
  EXPECT_EQ(WideOf("\xFF" "x"), kReplacement + L"x");
}

struct InvalidWideCase {
  const char* name;
  std::wstring wide;
  std::string utf8;
};

std::wstring Units(std::initializer_list<unsigned long> units) {
  std::wstring text;
  for (unsigned long unit : units) text.push_back(static_cast<wchar_t>(unit));
  return text;
}

// A lead surrogate needs a trail right after it. In LoneLeadBeforeText the unit after D83D is 'b',
// which must come out as itself and not be used up as the missing half.
TEST(InvalidWideTest, LoneSurrogatesBecomeReplacement) {
  const InvalidWideCase cases[] = {
      {"LoneLeadAtEnd", Units({'a', 0xD83D}), "a" + kReplacementUtf8},
      {"LoneLeadBeforeText", Units({0xD83D, 'b'}), kReplacementUtf8 + "b"},
      {"LoneTrail", Units({'a', 0xDE00, 'b'}), "a" + kReplacementUtf8 + "b"},
  };
  for (const InvalidWideCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8Of(c.wide), c.utf8);
  }
}

// 0x110000 is the first value past the last code point, 0x10FFFF.
TEST(InvalidWideTest, CodeUnitsBeyondUnicodeBecomeReplacementWhereWideIsUtf32) {
  if (sizeof(wchar_t) != 4) GTEST_SKIP() << "16-bit wchar_t cannot hold such a unit";
  EXPECT_EQ(Utf8Of(Units({'a', 0x110000, 'b'})), "a" + kReplacementUtf8 + "b");
}

// Concatenation joins the units as they are: no separator is added, and the mix of backslashes and
// slashes stays.
TEST(Utf16StringTest, ConcatenatesAndOrders) {
  EXPECT_EQ(UTF16String(L"C:\\lib\\") + UTF16String(L"maps/wood.png"), UTF16String(L"C:\\lib\\maps/wood.png"));
  EXPECT_TRUE(UTF16String(L"a") < UTF16String(L"b"));
  EXPECT_FALSE(UTF16String(L"b") < UTF16String(L"a"));
  EXPECT_TRUE((UTF16String() + UTF16String()).IsEmpty());
}

// The casts give each null its character type, so the pointer constructor is the one that meets
// it.
TEST(Utf8StringTest, NullTextIsEmpty) {
  EXPECT_TRUE(UTF8String(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(UTF16String(static_cast<const wchar_t*>(nullptr)).IsEmpty());
}

}  // namespace
