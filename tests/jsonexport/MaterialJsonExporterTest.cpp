/*
 * Checks the JSON text and the file records that MaterialJsonExporter yields for asset instances.
 * The tests build instances with InstanceBuilder, or script gmock fakes for states the host does
 * not offer, pass the root to Export or to the exporter itself, and compare the text with a golden
 * file, a literal or what cJSON parses from it. Ids are numbers written as text, handed out from
 * "0" in depth-first order with a material ahead of its connections, so the order of the connect
 * calls decides many expected values. Reference counts and release expectations check that the
 * export gives back what it took.
 */
#include "jsonexport/MaterialJsonExporter.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "support/MockAssetApi.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using assets::testing::DisconnectAll;
using assets::testing::ReferenceCount;
using testsupport::FillText;
using testsupport::TextIs;

// uri, full path, absolute flag
using Record = std::tuple<std::string, std::string, bool>;

// Flattens the file records to tuples, which compare field by field in a single EXPECT_EQ. The
// order of document.files is kept, so the tests also pin down the order in which files were
// recorded.
std::vector<Record> Records(const MaterialJsonExporter::Document& document) {
  std::vector<Record> records;
  for (const FileRecord& record : document.files) {
    records.emplace_back(record.uri, record.fullPath, record.isAbsolute);
  }
  return records;
}

TEST(MaterialJsonExporterTest, WritesEverySectionAndLeavesHiddenAndOddPropertiesOut) {
  AllSectionsMaterial fixture;
  // Taken after the fixture has made its connections and before the export, so the comparison at
  // the end sees only what the export itself took and did not return.
  long textureReferences = ReferenceCount(fixture.texture.get());

  MaterialJsonExporter::Document document = Export(fixture.material.get());

  EXPECT_EQ(document.text, Golden("all_sections.json"));
  // The same relative file named twice is one record; the URI without a file
  // flag is none.
  EXPECT_EQ(Records(document), (std::vector<Record>{{"C:\\tex\\bump.png", "C:\\tex\\bump.png", true},
                                                    {"maps/wood.png", "", false}}));
  // Every reference that the export took for the connection went back.
  EXPECT_EQ(ReferenceCount(fixture.texture.get()), textureReferences);
}

TEST(MaterialJsonExporterTest, OrdersTwelveMaterialsByTheirIdsAsText) {
  std::vector<InstancePtr> parts;
  InstanceBuilder root("GenericSchema", "materialappearance");
  root.assetId("root").reference("parts");
  // The root takes "0" and the parts take "1" to "11" in the order they are connected. Sorted as
  // text, "10" and "11" come between "1" and "2", which a numeric order would not give; twelve
  // materials are enough to reach two-digit ids.
  for (int part = 1; part <= 11; ++part) {
    parts.emplace_back(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("part" + std::to_string(part)).build());
    // The parts vector owns the instances, and connect is handed only the raw pointer, so each
    // part has to be stored before it is connected.
    root.connect(parts.back().get());
  }
  InstancePtr material(root.build());

  EXPECT_EQ(Export(material.get()).text, Golden("twelve_materials.json"));
}

TEST(MaterialJsonExporterTest, AMaterialThatCannotBeWrittenUsesUpItsId) {
  InstancePtr withoutDefinition(InstanceBuilder("UnifiedBitmapSchema", "texture")
                                    .withoutAssetDefinition()
                                    .uri("unifiedbitmap_Bitmap", {"lost.png"}, assets::kFlagFilePath)
                                    .build());
  // The second way to fail: this instance has an asset definition, but its library id names no
  // library that can be found. Both failing instances carry a file of their own, so that a record
  // left behind by a failed material would show.
  InstancePtr unknownLibrary(InstanceBuilder("UnifiedBitmapSchema", "texture")
                                 .libraryId("no-such-library")
                                 .uri("unifiedbitmap_Bitmap", {"lost-too.png"}, assets::kFlagFilePath)
                                 .build());
  InstancePtr good(InstanceBuilder("UnifiedBitmapSchema", "texture")
                       .assetId("good")
                       .uri("unifiedbitmap_Bitmap", {"good.png"}, assets::kFlagFilePath)
                       .build());
  // A null connection takes no number; the two failures take "1" and "2".
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                           .assetId("root")
                           .reference("parts")
                           .connect(nullptr)
                           .connect(withoutDefinition.get())
                           .connect(unknownLibrary.get())
                           .connect(good.get())
                           .build());

  MaterialJsonExporter::Document document = Export(material.get());

  EXPECT_EQ(document.text, Golden("failing_connection.json"));
  // Neither "lost.png" nor "lost-too.png" is listed: a material that is not written adds no file
  // record. The root has "0" and the failures use up "1" and "2", which leaves "3" for the good
  // one.
  EXPECT_EQ(Records(document), (std::vector<Record>{{"good.png", "", false}}));
}

// Enough materials that ids run to four digits: the members of "materials"
// come in ascending order of their ids as text, every id names the material
// that depth-first pre-order gave it, and every connection names its target.
TEST(MaterialJsonExporterTest, ALargeTreeKeepsItsIdsAndTheirOrder) {
  // Node i has the children 3i + 1 to 3i + 3 as far as they are below count. Node 499 is the last
  // parent and has only two, 1498 and 1499, because 1500 is out of range; hence the check against
  // count wherever children are listed.
  const int count = 1500;
  const int branching = 3;
  // Built from the leaves up; the root holds the rest.
  std::vector<InstancePtr> nodes(count);
  // Children have higher numbers than their parent, so counting down ensures that nodes[child] is
  // already built when its parent connects it. Counting up would connect null pointers.
  for (int i = count - 1; i >= 0; --i) {
    InstanceBuilder node("UnifiedBitmapSchema", "texture");
    node.assetId("node" + std::to_string(i)).reference("children");
    for (int child = branching * i + 1; child <= branching * i + branching && child < count; ++child) {
      node.connect(nodes[child].get());
    }
    nodes[i].reset(node.build());
  }
  // The id that depth-first pre-order gives each node.
  std::vector<int> expectedId(count);
  int next = 0;
  // An explicit stack repeats the numbering independently of the exporter. Following first
  // children, nodes 0, 1, 4, 13, 40, 121, 364 and 1093 get the ids 0 to 7; node 1093 is a leaf, so
  // its sibling 1094 gets 8.
  std::vector<int> stack{0};
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    expectedId[node] = next++;
    // Pushed from the last child to the first, so that the first child is popped next and its
    // whole subtree is numbered before its siblings. Pushing in ascending order would number the
    // last child first.
    for (int child = branching * node + branching; child > branching * node; --child) {
      if (child < count) stack.push_back(child);
    }
  }

  const std::string text = Export(nodes[0].get()).text;
  cJSON* root = cJSON_Parse(text.c_str());
  ASSERT_NE(root, nullptr);
  std::vector<std::string> names;
  const cJSON* materials = cJSON_GetObjectItemCaseSensitive(root, "materials");
  // Walks the member list through child and next, since the order of the members is under test and
  // a lookup by name would not reveal it.
  for (const cJSON* material = materials->child; material != nullptr; material = material->next) {
    names.emplace_back(material->string);
    const std::string tag = cJSON_GetObjectItemCaseSensitive(material, "tag")->valuestring;
    // The tag is "node" followed by the node's number, so skipping four characters turns
    // "node1093" into 1093. This ties a written material back to the instance it came from,
    // whatever id it was given.
    const int node = std::stoi(tag.substr(4));
    EXPECT_EQ(names.back(), std::to_string(expectedId[node])) << tag;
    const cJSON* children = cJSON_GetObjectItemCaseSensitive(
        cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(
                                             cJSON_GetObjectItemCaseSensitive(material, "properties"), "references"),
                                         "children"),
        "connections");
    std::vector<std::string> connected;
    // A leaf has no "connections" member, so the lookup gives null and the loop does not run. The
    // list stays empty, which is what the expected list of a leaf is too.
    for (const cJSON* id = children == nullptr ? nullptr : children->child; id != nullptr; id = id->next) {
      connected.emplace_back(id->valuestring);
    }
    std::vector<std::string> expected;
    for (int child = branching * node + 1; child <= branching * node + branching && child < count; ++child) {
      expected.push_back(std::to_string(expectedId[child]));
    }
    // Compares the order as well as the ids: connections must be written in the order in which the
    // children were connected. For node 0 the first entry is "1", the id of node 1.
    EXPECT_EQ(connected, expected) << tag;
  }
  cJSON_Delete(root);

  std::vector<std::string> sorted;
  // Sorting strings puts "1000" right after "100" and ahead of "101", and "2" after "1499".
  // Comparing the full lists also shows that all ids from 0 to 1499 are present and that none
  // occurs twice.
  for (int id = 0; id < count; ++id) sorted.push_back(std::to_string(id));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
}

// Finished materials are kept in blocks of fixed room: one larger than a
// block has one of its own, and the materials around it keep their text
// and their places.
TEST(MaterialJsonExporterTest, AMaterialLargerThanATextBlockKeepsItsPlace) {
  // 102400 characters in one value. The small materials before and after it are there to show that
  // storing the large one disturbs neither neighbour.
  const std::string longText(100 * 1024, 'x');
  InstancePtr before(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("before").build());
  InstancePtr large(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("large").text("long", {longText}).build());
  InstancePtr after(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("after").build());
  InstancePtr root(InstanceBuilder("GenericSchema", "materialappearance")
                       .assetId("root")
                       .reference("parts")
                       .connect(before.get())
                       .connect(large.get())
                       .connect(after.get())
                       .build());

  const std::string text = Export(root.get()).text;
  cJSON* document = cJSON_Parse(text.c_str());
  ASSERT_NE(document, nullptr);
  std::vector<std::pair<std::string, std::string>> materials;
  for (const cJSON* material = cJSON_GetObjectItemCaseSensitive(document, "materials")->child; material != nullptr;
       material = material->next) {
    // Names and tags are copied into std::string because the cJSON tree owns the originals and
    // frees them in cJSON_Delete, ahead of the comparison below.
    materials.emplace_back(material->string, cJSON_GetObjectItemCaseSensitive(material, "tag")->valuestring);
  }
  // The large material is found under "2": the root takes "0" and "before" takes "1". From there
  // the path goes through its properties and the strings section to the values of the property
  // "long".
  const cJSON* values = cJSON_GetObjectItemCaseSensitive(
      cJSON_GetObjectItemCaseSensitive(
          cJSON_GetObjectItemCaseSensitive(
              cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(
                                                   cJSON_GetObjectItemCaseSensitive(document, "materials"), "2"),
                                               "properties"),
              "strings"),
          "long"),
      "values");
  ASSERT_TRUE(cJSON_IsArray(values));
  EXPECT_EQ(std::string(values->child->valuestring), longText);
  cJSON_Delete(document);
  EXPECT_EQ(materials, (std::vector<std::pair<std::string, std::string>>{
                           {"0", "root"}, {"1", "before"}, {"2", "large"}, {"3", "after"}}));
}

// Text from the asset API keeps its length: a NUL inside a name or a value
// is written as an escape, and what follows it is not lost.
TEST(MaterialJsonExporterTest, KeepsTextAfterAnEmbeddedNul) {
  // Built by count and character, since a string made from the literal "\0" would stop at the NUL
  // and be empty. Joining std::string objects keeps the byte, so "tag", the NUL and "end" make
  // seven characters.
  const std::string nul(1, '\0');
  InstancePtr material(InstanceBuilder("UnifiedBitmapSchema", "texture")
                           .assetId("tag" + nul + "end")
                           .keyword("key" + nul + "word")
                           .text("name" + nul + "tail", {"before" + nul + "after"})
                           .uuid("ids", {nul})
                           .build());

  EXPECT_EQ(Export(material.get()).text, Golden("embedded_nul.json"));
}

// Value objects without their section's interface give empty "values";
// hidden properties, odd codes and a connection that the property does not
// report are not followed, so neither the texture nor the hidden file shows.
TEST(MaterialJsonExporterTest, WritesBarePropertiesAndFollowsOnlyReportedConnections) {
  InstancePtr texture(InstanceBuilder("UnifiedBitmapSchema", "texture")
                          .assetId("not-reached")
                          .uri("unifiedbitmap_Bitmap", {"not-reached.png"}, assets::kFlagFilePath)
                          .build());
  InstancePtr material(InstanceBuilder("UnifiedBitmapSchema", "texture")
                           .assetId("bare")
                           .untyped("bare_text", assets::kPropertyText)
                           .untyped("bare_uri", assets::kPropertyUri, assets::kFlagFilePath)
                           .uri("hidden_file", {"hidden.png"}, assets::kFlagFilePath | assets::kFlagHidden)
                           .untyped("bare_boolean", assets::kPropertyBoolean)
                           .untyped("bare_integer", assets::kPropertyInteger)
                           .untyped("bare_color", assets::kPropertyColor)
                           .texture("hidden_map", assets::kFlagHidden)
                           .connect(texture.get())
                           .texture("unflagged")
                           .connect(texture.get())
                           .untyped("bare_choice", assets::kPropertyChoiceList)
                           .untyped("bare_uuid", assets::kPropertyUuid)
                           .untyped("negative_code", -1)
                           .build());
  // Clears only the flag by which the property reports a connection; the texture connected through
  // the builder is left in place. The export therefore has something it could follow if it asked
  // for the connected instance without asking isConnected first.
  assets::IProperty* unflagged = material->findPropertyForEdit(PlatformString("unflagged"));
  ASSERT_NE(unflagged, nullptr);
  unflagged->setConnectedFlag(0);
  long textureReferences = ReferenceCount(texture.get());

  MaterialJsonExporter::Document document = Export(material.get());

  EXPECT_EQ(document.text, Golden("bare_properties.json"));
  // No file is recorded for three different reasons: "bare_uri" has the file flag but no value,
  // "hidden_file" is hidden, and the texture with its "not-reached.png" is never entered.
  EXPECT_TRUE(document.files.empty());
  EXPECT_EQ(ReferenceCount(texture.get()), textureReferences);
}

// The host refuses to connect an instance to itself, so a fake stands for
// one that does. Its second property reports connected without any
// connected instance: it gets no "connections".
class SelfConnectedMaterial : public ::testing::Test {
 protected:
  // Sets up the answers that writing one material needs: the library is found by the id that the
  // definition reports, and both definitions lead to the same schema. These are defaults, so a
  // test can add call counts without repeating the return values.
  SelfConnectedMaterial() {
    ON_CALL(manager_, findLibrary(TextIs("fake-library"))).WillByDefault(Return(&library_));
    ON_CALL(definition_, getLibraryId(_)).WillByDefault(FillText<0>("fake-library"));
    ON_CALL(definition_, getId(_)).WillByDefault(FillText<0>("A"));
    ON_CALL(definition_, getSchemaDefinition()).WillByDefault(Return(&schema_));
    ON_CALL(schema_, getSchemaName(_)).WillByDefault(FillText<0>("GenericSchema"));
    ON_CALL(schema_, getAssetType(_)).WillByDefault(FillText<0>("materialappearance"));
    ON_CALL(instance_, getAssetDefinition()).WillByDefault(Return(&definition_));
    ON_CALL(instance_, getDefinition()).WillByDefault(Return(&schema_));
    ON_CALL(instance_, createPropertyIterator(0)).WillByDefault(Return(&iterator_));
    // Exactly three checks and two reads, in this order, allow a single pass over the two
    // properties. If the instance were written a second time through its own connection, the extra
    // calls would fail the test.
    EXPECT_CALL(iterator_, isValid()).WillOnce(Return(true)).WillOnce(Return(true)).WillOnce(Return(false));
    EXPECT_CALL(iterator_, current()).WillOnce(Return(&self_)).WillOnce(Return(&unlinked_));
    Reference(self_, "self", 1);
    Reference(unlinked_, "unlinked", 0);
    // Closes the loop: the instance connected to "self" is the very instance being exported.
    ON_CALL(self_, getConnectedInstance(0)).WillByDefault(Return(&instance_));
  }

  // Makes a property answer as a reference that reports a connection and holds `count` connected
  // instances. With a count of 0 the two answers disagree, which is the state that "unlinked"
  // stands for.
  static void Reference(NiceMock<testsupport::MockProperty>& property, const char* name, unsigned int count) {
    ON_CALL(property, getName(_)).WillByDefault(FillText<0>(name));
    ON_CALL(property, getType()).WillByDefault(Return(assets::kPropertyReference));
    ON_CALL(property, isConnected()).WillByDefault(Return(true));
    ON_CALL(property, getConnectedInstanceCount()).WillByDefault(Return(count));
  }

  NiceMock<testsupport::MockAssetLibraryManager> manager_;
  NiceMock<testsupport::MockAssetLibrary> library_;
  NiceMock<testsupport::MockSchemaDefinition> schema_;
  NiceMock<testsupport::MockAssetDefinition> definition_;
  NiceMock<testsupport::MockPropertyIterator> iterator_;
  NiceMock<testsupport::MockProperty> self_;
  NiceMock<testsupport::MockProperty> unlinked_;
  NiceMock<testsupport::MockAssetInstance> instance_;
  // Declared last, so it is constructed after manager_, whose address it receives, and destroyed
  // before it. The override thus never refers to a manager that is already gone.
  assets::testing::ScopedManagerOverride override_{&manager_};
};

TEST_F(SelfConnectedMaterial, NamesTheInstanceItselfAndReleasesWhatItTook) {
  // Written once: one asset definition, one iterator; the reference that the
  // connection handed out goes back once.
  EXPECT_CALL(instance_, getAssetDefinition()).Times(1);
  // The expectations here name a call count and no action, so gmock falls back to the fixture's
  // ON_CALL defaults and the calls still return the objects set up there. A plain mock without
  // those defaults would answer null.
  EXPECT_CALL(definition_, release()).Times(1);
  EXPECT_CALL(instance_, createPropertyIterator(0)).Times(1);
  EXPECT_CALL(instance_, releasePropertyIterator(&iterator_)).Times(1);
  EXPECT_CALL(self_, getConnectedInstance(0)).Times(1);
  EXPECT_CALL(instance_, release()).Times(1);
  // A reported connection is not enough: the count of 0 has to be respected, and index 0 must not
  // be asked for.
  EXPECT_CALL(unlinked_, getConnectedInstance(_)).Times(0);

  EXPECT_EQ(Export(&instance_).text, Golden("self_connection.json"));
}

// An asset definition without schema definition, an instance without one
// and without property iterator: written all the same, with an empty
// "definition", no "transparent" and ten empty sections. The keyword count
// is asked before every index (here it shrinks while being read), each text
// is asked for without a locale, and one that cannot be read is listed empty.
TEST(MaterialJsonExporterTest, WritesAnAssetWithoutSchemaOrPropertiesFromWhatItAnswers) {
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockAssetLibrary> library;
  NiceMock<testsupport::MockAssetDefinition> definition;
  NiceMock<testsupport::MockAssetInstance> instance;
  assets::testing::ScopedManagerOverride override(&manager);
  ON_CALL(manager, findLibrary(TextIs("lib"))).WillByDefault(Return(&library));
  ON_CALL(definition, getLibraryId(_)).WillByDefault(FillText<0>("lib"));
  ON_CALL(definition, getId(_)).WillByDefault(FillText<0>("lone"));
  ON_CALL(instance, getAssetDefinition()).WillByDefault(Return(&definition));
  EXPECT_CALL(definition, getSchemaDefinition()).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(instance, getDefinition()).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(instance, createPropertyIterator(0)).WillOnce(Return(nullptr));
  EXPECT_CALL(instance, releasePropertyIterator(_)).Times(0);
  // Index 0 is read while the count is 3; the next answer is 1, so index 1 is already out of range
  // and the loop ends. A count read once at the start would go on to ask for indexes 1 and 2,
  // which the expectation on other indexes forbids.
  EXPECT_CALL(definition, getKeywordCount()).WillOnce(Return(3u)).WillOnce(Return(1u));
  EXPECT_CALL(definition, getKeyword(0u, _, TextIs(""))).WillOnce(FillText<1>("first"));
  EXPECT_CALL(definition, getKeyword(::testing::Ne(0u), _, _)).Times(0);
  EXPECT_CALL(definition, getCategoryCount()).WillOnce(Return(1u)).WillOnce(Return(1u));
  // The read fails, yet the category keeps its place in the array as an empty text. The second
  // count of 1 then ends the loop after index 0.
  EXPECT_CALL(definition, getCategory(0u, _, TextIs(""))).WillOnce(Return(false));
  EXPECT_CALL(definition, release()).Times(1);

  EXPECT_EQ(Export(&instance).text,
            "{\n"
            "\t\"version\":\t2,\n"
            "\t\"userassets\":\t[\"0\"],\n"
            "\t\"materials\":\t{\n"
            "\t\t\"0\":\t{\n"
            "\t\t\t\"tag\":\t\"lone\",\n"
            "\t\t\t\"definition\":\t\"\",\n"
            "\t\t\t\"keywords\":\t[\"first\"],\n"
            "\t\t\t\"categories\":\t[\"\"],\n"
            "\t\t\t\"properties\":\t{\n"
            "\t\t\t\t\"strings\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"uris\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"booleans\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"integers\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"scalars\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"colors\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"textures\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"choicelists\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"uuids\":\t{\n\t\t\t\t},\n"
            "\t\t\t\t\"references\":\t{\n\t\t\t\t}\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t}\n"
            "}");
}

// The walk meets the first instance again through the second one. It must then write the id
// already given and not enter the instance anew, or the export would not end.
TEST(MaterialJsonExporterTest, ATwoInstanceCycleClosesWithTheFirstId) {
  InstancePtr second(InstanceBuilder("GenericSchema", "materialappearance").assetId("B").reference("next").build());
  InstancePtr first(InstanceBuilder("GenericSchema", "materialappearance")
                        .assetId("A")
                        .reference("next")
                        .connect(second.get())
                        .build());
  // The builder can connect only instances that exist, so the link back from "B" to "A" is added
  // by hand once both are built, together with the flag that makes the property report it.
  assets::IProperty* back = second->findPropertyForEdit(PlatformString("next"));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->connectAsset(first.get()));
  back->setConnectedFlag(1);

  std::string text = Export(first.get()).text;
  // The export has to run while the cycle stands, and the links are taken apart before the two
  // owning pointers go out of scope.
  DisconnectAll(first.get());
  DisconnectAll(second.get());

  EXPECT_EQ(text, Golden("two_instance_cycle.json"));
}

// The expected names agree with taking the text ahead of the first "Schema", compared with case:
// "SkySchemaSchema" gives "Sky", and "SchemaOfThings" has nothing ahead of it. A name without that
// word gives an empty definition, and "HemisphericalSchema" is an exception with a name of its
// own.
TEST(MaterialJsonExporterTest, DerivesTheDefinitionFromTheSchemaName) {
  const struct {
    const char* schemaName;
    const char* definition;
  } cases[] = {
      {"GenericSchema", "Generic"},
      {"UnifiedBitmapSchema", "UnifiedBitmap"},
      {"MasonryCMUSchema", "MasonryCMU"},
      {"HemisphericalSchema", "Clouds"},
      {"SkySchemaSchema", "Sky"},
      {"Texture", ""},
      {"Schema", ""},
      {"SchemaOfThings", ""},
      {"genericschema", ""},
  };
  for (const auto& c : cases) {
    InstancePtr instance(InstanceBuilder(c.schemaName, "texture").assetId("x").build());
    std::string text = Export(instance.get()).text;
    cJSON* root = cJSON_Parse(text.c_str());
    ASSERT_NE(root, nullptr) << text;
    const cJSON* material = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root, "materials"), "0");
    const cJSON* definition = cJSON_GetObjectItemCaseSensitive(material, "definition");
    ASSERT_TRUE(cJSON_IsString(definition)) << text;
    EXPECT_STREQ(definition->valuestring, c.definition) << c.schemaName;
    cJSON_Delete(root);
  }
}

// The failure shows twice: the returned id is empty, and "userassets" still receives an entry for
// the call. "materials" stays empty, so that entry names no material.
TEST(MaterialJsonExporterTest, ARootThatCannotBeWrittenLeavesAnEmptyUserAsset) {
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance").withoutAssetDefinition().build());
  MaterialJsonExporter exporter;
  EXPECT_TRUE(exporter.AddUserAsset(material.get()).isEmpty());
  EXPECT_EQ(exporter.BuildDocument().text,
            "{\n\t\"version\":\t2,\n\t\"userassets\":\t[\"\"],\n\t\"materials\":\t{\n\t}\n}");
}

// Differs from a failed root, which leaves one empty entry: here the array has none. An empty
// array closes on the same line, while an empty object closes on a line of its own.
TEST(MaterialJsonExporterTest, AContextWithoutUserAssetsPrintsEmptyContainers) {
  EXPECT_EQ(MaterialJsonExporter().BuildDocument().text,
            "{\n\t\"version\":\t2,\n\t\"userassets\":\t[],\n\t\"materials\":\t{\n\t}\n}");
}

// Unlike an instance that fails to be written, null uses up no number, so the next material still
// gets "0". WriteAsset and AddUserAsset share the ids of one exporter, which is why the second
// call finds the material already known.
TEST(MaterialJsonExporterTest, ANullInstanceTakesNoId) {
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance").assetId("A").build());
  MaterialJsonExporter exporter;
  EXPECT_TRUE(exporter.WriteAsset(nullptr).isEmpty());
  EXPECT_EQ(exporter.WriteAsset(material.get()).string(), "0");
  // Met again: the same id, nothing written twice.
  EXPECT_EQ(exporter.AddUserAsset(material.get()).string(), "0");
}

}  // namespace
}  // namespace Norva
