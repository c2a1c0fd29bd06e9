// Fixtures shared by the export tests: golden documents, owned instances and
// a one-call export of an instance graph.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "assetapi/AssetPtr.h"
#include "corvane/platform/assets/Testing.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/FileReference.h"
#include "support/TempDir.h"

namespace Norva {
namespace exporttest {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using PlatformString = corvane::platform::core::string::UTF8String;

// The expected document of that name in the test data folder.
inline std::string Golden(const std::string& name) {
  // The macro is wrapped in std::string first because two string literals cannot be joined with +.
  // The name is a file name with its extension, such as all_sections.json.
  std::string text = testsupport::ReadFile(std::string(NORVA_TEST_DATA_DIR) + "/jsonexport/" + name);
  // A non-fatal check: the caller still gets the empty text, so its own comparison fails as well,
  // and the log names the document that could not be read.
  EXPECT_FALSE(text.empty()) << "missing golden document " << name;
  return text;
}

// full path, uri, absolute flag
using Reference = std::tuple<std::string, std::string, bool>;

// Copies the files into tuples, which gtest can compare and print, and keeps their order. The full
// path comes first here, while the Record tuples of the test files begin with the uri.
inline std::vector<Reference> References(const std::vector<FileReference>& files) {
  std::vector<Reference> references;
  for (const FileReference& file : files) references.emplace_back(file.fullPath.Value(), file.uri.Value(), file.isAbsolute);
  return references;
}

// The document of instance and everything connected to it.
inline MaterialJsonExporter::Document Export(const assets::IAssetInstance* instance) {
  // A fresh exporter for each call, so ids start again at "0". The asset has to be added before
  // BuildDocument, which prints what was written up to then.
  MaterialJsonExporter exporter;
  exporter.AddUserAsset(instance);
  return exporter.BuildDocument();
}

// A material with a property of every section, hidden and odd properties,
// escapes and one connected texture: the document all_sections.json.
struct AllSectionsMaterial {
  // The texture is built first because the material is connected to it through its raw pointer.
  AllSectionsMaterial() {
    // Names maps/wood.png, which generic_bitmap of the material names too, so that the two
    // mentions have to end up as one file record.
    texture.reset(InstanceBuilder("UnifiedBitmapSchema", "texture")
                      .uri("unifiedbitmap_Bitmap", {"maps/wood.png"}, assets::kFlagFilePath)
                      .scalar("texture_RealWorldScaleX", {10.0}, assets::kUnitCodeInch)
                      .build());
    // A connect call belongs to the property added just before it: generic_diffuse_map gets the
    // texture, generic_bump_map stays unconnected and ref gets a null connection. Changing
    // anything in this chain changes all_sections.json, which the locale tests compare with as
    // well.
    material.reset(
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
  }

  // Declared before material, so it is destroyed after it and outlives the instance that is
  // connected to it.
  InstancePtr texture;
  InstancePtr material;
};

}  // namespace exporttest
}  // namespace Norva
