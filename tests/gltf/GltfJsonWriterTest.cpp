// The glTF document's own text form: numbers that read back as the same
// double and as doubles, strings escaped and checked as UTF-8, both layouts
// byte for byte, and calls out of order caught.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "gltf/GltfJsonWriter.h"

namespace Norva {
namespace gltf {
namespace {

// FormatGltfNumber writes into the caller's buffer and returns how many characters it wrote. The
// string is built from that count, so no terminating zero is relied on.
std::string Formatted(double value) {
  char buffer[kGltfNumberBufferSize];
  return std::string(buffer, FormatGltfNumber(value, buffer));
}

// The cases pin where the layout changes. 0.0001 stays fixed while 0.00001 becomes 1e-05, and 1e14
// is written out with .0 while 1e15 becomes 1e+15. A whole value gets .0 so that a reader takes it
// for a double, not an integer.
TEST(GltfJsonNumber, TakesThePrintfGeneralLayoutAndAlwaysReadsAsADouble) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  } const kCases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {1.25, "1.25"},
      {32688.0, "32688.0"},
      {0.30000000000000004, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.6038273388553378, "0.6038273388553378"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {100000000000000.0, "100000000000000.0"},
      {123456789012345.6, "123456789012345.6"},
      {1e15, "1e+15"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {-1.7976931348623157e308, "-1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      // JSON has no NaN or infinity.
      {std::nan(""), "null"},
      {kInfinity, "null"},
      {-kInfinity, "null"},
  };
  // The comparison is by text and not by value, since -0.0 equals 0.0 as a number and NaN equals
  // nothing.
  for (const Case& test : kCases) EXPECT_EQ(test.text, Formatted(test.value)) << test.text;
}

// Doubles spread over every exponent, their bits from a fixed generator:
// each reads back as itself.
TEST(GltfJsonNumber, EveryFiniteDoubleReadsBackAsItself) {
  // The fixed seed and the wrapping unsigned arithmetic give the same 20000 bit patterns on each
  // run, so a failure can be repeated.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  int checked = 0;
  for (int round = 0; round < 20000; ++round) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    double value;
    // Copying the bytes reinterprets the 64 bits as a double without breaking the aliasing rules,
    // which a pointer cast would do.
    std::memcpy(&value, &state, sizeof value);
    // An exponent of all ones means NaN or infinity. That is one pattern in 2048, so about 10 of
    // the 20000 are passed over.
    if (!std::isfinite(value)) continue;
    const std::string text = Formatted(value);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end pointer has to reach the end
    // of the text. Without this check, a correct number with stray characters behind it would
    // pass.
    ASSERT_EQ(text.c_str() + text.size(), end) << text;
    ASSERT_EQ(value, back) << text;
    // A point or an exponent has to be there, or the text would read as an integer in JSON readers
    // that tell the two apart.
    ASSERT_NE(std::string::npos, text.find_first_of(".e")) << text;
    ++checked;
  }
  // This floor keeps the test from passing with hardly any value checked, should the generator or
  // the filter above be changed.
  EXPECT_GT(checked, 19000);
}

// Writes one string as a whole document and returns its text, quotes included. The writer works on
// the local string by reference, so Finish comes before the string is returned. NotUtf8 is asked
// only when the caller passes somewhere to put it.
std::string Quoted(const std::string& text, std::string* notUtf8 = nullptr) {
  std::string out;
  GltfJsonWriter writer(out, GltfJsonWriter::Form::kCompact);
  writer.String(text);
  writer.Finish();
  if (notUtf8 != nullptr) *notUtf8 = writer.NotUtf8();
  return out;
}

TEST(GltfJsonString, EscapesWhatJsonMustAndKeepsUtf8) {
  struct Case {
    const char* what;
    // A std::string and not a character pointer, because one case holds a zero byte. It is built
    // with its length of 4, which keeps the zero and the z behind it.
    std::string text;
    std::string json;
  } const kCases[] = {
      {"plain", "brushed-steel", R"("brushed-steel")"},
      {"empty", "", R"("")"},
      {"quote and backslash", R"(a "b" \c)", R"("a \"b\" \\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control bytes", std::string("\x01\x1f\0z", 4), R"("\u0001\u001f\u0000z")"},
      {"delete and slash stay", "\x7f/", "\"\x7f/\""},
      {"two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"escapes past a run of eight", "0123456789\"abcdefghij\\", R"("0123456789\"abcdefghij\\")"},
      {"the highest scalar value", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
  };
  for (const Case& test : kCases) {
    std::string notUtf8;
    // Quoted fills notUtf8 during this check, so the next one must come after it. It expects an
    // empty report, as these texts are all valid UTF-8.
    EXPECT_EQ(test.json, Quoted(test.text, &notUtf8)) << test.what;
    EXPECT_EQ("", notUtf8) << test.what;
  }
}

// Each byte that starts no whole sequence becomes U+FFFD, so the document
// stays JSON; the writer tells the first such text, its bytes shown.
TEST(GltfJsonString, TextThatIsNotUtf8IsReplacedAndTold) {
  // These three bytes are U+FFFD in UTF-8.
  const std::string kReplacement = "\xef\xbf\xbd";
  struct Case {
    const char* what;
    // One replacement stands for one byte, not for one broken sequence: ab followed by e2 82 gives
    // ab and two replacements. The literal of the stray byte is split before the b, because b is a
    // hex digit and would otherwise be read as part of the escape.
    std::string text;
    std::string json;
    // What NotUtf8 reports: the whole text, its ASCII kept and the offending bytes written as a
    // backslash, an x and two hex digits.
    const char* shown;
  } const kCases[] = {
      {"a stray byte", "a\xff" "b", "\"a" + kReplacement + "b\"", "a\\xffb"},
      {"a lone continuation byte", "\x80", "\"" + kReplacement + "\"", "\\x80"},
      {"cut short at the end", "ab\xe2\x82", "\"ab" + kReplacement + kReplacement + "\"", "ab\\xe2\\x82"},
      {"cut short by ASCII", "\xc3z", "\"" + kReplacement + "z\"", "\\xc3z"},
      {"an overlong slash", "\xc0\xaf", "\"" + kReplacement + kReplacement + "\"", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\"" + kReplacement + kReplacement + kReplacement + "\"",
       "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\"", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80",
       "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\"", "\\xf4\\x90\\x80\\x80"},
  };
  for (const Case& test : kCases) {
    std::string notUtf8;
    EXPECT_EQ(test.json, Quoted(test.text, &notUtf8)) << test.what;
    EXPECT_EQ(test.shown, notUtf8) << test.what;
  }
  // The first such text is the one told.
  std::string out;
  GltfJsonWriter writer(out, GltfJsonWriter::Form::kCompact);
  writer.BeginArray();
  writer.String("fine");
  writer.String("first\xff");
  writer.String("second\xfe");
  writer.EndArray();
  EXPECT_EQ("first\\xff", writer.NotUtf8());
  // Text that is not UTF-8 is told through NotUtf8 alone and does not count as misuse.
  EXPECT_FALSE(writer.Misused());
}

// A document as each form lays it out, byte for byte: empty containers,
// nesting, pieces written apart at their level (Raw) and members written
// apart (Members).
void WriteSample(GltfJsonWriter& writer, GltfJsonWriter::Form form) {
  std::string piece;
  {
    // The last argument is the level at which the piece will stand. It becomes the value of a key
    // in the outermost object, so its lines start one level in: in the pretty form the 1 is
    // indented by four spaces and "k" by six.
    GltfJsonWriter apart(piece, form, 1);
    apart.BeginArray();
    apart.Integer(1);
    apart.BeginObject();
    apart.Key("k");
    apart.Bool(false);
    apart.EndObject();
    apart.EndArray();
  }
  std::string members;
  {
    // The outer object is opened so that its members get the layout of the first level, and it is
    // left open on purpose, since only the members are wanted.
    GltfJsonWriter apart(members, form);
    apart.BeginObject();
    apart.Key("asset");
    apart.BeginObject();
    apart.Key("version");
    apart.String("2.0");
    apart.EndObject();
  }
  // Removes the opening brace. In the compact form this leaves "asset":{"version":"2.0"}, ready to
  // go into another object.
  members.erase(0, 1);
  writer.BeginObject();
  // The members come first, so the next key also shows that the writer puts a comma after them.
  writer.Members(members);
  writer.Key("empty");
  writer.BeginArray();
  writer.EndArray();
  writer.Key("nothing");
  writer.BeginObject();
  writer.EndObject();
  writer.Key("numbers");
  writer.BeginArray();
  writer.Number(0.5);
  writer.Integer(-3);
  writer.Number(2.0);
  writer.EndArray();
  writer.Key("piece");
  // The piece takes the place of the value after its key, and the comma before the next key is the
  // writer's own.
  writer.Raw(piece);
  // Keys are escaped in the same way as strings, hence the quote inside this one.
  writer.Key("na\"me");
  writer.BeginArray();
  writer.BeginArray();
  writer.Bool(true);
  writer.EndArray();
  writer.String("x");
  writer.EndArray();
  writer.EndObject();
}

TEST(GltfJsonWriter, LaysOutEachFormByteForByte) {
  std::string pretty;
  {
    GltfJsonWriter writer(pretty, GltfJsonWriter::Form::kPretty);
    WriteSample(writer, GltfJsonWriter::Form::kPretty);
    EXPECT_FALSE(writer.Misused());
  }
  EXPECT_EQ(R"({
  "asset": {
    "version": "2.0"
  },
  "empty": [],
  "nothing": {},
  "numbers": [
    0.5,
    -3,
    2.0
  ],
  "piece": [
    1,
    {
      "k": false
    }
  ],
  "na\"me": [
    [
      true
    ],
    "x"
  ]
})",
            pretty);
  // The text already in the string has to survive: the writer appends and does not start the
  // string anew.
  std::string compact = "kept:";
  {
    GltfJsonWriter writer(compact, GltfJsonWriter::Form::kCompact);
    WriteSample(writer, GltfJsonWriter::Form::kCompact);
  }
  EXPECT_EQ(R"(kept:{"asset":{"version":"2.0"},"empty":[],"nothing":{},"numbers":[0.5,-3,2.0],)"
            R"("piece":[1,{"k":false}],"na\"me":[[true],"x"]})",
            compact);
}

// Room is made in steps while the writer works; Finish leaves the text
// alone, and writing may go on after it.
TEST(GltfJsonWriter, FinishLeavesTheTextAlone) {
  std::string text;
  GltfJsonWriter writer(text, GltfJsonWriter::Form::kCompact);
  writer.BeginArray();
  const std::string big(5000, 'b');
  // Items 0, 10, 20 and so on are 5000 characters long and the rest are one, so large and small
  // requests for room are mixed.
  for (int item = 0; item < 100; ++item) writer.String(item % 10 == 0 ? big : "s");
  writer.Finish();
  // Counted by hand: 10 long items of 5002 with their quotes, 90 short ones of 3, 99 commas and
  // the opening bracket make 50390. Unused room left at the end would show here.
  EXPECT_EQ(10u * (big.size() + 2) + 90u * 3u + 99u + 1u, text.size());
  writer.EndArray();
  writer.Finish();
  EXPECT_EQ(']', text.back());
  // The start has to be intact as well: a bracket, 5002 characters, a comma and the three of "s"
  // are 5007, which is the size of the long item plus 7.
  EXPECT_EQ("[\"" + big + "\",\"s\"", text.substr(0, big.size() + 7));
}

TEST(GltfJsonWriter, CallsOutOfOrderAreCaught) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*calls)(GltfJsonWriter&);
  } const kCases[] = {
      {"a key outside an object", [](GltfJsonWriter& w) { w.Key("k"); }},
      {"a member without a key", [](GltfJsonWriter& w) { w.BeginObject(); w.Integer(1); }},
      {"two keys in a row", [](GltfJsonWriter& w) { w.BeginObject(); w.Key("a"); w.Key("b"); }},
      {"an array closed as an object", [](GltfJsonWriter& w) { w.BeginArray(); w.EndObject(); }},
      {"an object closed after its key", [](GltfJsonWriter& w) { w.BeginObject(); w.Key("a"); w.EndObject(); }},
      {"nothing to close", [](GltfJsonWriter& w) { w.EndArray(); }},
      {"members into an array", [](GltfJsonWriter& w) { w.BeginArray(); w.Members("\"a\":1"); }},
      {"too deep", [](GltfJsonWriter& w) { for (int level = 0; level < 17; ++level) w.BeginArray(); }},
  };
  for (const Case& test : kCases) {
    std::string text;
    // Each case gets a fresh writer, so misuse in one cannot make the next one pass.
    GltfJsonWriter writer(text, GltfJsonWriter::Form::kPretty);
    test.calls(writer);
    EXPECT_TRUE(writer.Misused()) << test.what;
  }
}

}  // namespace
}  // namespace gltf
}  // namespace Norva
