// The library file format: every property kind read into default
// properties, and malformed files refused whole, saying why.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Helpers.h"
#include "assets/LibraryFile.h"
#include "corvane/platform/assets/Testing.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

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

class LibraryFileTest : public ::testing::Test {
 protected:
  host::Property* Default(const std::string& name) {
    if (content_.assets.empty()) return nullptr;
    for (const auto& property : content_.assets[0]->defaultProperties()) {
      if (property->name() == name) return property.get();
    }
    return nullptr;
  }

  host::LibraryContent content_;
  std::string error_;
};

TEST_F(LibraryFileTest, ReadsEveryPropertyKind) {
  ASSERT_TRUE(host::ParseLibraryFile(kEveryKind, content_, error_)) << error_;
  EXPECT_EQ("kinds", content_.identifier);
  ASSERT_EQ(1u, content_.assets.size());
  const host::AssetDefinition& asset = *content_.assets[0];
  EXPECT_EQ("Everything", asset.id());
  EXPECT_EQ("kinds", asset.libraryId());
  EXPECT_EQ("EverythingSchema", asset.schema()->schemaName());
  EXPECT_EQ("materialappearance", asset.schema()->assetType());
  ASSERT_EQ(12u, asset.defaultProperties().size());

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
    SCOPED_TRACE(kKinds[i].name);
    const host::Property& property = *asset.defaultProperties()[i];  // file order is kept
    EXPECT_EQ(kKinds[i].name, property.name());
    EXPECT_EQ(kKinds[i].type, property.type());
    EXPECT_EQ(kKinds[i].flags, property.flags());
  }

  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), dynamic_cast<host::TextValue*>(Default("t")->value())->values());
  EXPECT_EQ((std::vector<std::string>{"further"}), dynamic_cast<host::TextValue*>(Default("f")->value())->values());
  EXPECT_EQ((std::vector<std::string>{"maps/a.png"}), dynamic_cast<host::UriValue*>(Default("u")->value())->values());
  EXPECT_EQ((std::vector<bool>{true, false}), dynamic_cast<host::BooleanValue*>(Default("b")->value())->values());
  EXPECT_EQ((std::vector<std::int32_t>{-2147483647 - 1, 2147483647}),
            dynamic_cast<host::IntegerValue*>(Default("i")->value())->values());

  auto* scalar = dynamic_cast<host::ScalarValue*>(Default("s")->value());
  ASSERT_NE(nullptr, scalar);
  EXPECT_EQ(std::vector<double>{2.5}, scalar->values());
  EXPECT_EQ(assets::kUnitCodeFoot, scalar->getUnit());
  ASSERT_NE(nullptr, scalar->getRange());
  EXPECT_EQ(-1.0, scalar->getRange()->getMinimum());
  EXPECT_EQ(3.0, scalar->getRange()->getMaximum());
  auto* odd = dynamic_cast<host::ScalarValue*>(Default("s2")->value());
  ASSERT_NE(nullptr, odd);
  EXPECT_EQ(0x2002, odd->getUnit());
  EXPECT_EQ(nullptr, odd->getRange());

  auto* color = dynamic_cast<host::ColorValue*>(Default("c")->value());
  ASSERT_NE(nullptr, color);
  ASSERT_EQ(2u, color->values().size());
  EXPECT_EQ((host::Rgba{0.1, 0.2, 0.3, 1.0}), color->values()[0]);  // alpha defaults to opaque
  EXPECT_EQ((host::Rgba{1.0, 0.5, 0.0, 0.25}), color->values()[1]);

  EXPECT_EQ(nullptr, Default("x")->value());
  EXPECT_EQ(nullptr, Default("r")->value());

  auto* choice = dynamic_cast<host::ChoiceListValue*>(Default("l")->value());
  ASSERT_NE(nullptr, choice);
  EXPECT_EQ((std::vector<std::int32_t>{1, -1}), choice->selections());
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), choice->list()->entryNames());
  EXPECT_EQ((std::vector<std::string>{"0e4c9d5a-3f51-4b1a-8e2d-6c7b9a0f1e23"}),
            dynamic_cast<host::UuidValue*>(Default("g")->value())->values());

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
  ASSERT_TRUE(host::ParseLibraryFile(R"({"identifier": "l", "assets": [
      {"id": "A", "schema": "S", "type": "texture"}, {"id": "B", "schema": "S", "type": "texture"}]})",
                                     content_, error_))
      << error_;
  ASSERT_EQ(2u, content_.assets.size());
  EXPECT_EQ(content_.assets[0]->schema(), content_.assets[1]->schema());
  EXPECT_TRUE(content_.assets[0]->defaultProperties().empty());
}

// A library around one property, for the malformed-property cases.
std::string WithProperty(const std::string& property) {
  return R"({"identifier": "l", "assets": [{"id": "A", "schema": "S", "type": "t", "properties": [)" + property +
         "]}]}";
}

std::string WithAsset(const std::string& asset) { return R"({"identifier": "l", "assets": [)" + asset + "]}"; }

struct MalformedCase {
  const char* what;
  std::string text;
  const char* error;  // a part of the expected error text
};

TEST_F(LibraryFileTest, MalformedFilesAreRefusedWholeAndSayWhy) {
  const MalformedCase kCases[] = {
      {"empty file", "", "not JSON"},
      {"truncated", R"({"identifier": "l", "assets": [)", "not JSON"},
      {"trailing garbage", R"({"identifier": "l", "assets": []} x)", "not JSON"},
      {"array at the top", "[]", "does not hold a JSON object"},
      {"unknown format", R"({"format": 2, "identifier": "l", "assets": []})", "\"format\" must be 1"},
      {"no identifier", R"({"assets": []})", "\"identifier\""},
      {"empty identifier", R"({"identifier": "", "assets": []})", "\"identifier\""},
      {"numeric identifier", R"({"identifier": 7, "assets": []})", "\"identifier\""},
      {"no assets", R"({"identifier": "l"})", "\"assets\" must be an array"},
      {"assets as object", R"({"identifier": "l", "assets": {}})", "\"assets\" must be an array"},
      {"asset not an object", WithAsset("3"), "asset 0: not an object"},
      {"asset without id", WithAsset(R"({"schema": "S", "type": "t"})"), "\"id\""},
      {"asset without schema", WithAsset(R"({"id": "A", "type": "t"})"), "\"schema\""},
      {"asset without type", WithAsset(R"({"id": "A", "schema": "S"})"), "\"type\""},
      {"duplicate asset id",
       WithAsset(R"({"id": "A", "schema": "S", "type": "t"}, {"id": "A", "schema": "S", "type": "t"})"),
       "a second asset with this id"},
      {"schema with two asset types",
       WithAsset(R"({"id": "A", "schema": "S", "type": "t"}, {"id": "B", "schema": "S", "type": "u"})"),
       "another asset type"},
      {"keywords not an array", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": "k"})"),
       "\"keywords\" must be an array"},
      {"keyword of the wrong kind", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": [1]})"),
       "neither a string nor an object"},
      {"keyword object without text",
       WithAsset(R"({"id": "A", "schema": "S", "type": "t", "categories": [{"translations": {}}]})"),
       "without a \"text\" string"},
      {"translation not a string",
       WithAsset(R"({"id": "A", "schema": "S", "type": "t", "keywords": [{"text": "k", "translations": {"de": 1}}]})"),
       "a translation that is not a string"},
      {"properties not an array", WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": {}})"),
       "\"properties\" must be an array"},
      {"property without name", WithProperty(R"({"type": "text", "values": []})"), "\"name\""},
      {"duplicate property",
       WithProperty(R"({"name": "p", "type": "text", "values": []}, {"name": "p", "type": "uri", "values": []})"),
       "a second property named \"p\""},
      {"unknown type", WithProperty(R"({"name": "p", "type": "vector", "values": []})"), "unknown type \"vector\""},
      {"numeric type", WithProperty(R"({"name": "p", "type": 2, "values": []})"), "\"type\" must be a string"},
      {"no values", WithProperty(R"({"name": "p", "type": "text"})"), "\"values\" must be an array"},
      {"values not an array", WithProperty(R"({"name": "p", "type": "scalar", "values": 1})"),
       "\"values\" must be an array"},
      {"text value not a string", WithProperty(R"({"name": "p", "type": "uri", "values": [1]})"),
       "not a string"},
      {"boolean value not a boolean", WithProperty(R"({"name": "p", "type": "boolean", "values": ["true"]})"),
       "not true or false"},
      {"fractional integer", WithProperty(R"({"name": "p", "type": "integer", "values": [1.5]})"),
       "32-bit whole number"},
      {"integer too large", WithProperty(R"({"name": "p", "type": "integer", "values": [2147483648]})"),
       "32-bit whole number"},
      {"scalar value not a number", WithProperty(R"({"name": "p", "type": "scalar", "values": ["1"]})"),
       "not a finite number"},
      {"scalar beyond any double", WithProperty(R"({"name": "p", "type": "scalar", "values": [1e400]})"),
       "not a finite number"},
      {"color component beyond any double",
       WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0, -1e999]]})"), "not a finite number"},
      {"scalar outside its range",
       WithProperty(R"({"name": "p", "type": "scalar", "values": [1.5], "minimum": 0, "maximum": 1})"),
       "outside its own range"},
      {"range upside down",
       WithProperty(R"({"name": "p", "type": "scalar", "values": [], "minimum": 2, "maximum": 1})"),
       "greater than"},
      {"range limit not a number", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "maximum": "1"})"),
       "must be finite numbers"},
      {"unknown unit", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "unit": "parsec"})"),
       "unknown unit \"parsec\""},
      {"negative unit code", WithProperty(R"({"name": "p", "type": "scalar", "values": [], "unit": -1})"),
       "\"unit\""},
      {"color of two components", WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0]]})"),
       "3 or 4 numbers"},
      {"color not an array", WithProperty(R"({"name": "p", "type": "color", "values": [1]})"), "3 or 4 numbers"},
      {"color component not a number", WithProperty(R"({"name": "p", "type": "color", "values": [[1, 0, "0"]]})"),
       "not a finite number"},
      {"choice list without entries", WithProperty(R"({"name": "p", "type": "choicelist", "values": [0]})"),
       "\"entries\""},
      {"choice list with no entries",
       WithProperty(R"({"name": "p", "type": "choicelist", "entries": [], "values": []})"), "\"entries\""},
      {"entry named twice", WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a", "a"], "values": []})"),
       "entry \"a\" twice"},
      {"selection beyond the entries",
       WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a"], "values": [1]})"), "selection"},
      {"selection below none",
       WithProperty(R"({"name": "p", "type": "choicelist", "entries": ["a"], "values": [-2]})"), "selection"},
      {"negative flags", WithProperty(R"({"name": "p", "type": "texture", "flags": -1})"), "\"flags\""},
      {"fractional flags", WithProperty(R"({"name": "p", "type": "texture", "flags": 1.5})"), "\"flags\""},
      {"nested beyond reason", std::string(5000, '[') + std::string(5000, ']'), "not JSON"},
  };
  for (const MalformedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    host::LibraryContent content;
    std::string error;
    EXPECT_FALSE(host::ParseLibraryFile(c.text, content, error));
    EXPECT_NE(std::string::npos, error.find(c.error)) << "error: " << error;
    EXPECT_TRUE(content.identifier.empty());
    EXPECT_TRUE(content.assets.empty());
  }
}

TEST_F(LibraryFileTest, ErrorsNameTheAssetAndProperty) {
  EXPECT_FALSE(host::ParseLibraryFile(WithProperty(R"({"name": "p", "type": "boolean", "values": [0]})"),
                                      content_, error_));
  EXPECT_EQ("asset \"A\", property 0 \"p\": a value that is not true or false", error_);
}

TEST_F(LibraryFileTest, RefusedFileReleasesWhatWasAlreadyRead) {
  // The first asset is complete when the second one fails.
  const long before = assets::testing::LiveObjectCount();
  EXPECT_FALSE(host::ParseLibraryFile(
      WithAsset(R"({"id": "A", "schema": "S", "type": "t", "properties": [{"name": "p", "type": "text", "values": []}]},
                  {"id": "B", "schema": "S", "type": "t", "properties": [{"name": "q", "type": "wrong"}]})"),
      content_, error_));
  EXPECT_EQ(before, assets::testing::LiveObjectCount());
}

TEST_F(LibraryFileTest, UnknownMembersAreIgnored) {
  EXPECT_TRUE(host::ParseLibraryFile(
      R"({"identifier": "l", "comment": "later versions may add members", "assets": [
          {"id": "A", "schema": "S", "type": "t", "preview": "a.png",
           "properties": [{"name": "p", "type": "text", "values": ["v"], "help": "shown nowhere"}]}]})",
      content_, error_))
      << error_;
}

TEST_F(LibraryFileTest, EveryTruncationOfTheSystemLibraryIsRefusedWithoutLeaks) {
  const std::string text = testsupport::ReadFile(host::DefaultSystemLibraryDirectory() + host::kLibraryFileName);
  ASSERT_TRUE(host::ParseLibraryFile(text, content_, error_)) << error_;
  const std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
  const long before = assets::testing::LiveObjectCount();
  for (std::size_t length = 0; length < end; ++length) {
    host::LibraryContent content;
    std::string error;
    ASSERT_FALSE(host::ParseLibraryFile(text.substr(0, length), content, error)) << "length " << length;
  }
  EXPECT_EQ(before, assets::testing::LiveObjectCount());
}

TEST(LibraryOpenTest, FilesTooLargeOrNotThereAreRefusedBeforeReading) {
  testsupport::TempDir folder;
  folder.write("big/library.json", std::string(host::kMaximumLibraryFileSize + 1, ' '));
  folder.write("bytes/library.json", std::string("{\"identifier\": \"l\",") + '\0' + " \"assets\": []}");
  std::string error;
  EXPECT_EQ(nullptr, host::Library::Open(folder.file("big"), &error));
  EXPECT_EQ("the library file is too large", error);
  EXPECT_EQ(nullptr, host::Library::Open(folder.file("nothing"), &error));
  EXPECT_NE(std::string::npos, error.find("no library file at")) << error;
  EXPECT_EQ(nullptr, host::Library::Open(folder.file("bytes"), &error));
  EXPECT_NE(std::string::npos, error.find("not JSON")) << error;
}

}  // namespace
}  // namespace hostlibtest
