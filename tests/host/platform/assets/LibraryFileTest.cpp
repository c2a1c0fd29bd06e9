// The library file format: every property kind read into default
// properties, and malformed files refused whole, saying why.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Helpers.h"
#include "assets/LibraryFile.h"
#include "corvane/platform/assets/Testing.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

// One asset with twelve properties, in the same order as the kKinds table of
// ReadsEveryPropertyKind, which pairs the two by index: a property added or moved here must be
// added or moved there, and the expected count of 12 changed with it. Flags and units can be plain
// numbers (513 is 0x201, 8194 is 0x2002), a colour may leave out its fourth component, and "x" and
// "r" carry no values at all.
const char kEveryKind[] = R"({
  "format": 1,
  "identifier": "kinds",
  "assets": [{
    "id": "Everything", "schema": "EverythingSchema", "type": "materialappearance",
    "keywords": ["plain", {"text": "wood", "translations": {"de": "Holz"}}],
    "categories": [{"text": "Floors"}],
    "properties": [
      {"name": "t", "type": "text", "values": ["a", "", "b"]},
      {"name": "f", "type": "furthertext", "values": ["further"]},
      {"name": "u", "type": "uri", "values": ["maps/a.png"], "flags": 513},
      {"name": "b", "type": "boolean", "values": [true, false]},
      {"name": "i", "type": "integer", "values": [-2147483648, 2147483647]},
      {"name": "s", "type": "scalar", "values": [2.5], "unit": "ft", "minimum": -1, "maximum": 3},
      {"name": "s2", "type": "scalar", "values": [1], "unit": 8194},
      {"name": "c", "type": "color", "values": [[0.1, 0.2, 0.3], [1, 0.5, 0, 0.25]]},
      {"name": "x", "type": "texture", "flags": 2},
      {"name": "l", "type": "choicelist", "entries": ["one", "two"], "values": [1, -1]},
      {"name": "g", "type": "uuid", "values": ["0e4c9d5a-3f51-4b1a-8e2d-6c7b9a0f1e23"]},
      {"name": "r", "type": "reference"}
    ]
  }]
})";

// GoogleTest builds a new fixture object for each test, so content_ and error_ start out fresh and
// nothing read by one test is seen by the next. Within one test they are reused unless the test
// resets them itself.
class LibraryFileTest : public ::testing::Test {
 protected:
  // A copy of the first asset's default `name`, kept until the test ends.
  host::Property* Default(const std::string& name) {
    // Null is the answer both for a library without assets and for a name that is not found. The
    // callers below dereference the result at once, so the name asked for has to be in the text
    // that was just parsed.
    if (content_.assets.empty()) return nullptr;
    // The returned vector is a temporary that lives as long as the loop, and it owns the copies.
    // Those that do not match are destroyed with it when the loop is left. The elements are taken
    // by non-const reference because the match is moved out of the vector.
    for (auto& property : content_.assets[0]->copyDefaultProperties()) {
      if (property->name() == name) {
        // Without this move the copy would die with the temporary vector and the caller would get
        // a dangling pointer. Later calls may make copies_ reallocate, but that moves just the
        // unique_ptr objects, so raw pointers returned earlier stay valid. The same name asked for
        // twice gives two separate copies.
        copies_.push_back(std::move(property));
        return copies_.back().get();
      }
    }
    return nullptr;
  }

  // Members are destroyed in reverse order of declaration, so the property copies go before the
  // library content that they were copied from.
  host::LibraryContent content_;
  std::vector<std::unique_ptr<host::Property>> copies_;
  assets::LibraryError error_;
};

// The place comes first, then the message. With no file name set in the error the text starts at
// the line, as in "3:8: asset 'dup' ..."; with one set, as Refusal does, it starts
// "library.json:3:8: ...".
std::string Describe(const assets::LibraryError& error) { return error.describe().string(); }

TEST_F(LibraryFileTest, ReadsEveryPropertyKind) {
  // An ASSERT rather than an EXPECT, because the lines below index into content_.assets and would
  // read past its end after a failed parse. The streamed description tells why the reader refused
  // the text.
  ASSERT_TRUE(host::ParseLibraryFile(kEveryKind, content_, error_)) << Describe(error_);
  EXPECT_EQ("kinds", content_.identifier);
  ASSERT_EQ(1u, content_.assets.size());
  const host::AssetDefinition& asset = *content_.assets[0];
  EXPECT_EQ("Everything", asset.id());
  EXPECT_EQ("kinds", asset.libraryId());
  EXPECT_EQ("EverythingSchema", asset.schema()->schemaName());
  EXPECT_EQ("materialappearance", asset.schema()->assetType());
  // Guards the loop below, which indexes the defaults by the rows of kKinds, one row for each of
  // these twelve.
  ASSERT_EQ(12u, asset.defaultPropertyCount());
  const std::vector<std::unique_ptr<host::Property>> defaults = asset.copyDefaultProperties();

  // The flags are written in hexadecimal to show the bits: the 513 given for "u" is 512 + 1, hence
  // 0x201. The other rows expect 0 where the text gives no flags, which is the default being
  // tested.
  const struct {
    const char* name;
    int type;
    unsigned int flags;
  } kKinds[] = {
      {"t", assets::kPropertyText, 0},         {"f", assets::kPropertyTextFurther, 0},
      {"u", assets::kPropertyUri, 0x201},      {"b", assets::kPropertyBoolean, 0},
      {"i", assets::kPropertyInteger, 0},      {"s", assets::kPropertyScalar, 0},
      {"s2", assets::kPropertyScalar, 0},      {"c", assets::kPropertyColor, 0},
      {"x", assets::kPropertyTexture, 0x2},    {"l", assets::kPropertyChoiceList, 0},
      {"g", assets::kPropertyUuid, 0},         {"r", assets::kPropertyReference, 0},
  };
  for (std::size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
    // Adds the property's name to the message of a failure in this round; without it the message
    // would show the line but not which row failed.
    SCOPED_TRACE(kKinds[i].name);
    const host::Property& property = *defaults[i];  // file order is kept
    EXPECT_EQ(kKinds[i].name, property.name());
    EXPECT_EQ(kKinds[i].type, property.type());
    EXPECT_EQ(kKinds[i].flags, property.flags());
  }

  // The extra parentheses around the expected vector are needed: the preprocessor does not treat
  // braces as grouping, so the commas between the elements would otherwise split it into several
  // macro arguments. The empty string in the middle must survive as a value of its own and not be
  // dropped.
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), dynamic_cast<host::TextValue*>(Default("t")->value())->values());
  EXPECT_EQ((std::vector<std::string>{"further"}), dynamic_cast<host::TextValue*>(Default("f")->value())->values());
  EXPECT_EQ((std::vector<std::string>{"maps/a.png"}), dynamic_cast<host::UriValue*>(Default("u")->value())->values());
  EXPECT_EQ((std::vector<bool>{true, false}), dynamic_cast<host::BooleanValue*>(Default("b")->value())->values());
  // Both ends of the 32-bit range. The lowest is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit a 32-bit int and the minus sign is applied only after the literal has
  // its type.
  EXPECT_EQ((std::vector<std::int32_t>{-2147483647 - 1, 2147483647}),
            dynamic_cast<host::IntegerValue*>(Default("i")->value())->values());

  // The pointer is checked before use because dynamic_cast gives null when the value is of another
  // class, and the lines below would then crash the test program instead of reporting a failure.
  auto* scalar = dynamic_cast<host::ScalarValue*>(Default("s")->value());
  ASSERT_NE(nullptr, scalar);
  EXPECT_EQ(std::vector<double>{2.5}, scalar->values());
  // A unit given by name is turned into its code; a unit given as a number, as for "s2" below, is
  // kept as that number even where it has no name here: 8194 comes back as 0x2002.
  EXPECT_EQ(assets::kUnitCodeFoot, scalar->getUnit());
  ASSERT_NE(nullptr, scalar->getRange());
  EXPECT_EQ(-1.0, scalar->getRange()->getMinimum());
  EXPECT_EQ(3.0, scalar->getRange()->getMaximum());
  auto* odd = dynamic_cast<host::ScalarValue*>(Default("s2")->value());
  ASSERT_NE(nullptr, odd);
  EXPECT_EQ(0x2002, odd->getUnit());
  // No range object is made when the text gives neither "minimum" nor "maximum", so code that uses
  // getRange has to allow for null.
  EXPECT_EQ(nullptr, odd->getRange());

  auto* color = dynamic_cast<host::ColorValue*>(Default("c")->value());
  ASSERT_NE(nullptr, color);
  // Guards the two indexed reads below. The components are compared exactly, which holds because
  // the reader and the compiler both turn the same decimal text into the same nearest double.
  ASSERT_EQ(2u, color->values().size());
  EXPECT_EQ((host::Rgba{0.1, 0.2, 0.3, 1.0}), color->values()[0]);  // alpha defaults to opaque
  EXPECT_EQ((host::Rgba{1.0, 0.5, 0.0, 0.25}), color->values()[1]);

  // For a texture and a reference declared without values, value() is null rather than an empty
  // value object, so generic code over properties must test for it.
  EXPECT_EQ(nullptr, Default("x")->value());
  EXPECT_EQ(nullptr, Default("r")->value());

  auto* choice = dynamic_cast<host::ChoiceListValue*>(Default("l")->value());
  ASSERT_NE(nullptr, choice);
  // Selections are indexes into the entries, counted from 0, so 1 picks "two". The -1 is kept as
  // it stands although it is the index of no entry; the refusal cases show that -2 is not taken.
  EXPECT_EQ((std::vector<std::int32_t>{1, -1}), choice->selections());
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), choice->list()->entryNames());
  EXPECT_EQ((std::vector<std::string>{"0e4c9d5a-3f51-4b1a-8e2d-6c7b9a0f1e23"}),
            dynamic_cast<host::UuidValue*>(Default("g")->value())->values());

  // A keyword is either a bare string or an object with "text" and "translations", and both forms
  // end up in the same structure. Translations are pairs of language and text. Categories are read
  // from the same object form, here without translations.
  ASSERT_EQ(2u, asset.keywords().size());
  EXPECT_EQ("plain", asset.keywords()[0].text);
  EXPECT_EQ("wood", asset.keywords()[1].text);
  ASSERT_EQ(1u, asset.keywords()[1].translations.size());
  EXPECT_EQ("de", asset.keywords()[1].translations[0].first);
  EXPECT_EQ("Holz", asset.keywords()[1].translations[0].second);
  ASSERT_EQ(1u, asset.categories().size());
  EXPECT_EQ("Floors", asset.categories()[0].text);
}

TEST_F(LibraryFileTest, AssetsOfOneSchemaShareItsDefinition) {
  // The text leaves out "format", and its assets leave out "properties"; both are optional, and
  // the second gives a property count of zero.
  ASSERT_TRUE(host::ParseLibraryFile(R"({"identifier": "l", "assets": [
      {"id": "A", "schema": "S", "type": "texture"}, {"id": "B", "schema": "S", "type": "texture"}]})",
                                     content_, error_))
      << Describe(error_);
  ASSERT_EQ(2u, content_.assets.size());
  // Compares the two schema pointers, not their contents: equal definitions built once per asset
  // would fail here.
  EXPECT_EQ(content_.assets[0]->schema(), content_.assets[1]->schema());
  EXPECT_EQ(0u, content_.assets[0]->defaultPropertyCount());
}

// The reader decodes the text itself: escapes in values and in member
// names, and numbers in every form that the C library reads.
// A property declared alike by several assets is defined once for all of
// them (its range one object), each keeping its own values.
TEST_F(LibraryFileTest, AlikePropertiesOfSeveralAssetsShareOneDefinition) {
  // A and B declare "gloss" alike, with a range from 0 to 1, and differ in the value alone. C has
  // the maximum 2, so its declaration differs and must not be merged with theirs.
  ASSERT_TRUE(host::ParseLibraryFile(R"({"identifier": "l", "assets": [
      {"id": "A", "schema": "S", "type": "texture", "properties": [
        {"name": "gloss", "type": "scalar", "values": [0.25], "minimum": 0, "maximum": 1}]},
      {"id": "B", "schema": "S", "type": "texture", "properties": [
        {"name": "gloss", "type": "scalar", "values": [0.75], "minimum": 0, "maximum": 1}]},
      {"id": "C", "schema": "S", "type": "texture", "properties": [
        {"name": "gloss", "type": "scalar", "values": [0.5], "minimum": 0, "maximum": 2}]}]})",
                                     content_, error_))
      << Describe(error_);
  ASSERT_EQ(3u, content_.assets.size());
  // Owns the three property copies. The raw pointers gathered in the next vector point into them,
  // so this vector has to outlive that one.
  std::vector<std::unique_ptr<host::Property>> gloss;
  for (const auto& asset : content_.assets) gloss.push_back(asset->copyDefaultProperty(0));
  std::vector<const host::ScalarValue*> values;
  for (const auto& property : gloss) values.push_back(dynamic_cast<const host::ScalarValue*>(property->value()));
  // Stops before the null pointer that dynamic_cast would give for a value of another class is
  // dereferenced below.
  ASSERT_NE(nullptr, values[0]);
  ASSERT_NE(nullptr, values[1]);
  ASSERT_NE(nullptr, values[2]);
  // Equal pointers mean one shared range object. Sharing must depend on the whole declaration and
  // not on the name: C's range has to be another object, or its maximum of 2 would be lost or
  // forced on A and B.
  EXPECT_EQ(values[0]->range(), values[1]->range());
  EXPECT_NE(values[0]->range(), values[2]->range());
  EXPECT_EQ(2.0, values[2]->range()->getMaximum());
  // Shows that sharing the definition does not share the values: 0.25, 0.75 and 0.5 stay with
  // their own assets.
  EXPECT_EQ((std::vector<double>{0.25}), values[0]->values());
  EXPECT_EQ((std::vector<double>{0.75}), values[1]->values());
  EXPECT_EQ((std::vector<double>{0.5}), values[2]->values());
}

TEST_F(LibraryFileTest, ReadsStringsAndNumbersInEveryFormJsonAllows) {
  ASSERT_TRUE(host::ParseLibraryFile(
      R"({"identifier": "l\u00e9", "assets": [{"\u0069d": "A\/B", "schema": "S", "type": "t", "properties": [
          {"name": "t", "type": "text", "values": ["q\"b\\s\/n\n\tr\r\bf\f", "\u00e9\u20AC\ud83d\ude42", ""]},
          {"n\u0061me": "s", "type": "scalar", "values": [0, -0.5, 01, 1., -.5, 2.5e-1, 1E2, 1e+2, -3]},
          {"name": "i", "type": "integer", "values": [-2147483648, 1e3, 7.0]}]}]})",
      content_, error_))
      << Describe(error_);
  EXPECT_EQ("l\xC3\xA9", content_.identifier);
  ASSERT_EQ(1u, content_.assets.size());
  EXPECT_EQ("A/B", content_.assets[0]->id());
  // Escapes become UTF-8. U+00E9 takes two bytes and U+20AC three. The pair D83D, DE42 is one
  // character: 0x10000 + 0x3D * 0x400 + 0x242 = 0x1F642, which takes the four bytes F0 9F 99 82.
  // Encoding the halves separately would give six bytes.
  EXPECT_EQ((std::vector<std::string>{"q\"b\\s/n\n\tr\r\bf\f", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82", ""}),
            dynamic_cast<host::TextValue*>(Default("t")->value())->values());
  EXPECT_EQ((std::vector<double>{0, -0.5, 1, 1, -0.5, 0.25, 100, 100, -3}),
            dynamic_cast<host::ScalarValue*>(Default("s")->value())->values());
  // A number counts as an integer by its value and not by its spelling: 1e3 is 1000 and 7.0 is 7,
  // while 1.5 is among the refusals below.
  EXPECT_EQ((std::vector<std::int32_t>{-2147483647 - 1, 1000, 7}),
            dynamic_cast<host::IntegerValue*>(Default("i")->value())->values());
}

// Of a member written twice, the first is read, as before.
TEST_F(LibraryFileTest, TheFirstOfAMemberWrittenTwiceIsRead) {
  // The later members are not merely overruled, they are not checked either: "assets": 7 would be
  // refused if it were the one read, since assets must be an array.
  ASSERT_TRUE(host::ParseLibraryFile(
      R"({"identifier": "first", "identifier": "second", "assets": [
          {"id": "A", "schema": "S", "type": "t", "id": "B"}], "assets": 7})",
      content_, error_))
      << Describe(error_);
  EXPECT_EQ("first", content_.identifier);
  ASSERT_EQ(1u, content_.assets.size());
  EXPECT_EQ("A", content_.assets[0]->id());
}

// A library around one property or around assets, each put on the second
// line so that the column of a fault is its place in the text given.
std::string WithProperty(const std::string& property) {
  return "{\"identifier\": \"l\", \"assets\": [{\"id\": \"A\", \"schema\": \"S\", \"type\": \"t\", \"properties\": [\n" +
         property + "\n]}]}";
}

// Takes one asset or several already joined by commas; the text is not checked or changed, so that
// broken assets can be passed too. It is the base of WithAsset's callers Chain and Diamonds, whose
// line numbers rest on the single line break before the first asset.
std::string WithAsset(const std::string& asset) { return "{\"identifier\": \"l\", \"assets\": [\n" + asset + "\n]}"; }

// An asset whose texture "next" connects to `targets`.
std::string LinkedAsset(const std::string& id, const std::vector<std::string>& targets) {
  std::string connections;
  // Writes the separator before each target but the first, so {"a", "b"} becomes "a", "b". With no
  // targets the list is an empty array, which is a valid value and connects to nothing.
  for (const std::string& target : targets) connections += (connections.empty() ? "\"" : ", \"") + target + "\"";
  return "{\"id\": \"" + id + R"(", "schema": "S", "type": "t", "properties": [{"name": "next", "type": "texture", )" +
         "\"connections\": [" + connections + "]}]}";
}

// Assets a0, a1... of which each connects to the next, one per line; in a
// ring, the last connects to the first.
std::string Chain(std::size_t length, bool ring = false) {
  std::string assets;
  for (std::size_t i = 0; i < length; ++i) {
    std::vector<std::string> next;
    // Without a ring the last asset gets no target. In a ring the remainder wraps it round: for a
    // length of 10, asset 9 connects to (9 + 1) % 10 = 0.
    if (i + 1 < length || ring) next.push_back("a" + std::to_string((i + 1) % length));
    assets += (i == 0 ? "" : ",\n") + LinkedAsset("a" + std::to_string(i), next);
  }
  return WithAsset(assets);
}

// An id is what its escapes spell, wherever it is written: a connection
// finds it in any spelling, and two spellings of one id are one id.
TEST_F(LibraryFileTest, AnIdIsWhatItsEscapesSpell) {
  const struct {
    const char* id;      // as the file writes it
    const char* target;  // as a connection writes it
    bool found;
  } kCases[] = {
      {R"(caf\u00e9)", "caf\xC3\xA9", true},
      {"caf\xC3\xA9", R"(caf\u00E9)", true},
      {R"(x\/y)", "x/y", true},
      {R"(a\\n)", R"(a\n)", false},  // a backslash and n, against a line break
      {R"(a\n)", R"(a\n)", true},
      {R"(a\u0000b)", "a", false},
      {R"(a\u0000b)", R"(a\u0000b)", true},
      {R"(a\\)", R"(a\\)", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id + std::string(" <- ") + c.target);
    const std::string text = WithAsset(LinkedAsset(c.id, {}) + ",\n" + LinkedAsset("from", {c.target}));
    // Starts each round with an empty library, so that assets from the round before cannot play a
    // part in this one.
    content_ = host::LibraryContent();
    EXPECT_EQ(c.found, host::ParseLibraryFile(text, content_, error_)) << Describe(error_);
    if (!c.found) {
      // Makes sure that the text was refused for the connection that finds nothing and not for
      // some other fault in the spelling under test.
      EXPECT_NE(std::string::npos, Describe(error_).find("which is not an asset of this library"));
    }
  }
  EXPECT_FALSE(host::ParseLibraryFile(WithAsset(LinkedAsset("dup", {}) + ",\n" + LinkedAsset(R"(d\u0075p)", {})),
                                      content_, error_));
  EXPECT_EQ("3:8: asset 'dup' is defined a second time (first on line 2)", Describe(error_));
}

// Levels of two assets, each connecting to both of the level below: a walk
// that visits a shared asset once per path to it doubles with every level.
std::string Diamonds(std::size_t levels) {
  std::string assets;
  for (std::size_t level = 0; level < levels; ++level) {
    std::vector<std::string> below;
    // The lowest level keeps an empty list. Connecting it further would name assets that are not
    // in the file, and the text would be refused for that instead of for the size of the walk.
    if (level + 1 < levels) below = {"l" + std::to_string(level + 1) + "a", "l" + std::to_string(level + 1) + "b"};
    for (const char* side : {"a", "b"}) {
      assets += (assets.empty() ? "" : ",\n") + LinkedAsset("l" + std::to_string(level) + side, below);
    }
  }
  return WithAsset(assets);
}

// The text is a std::string because some cases hold NUL bytes or are put together at run time; the
// other two fields point to string literals.
struct RefusalCase {
  const char* what;
  std::string text;
  const char* error;  // the whole message of the refusal
};

// How the host reports a refusal of a file named library.json.
std::string Refusal(const std::string& text) {
  host::LibraryContent content;
  assets::LibraryError error;
  error.file = UTF8String("library.json");
  if (host::ParseLibraryFile(text, content, error)) return "(accepted)";
  EXPECT_TRUE(content.identifier.empty());
  EXPECT_TRUE(content.assets.empty());
  return Describe(error);
}

// The messages are compared whole, so a change to any wording or place in the reader shows up
// here. A member that is absent is told at the start of the object that lacks it (2:1 for a
// property without a name), a wrong value at the value itself, and a bad escape at its backslash.
// Numbers are quoted as the file writes them, so a minimum of 0.0 is not shown as 0.
TEST_F(LibraryFileTest, EveryRefusalSaysWhereAndWhatWasWrong) {
  const RefusalCase kCases[] = {
      {"empty file", "",
       "library.json:1:1: the file holds no JSON document"},
      {"white space only", " \n  ",
       "library.json:2:3: the file holds no JSON document"},
      {"truncated", R"({"identifier": "l", "assets": [)",
       "library.json:1:32: the file ends inside the JSON document"},
      {"bracket that closes nothing", "{\"identifier\": \"l\",\n \"assets\": [}",
       "library.json:2:13: expected a value (a string, number, object, array, true, false or null), not '}'"},
      {"single quotes", "{\n  \"identifier\": 'l',\n  \"assets\": []\n}",
       "library.json:2:17: expected a value, not \"'\"; strings take double quotes"},
      {"trailing comma in an array", "{\"identifier\": \"l\", \"assets\": [{}, ]}",
       "library.json:1:34: trailing comma before ']'"},
      {"trailing comma in an object", "{\"identifier\": \"l\", \"assets\": [],\n}",
       "library.json:1:33: trailing comma before '}'"},
      {"members without a comma", "{\"identifier\": \"l\"\n \"assets\": []}",
       "library.json:2:2: expected ',' or '}' after an object member, not '\"'"},
      {"elements without a comma", "{\"identifier\": \"l\", \"assets\": [{} {}]}",
       "library.json:1:35: expected ',' or ']' after an array element, not '{'"},
      {"member without a colon", "{\"identifier\" \"l\", \"assets\": []}",
       "library.json:1:15: expected ':' after the member name, not '\"'"},
      {"member name without quotes", "{identifier: \"l\", \"assets\": []}",
       "library.json:1:2: expected a member name in double quotes, not 'i'"},
      {"member name in single quotes", "{'identifier': \"l\", \"assets\": []}",
       "library.json:1:2: expected a member name in double quotes, not \"'\""},
      {"escape JSON has not", "{\"identifier\": \"l\\q\", \"assets\": []}",
       "library.json:1:18: the escape '\\q' is not one of JSON's"},
      {"trailing text", R"({"identifier": "l", "assets": []} x)",
       "library.json:1:35: text follows the JSON document"},
      {"second document", "{\"identifier\": \"l\", \"assets\": []}\n{}",
       "library.json:2:1: text follows the JSON document"},
      {"form feed after the document", "{\"identifier\": \"l\", \"assets\": []}\f",
       "library.json:1:34: text follows the JSON document"},
      {"NUL byte after the document", std::string("{\"identifier\": \"l\", \"assets\": []}\0", 34),
       "library.json:1:34: the file holds a NUL byte"},
      {"NUL byte before a syntax fault", std::string("{\"identifier\": \0 'l'}", 21),
       "library.json:1:16: the file holds a NUL byte"},
      {"number that goes on", R"({"identifier": "l", "assets": [1.5.3]})",
       "library.json:1:35: expected ',' or ']' after an array element, not '.'"},
      {"minus alone", R"({"identifier": "l", "assets": [-]})",
       "library.json:1:32: expected a value (a string, number, object, array, true, false or null), not '-'"},
      {"hexadecimal escape cut short", R"({"identifier": "l\u12g4", "assets": []})",
       "library.json:1:18: '\\u' in a string must be followed by four hexadecimal digits"},
      {"second half of a surrogate pair alone", R"({"identifier": "l\udc00", "assets": []})",
       "library.json:1:18: the escape '\\uDC00' is the second half of a surrogate pair, with no first half before it"},
      {"first half of a surrogate pair alone", R"({"identifier": "l\ud83dx", "assets": []})",
       "library.json:1:18: the escape '\\uD83D' is the first half of a surrogate pair, with no second half after it"},
      {"first half followed by another first half", R"({"identifier": "l\ud83d\ud83d", "assets": []})",
       "library.json:1:18: the escape '\\uD83D' is the first half of a surrogate pair, with no second half after it"},
      {"escape of a control byte", "{\"identifier\": \"l\\\x1b\", \"assets\": []}",
       "library.json:1:18: '\\' followed by the byte 0x1B is not one of JSON's escapes"},
      {"string left open at the end", "{\"identifier\": \"l",
       "library.json:1:18: the file ends inside the JSON document"},
      {"escape cut short at the end", "{\"identifier\": \"l\\u00",
       "library.json:1:22: the file ends inside the JSON document"},
      {"surrogate pair cut short at the end", "{\"identifier\": \"l\\ud83d\\u",
       "library.json:1:26: the file ends inside the JSON document"},
      {"number cut short at the end", "{\"identifier\": \"l\", \"assets\": [1e",
       "library.json:1:34: the file ends inside the JSON document"},
      {"NUL byte", std::string("{\"identifier\": \"l\",\0 \"assets\": []}", 34),
       "library.json:1:20: the file holds a NUL byte"},
      {"nested beyond reason", std::string(5000, '[') + std::string(5000, ']'),
       "library.json:1:1001: arrays and objects nest deeper than 1000 levels"},
      {"array at the top", "[]",
       "library.json:1:1: the file does not hold a JSON object"},
      {"unknown format", R"({"format": 2, "identifier": "l", "assets": []})",
       "library.json:1:12: format 2 is not known: only format 1 is"},
      {"format as text", R"({"format": "1", "identifier": "l", "assets": []})",
       "library.json:1:12: 'format' must be a number"},
      {"no identifier", R"({"assets": []})",
       "library.json:1:1: the document has no 'identifier'"},
      {"empty identifier", R"({"identifier": "", "assets": []})",
       "library.json:1:16: 'identifier' of the document must be a non-empty string"},
      {"numeric identifier", R"({"identifier": 7, "assets": []})",
       "library.json:1:16: 'identifier' of the document must be a non-empty string"},
      {"no assets", R"({"identifier": "l"})",
       "library.json:1:1: the document has no 'assets'"},
      {"assets as object", R"({"identifier": "l", "assets": {}})",
       "library.json:1:31: 'assets' must be an array"},
      {"asset not an object", WithAsset(R"(3)"),
       "library.json:2:1: an asset must be an object"},
      {"asset without id", WithAsset(R"({"schema": "S", "type": "t"})"),
       "library.json:2:1: an asset has no 'id'"},
      {"asset with a numeric id", WithAsset(R"({"id": 1, "schema": "S", "type": "t"})"),
       "library.json:2:8: 'id' of an asset must be a non-empty string"},
      {"asset without schema", WithAsset(R"({"id": "A", "type": "t"})"),
       "library.json:2:1: asset 'A' has no 'schema'"},
      {"asset with an empty schema", WithAsset(R"({"id": "A", "schema": "", "type": "t"})"),
       "library.json:2:23: 'schema' of asset 'A' must be a non-empty string"},
      {"asset without type", WithAsset(R"({"id": "A", "schema": "S"})"),
       "library.json:2:1: asset 'A' has no 'type'"},
      {"duplicate asset id", WithAsset(R"({"id": "A", "schema": "S", "type": "t"},
 {"id": "A", "schema": "S", "type": "t"})"),
       "library.json:3:9: asset 'A' is defined a second time (first on line 2)"},
      {"schema with two asset types", WithAsset(R"({"id": "A", "schema": "S", "type": "t"}, {"id": "B", "schema": "S", "type": "u"})"),
       "library.json:2:77: asset 'B': schema 'S' has the asset type 't' elsewhere in the file"},
      {"keywords not an array", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": "k"})"),
       "library.json:2:53: asset 'A': 'keywords' must be an array"},
      {"keyword of the wrong kind", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": ["k", 1]})"),
       "library.json:2:59: asset 'A': an entry of 'keywords' is neither a string nor an object"},
      {"category object without text", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "categories": [{"translations": {}}]})"),
       "library.json:2:56: asset 'A': an entry of 'categories' has no 'text' string"},
      {"category text not a string", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "categories": [{"text": 5}]})"),
       "library.json:2:65: asset 'A': an entry of 'categories' has no 'text' string"},
      {"translations not an object", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": [{"text": "k", "translations": []}]})"),
       "library.json:2:84: asset 'A': 'translations' of an entry of 'keywords' must be an object"},
      {"translation not a string", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": [{"text": "k", "translations": {"de": 1}}]})"),
       "library.json:2:91: asset 'A': translation 'de' of an entry of 'keywords' is not a string"},
      {"properties not an array", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": {}})"),
       "library.json:2:55: asset 'A': 'properties' must be an array"},
      {"property not an object", WithProperty(R"("p")"),
       "library.json:2:1: asset 'A': a property must be an object"},
      {"property without name", WithProperty(R"({"type": "text", "values": []})"),
       "library.json:2:1: a property has no 'name'"},
      {"property with an empty name", WithProperty(R"({"name": "", "type": "text", "values": []})"),
       "library.json:2:10: 'name' of a property must be a non-empty string"},
      {"duplicate property", WithProperty(R"({"name": "p", "type": "text", "values": []},
 {"name": "p", "type": "uri", "values": []})"),
       "library.json:3:11: asset 'A': property 'p' is defined a second time (first on line 2)"},
      {"property without type", WithProperty(R"({"name": "p", "values": []})"),
       "library.json:2:1: property 'p' has no 'type'"},
      {"unknown type", WithProperty(R"({"name": "p", "type": "vector", "values": []})"),
       "library.json:2:23: property 'p' has the unknown type 'vector'; the types are text, furthertext, uri, "
       "boolean, integer, scalar, color, texture, choicelist, uuid, reference"},
      {"misspelt type", WithProperty(R"({"name": "p", "type": "colour", "values": []})"),
       "library.json:2:23: property 'p' has the unknown type 'colour'; did you mean 'color'?; the types are text, "
       "furthertext, uri, boolean, integer, scalar, color, texture, choicelist, uuid, reference"},
      {"numeric type", WithProperty(R"({"name": "p", "type": 2, "values": []})"),
       "library.json:2:23: property 'p': 'type' must be a string"},
      {"no values", WithProperty(R"({"name": "p", "type": "text"})"),
       "library.json:2:1: text 'p' has no 'values'"},
      {"values not an array", WithProperty(R"({"name": "p", "type": "scalar", "values": 1})"),
       "library.json:2:43: scalar 'p': 'values' must be an array"},
      {"text value not a string", WithProperty(R"({"name": "p", "type": "uri", "values": ["a", 1]})"),
       "library.json:2:46: uri 'p' value 1 is not a string"},
      {"boolean value not a boolean", WithProperty(R"({"name": "p", "type": "boolean", "values": ["true"]})"),
       "library.json:2:45: boolean 'p' value \"true\" is not true or false"},
      {"fractional integer", WithProperty(R"({"name": "p", "type": "integer", "values": [1.5]})"),
       "library.json:2:45: integer 'p' value 1.5 is not a 32-bit whole number"},
      {"integer too large", WithProperty(R"({"name": "p", "type": "integer", "values": [2147483648]})"),
       "library.json:2:45: integer 'p' value 2147483648 is not a 32-bit whole number"},
      {"scalar value not a number", WithProperty(R"({"name": "p", "type": "scalar", "values": ["1"]})"),
       "library.json:2:44: scalar 'p' value \"1\" is not a finite number"},
      {"scalar beyond any double", WithProperty(R"({"name": "p", "type": "scalar", "values": [1e400]})"),
       "library.json:2:44: scalar 'p' value 1e400 is not a finite number"},
      {"scalar above its maximum", WithProperty(R"({"name": "generic_glossiness", "type": "scalar", "values": [1.5], "minimum": 0, "maximum": 1})"),
       "library.json:2:61: scalar 'generic_glossiness' value 1.5 is above its maximum 1"},
      {"scalar below its minimum", WithProperty(R"({"name": "p", "type": "scalar", "values": [0.5, -0.5], "minimum": 0.0})"),
       "library.json:2:49: scalar 'p' value -0.5 is below its minimum 0.0"},
      {"range upside down", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "minimum": 2, "maximum": 1})"),
       "library.json:2:58: scalar 'p' minimum 2 is above its maximum 1"},
      {"range limit not a number", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "maximum": "1"})"),
       "library.json:2:58: scalar 'p' maximum \"1\" is not a finite number"},
      {"range limit beyond any double", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "minimum": -1e999})"),
       "library.json:2:58: scalar 'p' minimum -1e999 is not a finite number"},
      {"unknown unit", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "unit": "parsec"})"),
       "library.json:2:55: scalar 'p' has the unknown unit 'parsec'"},
      {"negative unit code", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "unit": -1})"),
       "library.json:2:55: scalar 'p' unit -1 is neither a unit name nor a unit code"},
      {"color of two components", WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0]]})"),
       "library.json:2:43: color 'p' value [1, 0] is not an array of 3 or 4 numbers"},
      {"flat color", WithProperty(R"({"name": "p", "type": "color", "values": [0.8, 0.8, 0.8]})"),
       "library.json:2:43: color 'p' value 0.8 is not an array of 3 or 4 numbers; a colour property holds a list "
       "of colours: write [[r, g, b]]"},
      {"color component not a number", WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0, "0"]]})"),
       "library.json:2:50: color 'p' component \"0\" is not a finite number"},
      {"color component beyond any double", WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0, -1e999]]})"),
       "library.json:2:50: color 'p' component -1e999 is not a finite number"},
      {"choice list without entries", WithProperty(R"({"name": "p", "type": "choicelist", "values": [0]})"),
       "library.json:2:1: choicelist 'p' has no 'entries'"},
      {"choice list with no entries", WithProperty(R"({"name": "p", "type": "choicelist", "entries": [], "values": []})"),
       "library.json:2:48: choicelist 'p': 'entries' must be a non-empty array"},
      {"entry that is not a name", WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a", ""], "values": []})"),
       "library.json:2:54: choicelist 'p' entry \"\" is not a name"},
      {"entry named twice", WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a", "a"], "values": []})"),
       "library.json:2:54: choicelist 'p' has the entry 'a' twice"},
      {"selection beyond the entries", WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a"], "values": [1]})"),
       "library.json:2:66: choicelist 'p' value 1 is neither -1 nor the index of one of its 1 entry"},
      {"selection below none", WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a", "b"], "values": [-2]})"),
       "library.json:2:71: choicelist 'p' value -2 is neither -1 nor the index of one of its 2 entries"},
      {"negative flags", WithProperty(R"({"name": "p", "type": "texture", "flags": -1})"),
       "library.json:2:43: texture 'p' flags -1 are not a whole number from 0 to 4294967295"},
      {"fractional flags", WithProperty(R"({"name": "p", "type": "reference", "flags": 1.5})"),
       "library.json:2:45: reference 'p' flags 1.5 are not a whole number from 0 to 4294967295"},
      {"connections of a scalar", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "connections": ["A"]})"),
       "library.json:2:62: scalar 'p' has 'connections', but only textures and references connect"},
      {"connections not an array", WithProperty(R"({"name": "p", "type": "texture", "connections": "B"})"),
       "library.json:2:49: texture 'p': 'connections' must be an array of asset ids"},
      {"connection that is not an id", WithProperty(R"({"name": "p", "type": "texture", "connections": [7]})"),
       "library.json:2:50: texture 'p' connection 7 is not an asset id"},
      {"connection with an empty id", WithProperty(R"({"name": "p", "type": "reference", "connections": [""]})"),
       "library.json:2:52: reference 'p' connection \"\" is not an asset id"},
      {"connection to an unknown asset", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "texture", "connections": ["Nothing"]}]})"),
       "library.json:2:105: asset 'A' texture 'p' connects to 'Nothing', which is not an asset of this library"},
      {"connection to itself", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "reference", "connections": ["A"]}]})"),
       "library.json:2:107: asset 'A' reference 'p' connects to its own asset"},
      {"cycle of two", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "texture", "connections": ["B"]}]},
 {"id": "B", "schema": "S", "type": "t", "properties": [{"name": "q", "type": "texture", "connections": ["A"]}]})"),
       "library.json:3:106: asset 'B' texture 'q' connects to 'A', which leads back to it: 'A' -> 'B' -> 'A'"},
      {"cycle through the file", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "texture", "connections": ["C"]}]},
 {"id": "B", "schema": "S", "type": "t", "properties": [{"name": "q", "type": "texture", "connections": ["A"]}]},
 {"id": "C", "schema": "S", "type": "t", "properties": [{"name": "r", "type": "reference", "connections": ["B"]}]})"),
       "library.json:3:106: asset 'B' texture 'q' connects to 'A', which leads back to it: 'A' -> 'C' -> 'B' -> 'A'"},
      {"cycle of ten", Chain(10, true),
       "library.json:11:109: asset 'a9' texture 'next' connects to 'a0', which leads back to it: 'a0' -> 'a1' -> "
       "'a2' -> 'a3' -> ... -> 'a6' -> 'a7' -> 'a8' -> 'a9' -> 'a0'"},
      {"chain longer than 64 assets", Chain(65),
       "library.json:2:109: asset 'a0' texture 'next' makes a chain of connections more than 64 assets long"},
      {"walk longer than 65536 assets", Diamonds(17),
       "library.json:2:8: asset 'l0a' reaches more than 65536 assets through its connections, counting each path to "
       "a shared one"},
  };
  for (const RefusalCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // An EXPECT, so that one failing case does not hide the ones after it. The const char* is
    // compared with the std::string by content.
    EXPECT_EQ(c.error, Refusal(c.text));
  }
}

// One reading tells every fault, in file order, even those found last (the
// connections); an asset in fault still counts as named, so connecting to
// it is no fault of its own, and the assets around a fault are read on.
TEST_F(LibraryFileTest, EveryFaultOfTheFileIsToldInFileOrder) {
  const std::string text = R"({"format": 1, "identifier": "woods",
 "assets": [
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "texture", "connections": ["oak-grian"]},
    {"name": "generic_bump_map", "type": "texture", "connections": ["oak-floor-bmp"]},
    {"name": "generic_glossiness", "type": "scalar", "values": [1.5, 0.2, 2], "maximum": 1},
    {"name": "tint", "type": "color", "values": [0.5, 0.4, 0.3]}]},
  {"id": "oak-grain", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
    {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": [7]}]},
  {"id": "oak-floor-bump", "schema": "UnifiedBitmapSchema", "type": "texture"},
  {"id": "pine", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "texture", "connections": ["oak-grain", "birch"]}]},
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance"}
 ]}
)";
  host::LibraryContent content;
  // Passing a vector picks the overload that gathers faults; passing a single LibraryError, as at
  // the end of this test, picks the one that tells a single fault.
  std::vector<assets::LibraryError> errors;
  ASSERT_FALSE(host::ParseLibraryFile(text, content, errors));
  EXPECT_TRUE(content.assets.empty());
  std::string told;
  // Joined into one text so that a single comparison checks the number of faults, their order and
  // their wording. A suggestion is made for a near miss such as "oak-grian", and none for "birch",
  // which resembles no id in the file.
  for (const assets::LibraryError& error : errors) told += Describe(error) + "\n";
  EXPECT_EQ(
      "4:68: asset 'oak' texture 'generic_diffuse' connects to 'oak-grian', which is not an asset of this library; "
      "did you mean 'oak-grain'?\n"
      "5:69: asset 'oak' texture 'generic_bump_map' connects to 'oak-floor-bmp', which is not an asset of this "
      "library; did you mean 'oak-floor-bump'?\n"
      "6:65: scalar 'generic_glossiness' value 1.5 is above its maximum 1\n"
      "6:75: scalar 'generic_glossiness' value 2 is above its maximum 1\n"
      "7:50: color 'tint' value 0.5 is not an array of 3 or 4 numbers; a colour property holds a list of colours: "
      "write [[r, g, b]]\n"
      "9:64: uri 'unifiedbitmap_Bitmap' value 7 is not a string\n"
      "11:3: asset 'pine' has no 'schema'\n"
      "12:81: asset 'pine' texture 'generic_diffuse' connects to 'birch', which is not an asset of this library\n"
      "13:10: asset 'oak' is defined a second time (first on line 3)\n",
      told);

  // The first of them is the one fault that the single-error reading tells.
  assets::LibraryError first;
  ASSERT_FALSE(host::ParseLibraryFile(text, content, first));
  EXPECT_EQ(Describe(errors.front()), Describe(first));
}

// A file of faults tells the first hundred, still in file order.
TEST_F(LibraryFileTest, AFileOfManyFaultsTellsTheFirstHundred) {
  std::string text = "{\"identifier\": \"l\", \"assets\": [";
  for (int i = 0; i < 150; ++i) text += std::string(i == 0 ? "" : ",") + "\n{\"id\": \"a" + std::to_string(i) + "\", \"schema\": \"S\"}";
  text += "]}";
  host::LibraryContent content;
  std::vector<assets::LibraryError> errors;
  ASSERT_FALSE(host::ParseLibraryFile(text, content, errors));
  // An ASSERT because front() and back() below are undefined on an empty vector.
  ASSERT_EQ(100u, errors.size());
  EXPECT_EQ("2:1: asset 'a0' has no 'type'", Describe(errors.front()));
  EXPECT_EQ("101:1: asset 'a99' has no 'type'", Describe(errors.back()));
}

TEST_F(LibraryFileTest, ConnectionsUpToTheLimitsAreRead) {
  // The largest texts that pass: a chain of 64 assets, and 16 levels whose walk counts 2^16 - 1 =
  // 65535. The refusal table has the next size of each, 65 and 17, so the pair pins each limit
  // from both sides.
  EXPECT_EQ("(accepted)", Refusal(Chain(64)));
  EXPECT_EQ("(accepted)", Refusal(Diamonds(16)));
}

// As deep as the reader goes, and no deeper.
TEST_F(LibraryFileTest, NestingUpToTheLimitIsReadAndOneLevelMoreIsNot) {
  // The outer object is the first level, so 999 arrays inside it make 1000. In the second text one
  // more array is opened before them, and the last of the 999 becomes level 1001. It stands at
  // column 1042: 43 characters come before the run, and 43 + 999 = 1042. The member "deep" is not
  // one the reader knows, so its value is still parsed and held to the limit.
  const std::string deepest = std::string(999, '[') + std::string(999, ']');
  EXPECT_EQ("(accepted)", Refusal(R"({"identifier": "l", "assets": [], "deep": )" + deepest + "}"));
  EXPECT_EQ("library.json:1:1042: arrays and objects nest deeper than 1000 levels",
            Refusal(R"({"identifier": "l", "assets": [], "deep": [)" + deepest + "]}"));
}

TEST_F(LibraryFileTest, PlacesCountLinesAndCharactersAsAnEditorShowsThem) {
  // The fault is the "x" each time.
  const struct {
    const char* what;
    std::string text;
    const char* place;
  } kCases[] = {
      {"line feeds", "{\n\n  \"format\": x}", "library.json:3:13"},
      {"carriage return and line feed", "{\r\n\r\n  \"format\": x}", "library.json:3:13"},
      {"lone carriage returns", "{\r\r  \"format\": x}", "library.json:3:13"},
      {"a tab counts one", "{\n\t\"format\": x}", "library.json:2:12"},
      {"characters, not bytes", "{\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82\": x}", "library.json:1:9"},
      {"byte order mark", "\xEF\xBB\xBF{\"format\": x}", "library.json:1:12"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The message is the same for all rows, so a failure here concerns the place.
    EXPECT_EQ(std::string(c.place) +
                  ": expected a value (a string, number, object, array, true, false or null), not 'x'",
              Refusal(c.text));
  }
}

TEST_F(LibraryFileTest, NamesFromTheFileAreShownNotObeyed) {
  // A name that would move a terminal's cursor, one that is not UTF-8, and one
  // far too long to print whole.
  EXPECT_EQ("library.json:2:1: asset '\\u001B[2J\\xFF' has no 'schema'",
            Refusal(WithAsset(R"({"id": "\u001b[2J)" "\xFF" R"(", "type": "t"})")));
  // A name of 200 characters is cut to its first 80 and three dots, which bounds the length of a
  // message whatever the file holds.
  EXPECT_EQ("library.json:2:1: property '" + std::string(80, 'n') + "...' has no 'type'",
            Refusal(WithProperty("{\"name\": \"" + std::string(200, 'n') + "\"}")));
}

TEST_F(LibraryFileTest, RefusedFileReleasesWhatWasAlreadyRead) {
  // The first asset is complete when the second one fails.
  const long before = assets::testing::LiveObjectCount();
  EXPECT_FALSE(host::ParseLibraryFile(
      WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "text", "values": []}]},
                  {"id": "B", "schema": "S", "type": "t", "properties": [{"name": "q", "type": "wrong"}]})"),
      content_, error_));
  // content_ is still alive here, so the count can match only if the reader has released asset A
  // and its property itself instead of leaving them there for the caller.
  EXPECT_EQ(before, assets::testing::LiveObjectCount());
}

TEST_F(LibraryFileTest, UnknownMembersAreIgnored) {
  // There is one unknown member at each of three levels: "comment" in the document, "preview" in
  // the asset and "help" in the property. They have to be well-formed JSON all the same, as the
  // nesting test shows.
  EXPECT_TRUE(host::ParseLibraryFile(
      R"({"identifier": "l", "comment": "later versions may add members", "assets": [
          {"id": "A", "schema": "S", "type": "t", "preview": "a.png",
           "properties": [{"name": "p", "type": "text", "values": ["v"], "help": "shown nowhere"}]}]})",
      content_, error_))
      << Describe(error_);
}

TEST_F(LibraryFileTest, EveryTruncationOfTheSystemLibraryIsRefusedWithoutLeaks) {
  // The directory and the file name are joined with nothing between them, so the directory has to
  // end in its separator.
  const std::string text = testsupport::ReadFile(host::DefaultSystemLibraryDirectory() + host::kLibraryFileName);
  // The whole file must parse first; if it had a fault of its own, the refusals in the loop would
  // prove nothing about the cuts.
  ASSERT_TRUE(host::ParseLibraryFile(text, content_, error_)) << Describe(error_);
  // One past the last character that is not white space. Cutting within trailing white space
  // leaves the document whole, and such a text would rightly be accepted, so the loop has to stop
  // short of this length.
  const std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
  // Taken after the whole file was read: content_ stays alive through the loop, so its objects are
  // counted on both sides of the comparison.
  const long before = assets::testing::LiveObjectCount();
  // Starts at 1 because the empty text has a different message, "the file holds no JSON document".
  for (std::size_t length = 1; length < end; ++length) {
    const std::string cut = text.substr(0, length);
    // Declared inside the loop so that whatever a round leaves in them is gone before the count is
    // compared after the loop.
    host::LibraryContent content;
    assets::LibraryError error;
    ASSERT_FALSE(host::ParseLibraryFile(cut, content, error)) << "length " << length;
    // However it is cut, the fault is where the text stops.
    const std::size_t lastLine = cut.rfind('\n');
    // An ASSERT, so that a fault in the reader stops the test at the shortest cut that shows it
    // instead of printing a failure for each length. The length streamed with it is enough to
    // repeat the case.
    ASSERT_EQ("the file ends inside the JSON document", error.message.string()) << "length " << length;
    ASSERT_EQ(std::count(cut.begin(), cut.end(), '\n') + 1, error.line) << "length " << length;
    // One past the last character of the last line. For a cut of 10 bytes whose last line feed is
    // at index 6, the line starts at index 7 and holds three bytes, so the column is 10 - 7 + 1 =
    // 4. This counts bytes where the reader counts characters, so it holds as long as the lines of
    // the system library are ASCII and end in line feeds.
    ASSERT_EQ(length - (lastLine == std::string::npos ? 0 : lastLine + 1) + 1, error.column) << "length " << length;
  }
  // Compared once after all the rounds, so even a single object kept by one of the cuts would show
  // up.
  EXPECT_EQ(before, assets::testing::LiveObjectCount());
}

}  // namespace
}  // namespace hostlibtest
