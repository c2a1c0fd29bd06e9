#include "jsonexport/MaterialJsonExporter.h"

#include <string>
#include <tuple>
#include <vector>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using assets::testing::DisconnectAll;
using assets::testing::ReferenceCount;

// uri, full path, absolute flag
using Record = std::tuple<std::string, std::string, bool>;

std::vector<Record> Records(const MaterialJsonExporter::Document& document) {
  std::vector<Record> records;
  for (const FileRecord& record : document.files) {
    records.emplace_back(record.uri.string(), record.fullPath.string(), record.isAbsolute);
  }
  return records;
}

TEST(MaterialJsonExporterTest, WritesEverySectionAndLeavesHiddenAndOddPropertiesOut) {
  InstancePtr texture(InstanceBuilder("UnifiedBitmapSchema", "texture")
                          .uri("unifiedbitmap_Bitmap", {"maps/wood.png"}, assets::kFlagFilePath)
                          .scalar("texture_RealWorldScaleX", {10.0}, assets::kUnitCodeInch)
                          .build());
  InstancePtr material(
      InstanceBuilder("GenericSchema", "materialappearance")
          .assetId("MyMaterial")
          .keyword("wood")
          .keyword("")
          .keyword("tab\there")
          .category("Floors")
          .category("Wood/Light")
          .text("description", {"A", "", "B"})
          .text("hidden_note", {"secret"}, assets::kFlagHidden)
          .text("escapes", {"tab\t \"q\" back\\ \x01 nl\n \xC3\xA9/"})
          .furtherText("notes", {"x"})
          .uri("generic_bitmap", {"", "maps/wood.png", "maps/other.png"}, assets::kFlagFilePath)
          .uri("link", {"http://example.com/page"})
          .uri("alt_file", {"C:\\tex\\bump.png"}, assets::kFlagFilePathAlternate)
          .uri("empty_uri", {"", ""}, assets::kFlagFilePath)
          .boolean("generic_is_metal", {true, false})
          .integer("count", {1234567, -5})
          .scalar("generic_transparency", {0.25})
          .scalar("length", {1.5, 2.0}, assets::kUnitCodeFoot)
          .scalar("odd_unit", {1000000.0}, 0x2002)
          .scalar("hidden_scalar", {3.0}, assets::kUnitCodeNone, assets::kFlagHidden)
          .untyped("no_value", assets::kPropertyScalar)
          .color("generic_diffuse", {{1.0, 0.5, 0.0, 1.0}, {0.2, 0.4, 0.6, 1.0}})
          .texture("generic_bump_map")
          .texture("generic_diffuse_map")
          .connect(texture.get())
          .choiceList("generic_mode", {"a", "b", "c"}, {2, 0})
          .uuid("ids", {"u1", "", "u3"})
          .reference("ref")
          .connect(nullptr)
          .untyped("code_zero", 0)
          .untyped("code_one", 1)
          .untyped("code_thirteen", 13)
          .build());
  long textureReferences = ReferenceCount(texture.get());

  MaterialJsonExporter::Document document = Export(material.get());

  EXPECT_EQ(document.text, Golden("all_sections.json"));
  // The same relative file named twice is one record; the URI without a file
  // flag is none.
  EXPECT_EQ(Records(document), (std::vector<Record>{{"C:\\tex\\bump.png", "C:\\tex\\bump.png", true},
                                                    {"maps/wood.png", "", false}}));
  // Every reference that the export took for the connection went back.
  EXPECT_EQ(ReferenceCount(texture.get()), textureReferences);
}

TEST(MaterialJsonExporterTest, OrdersTwelveMaterialsByTheirIdsAsText) {
  std::vector<InstancePtr> parts;
  InstanceBuilder root("GenericSchema", "materialappearance");
  root.assetId("root").reference("parts");
  for (int part = 1; part <= 11; ++part) {
    parts.emplace_back(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("part" + std::to_string(part)).build());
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
  EXPECT_EQ(Records(document), (std::vector<Record>{{"good.png", "", false}}));
}

TEST(MaterialJsonExporterTest, ASelfConnectionNamesTheInstanceItself) {
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance").assetId("A").reference("self").build());
  assets::IProperty* self = material->findPropertyForEdit(PlatformString("self"));
  ASSERT_NE(self, nullptr);
  ASSERT_TRUE(self->connectAsset(material.get()));
  self->setConnectedFlag(1);

  std::string text = Export(material.get()).text;
  DisconnectAll(material.get());

  EXPECT_EQ(text, Golden("self_connection.json"));
}

TEST(MaterialJsonExporterTest, ATwoInstanceCycleClosesWithTheFirstId) {
  InstancePtr second(InstanceBuilder("GenericSchema", "materialappearance").assetId("B").reference("next").build());
  InstancePtr first(InstanceBuilder("GenericSchema", "materialappearance")
                        .assetId("A")
                        .reference("next")
                        .connect(second.get())
                        .build());
  assets::IProperty* back = second->findPropertyForEdit(PlatformString("next"));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->connectAsset(first.get()));
  back->setConnectedFlag(1);

  std::string text = Export(first.get()).text;
  DisconnectAll(first.get());
  DisconnectAll(second.get());

  EXPECT_EQ(text, Golden("two_instance_cycle.json"));
}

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

TEST(MaterialJsonExporterTest, ARootThatCannotBeWrittenLeavesAnEmptyUserAsset) {
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance").withoutAssetDefinition().build());
  MaterialJsonExporter exporter;
  EXPECT_TRUE(exporter.AddUserAsset(material.get()).isEmpty());
  EXPECT_EQ(exporter.BuildDocument().text,
            "{\n\t\"version\":\t2,\n\t\"userassets\":\t[\"\"],\n\t\"materials\":\t{\n\t}\n}");
}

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
