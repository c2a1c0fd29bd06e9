// The exported glTF entries over real libraries: the sample library in each
// form, every system-library material alone, textures that cannot be
// carried, export -> import -> export, and glTF files that try to reach
// outside their folder.
#include <regex>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "GltfTestSupport.h"
#include "norva/VelmarUtil.h"
#include "support/TempDir.h"

namespace gltftest {
namespace {

using testsupport::TempDir;

// The sample library holds three materials that export without loss, the features library joins it
// in the round trip, and the bad-textures library holds one good material followed by three whose
// images cannot be carried.
const std::string kSamples = std::string(NORVA_SOURCE_DIR) + "/samples/library";
const std::string kFeatures = std::string(NORVA_TEST_DATA_DIR) + "/gltf/features";
const std::string kBadTextures = std::string(NORVA_TEST_DATA_DIR) + "/gltf/bad-textures";

// One way to write the same export; what names it in failure traces.
struct Form {
  const char* what;
  bool binary;
  bool embed;
};
// The binary form leaves embed off and still expects no files beside the document, so binary alone
// is enough to keep the images inside. Tests pick kForms[0] when they need the text form with
// separate files.
const Form kForms[] = {{"files beside", false, false}, {"embedded", false, true}, {"binary", true, false}};

// Opens the folder as a library and exports all its materials. Library and instances live only
// until the return, so the result has to stand on its own. The open check is an EXPECT because a
// fatal assertion cannot be used in a function that returns a value.
Norva::GltfExportResult Export(const std::string& folder, const Form& form) {
  Norva::VelmarAssetLibrary library(Norva::UTF16String(Norva::UTF8String(folder.c_str())));
  EXPECT_TRUE(library.IsOpen()) << folder;
  const std::vector<Instance> materials = MaterialsOf(library);
  Norva::GltfExportOptions options;
  options.binary = form.binary;
  options.embedImages = form.embed;
  return Norva::GltfExport::ExportMaterials(Borrowed(materials), options);
}

// The import's library written into folder/name, as the tool writes it.
std::string WriteLibrary(const TempDir& temp, const std::string& name, const Norva::GltfImportResult& imported) {
  temp.write(name + "/library.json", imported.library);
  // The image names already carry their "maps/" folder, relative to library.json, so they are
  // written below the same root. The returned path is the folder, which is what Export opens.
  for (const Norva::GltfImageFile& image : imported.images) temp.write(name + "/" + image.name, image.bytes);
  return temp.file(name);
}

TEST(GltfExport, SampleLibraryInEachForm) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    const Norva::GltfExportResult result = Export(kSamples, form);
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(result.dropped.empty());
    // The condition reads as (binary or embed) ? 0 : 2, so only the form with files beside hands
    // back the two images separately.
    EXPECT_EQ(form.binary || form.embed ? 0u : 2u, result.images.size());
    const tinygltf::Model model = Parse(result, form.binary);
    ASSERT_EQ(3u, model.materials.size());
    ASSERT_EQ(3u, model.nodes.size());
    const char* const kIds[] = {"brick", "frosted-glass", "brushed-steel"};
    const char* const kNames[] = {"Red brick", "Frosted glass", "Brushed steel"};
    // Materials and nodes must follow the order of the library. The glTF name carries the asset
    // id, while the display name travels in extras.
    for (std::size_t index = 0; index < 3; ++index) {
      EXPECT_EQ(kIds[index], model.materials[index].name);
      EXPECT_EQ(kIds[index], model.nodes[index].name);
      EXPECT_EQ(kIds[index], model.materials[index].extras.Get("assetId").Get<std::string>());
      EXPECT_EQ(kNames[index], model.materials[index].extras.Get("name").Get<std::string>());
    }
    // tinygltf uses -1 for a texture slot that is not set, so this asks that the brick kept both
    // its colour and its normal map.
    EXPECT_NE(-1, model.materials[0].pbrMetallicRoughness.baseColorTexture.index);
    EXPECT_NE(-1, model.materials[0].normalTexture.index);
    EXPECT_DOUBLE_EQ(1.0, model.materials[2].pbrMetallicRoughness.metallicFactor);
    EXPECT_DOUBLE_EQ(0.5, model.materials[2].pbrMetallicRoughness.roughnessFactor);
  }
}

// Exports one material per document with default options, so a schema that fails is named by the
// trace instead of being lost among the others.
TEST(GltfExport, EverySystemMaterialAlone) {
  for (const char* id : {"Generic", "Ceramic", "Concrete", "Glazing", "Hardwood", "MasonryCMU", "Metal", "MetallicPaint",
                         "Mirror", "PlasticVinyl", "SolidGlass", "Stone", "WallPaint", "Water", "DecalAppearance",
                         "Decal"}) {
    SCOPED_TRACE(id);
    Instance material(Norva::VelmarUtil::GetAssetInstance(corvane::platform::core::string::UTF8String(id)));
    ASSERT_TRUE(material);
    // The export gets a plain pointer; the Instance above keeps ownership and must outlive the
    // call. Default options give the text form, hence the false passed to Parse.
    const Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials({material.get()}, Norva::GltfExportOptions());
    ASSERT_TRUE(result.succeeded) << result.error;
    const tinygltf::Model model = Parse(result, false);
    ASSERT_EQ(1u, model.materials.size());
    EXPECT_EQ(id, model.materials[0].name);
  }
}

// The stem names files beside the document and URIs in it: it never
// leaves the folder and needs no escaping.
TEST(GltfExport, ImageStemIsAPlainName) {
  // Does by hand what the Export helper does, since the helper has no way to pass a stem.
  Norva::VelmarAssetLibrary library(Norva::UTF16String(Norva::UTF8String(kSamples.c_str())));
  const std::vector<Instance> materials = MaterialsOf(library);
  Norva::GltfExportOptions options;
  // The dots, the slashes, the space and the backslash each become one underscore: "../" gives
  // "___", "my maps" gives "my_maps", and the slash and backslash before x give "__". The image
  // number and the extension follow.
  options.imageStem = "../my maps/\\x";
  const Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials(Borrowed(materials), options);
  ASSERT_TRUE(result.succeeded) << result.error;
  ASSERT_EQ(2u, result.images.size());
  EXPECT_EQ("___my_maps__x-0.png", result.images[0].name);
  EXPECT_EQ("___my_maps__x-1.png", result.images[1].name);
}

// An empty list and a list holding only a null are both refused with a result, not a crash, and
// the document stays empty.
TEST(GltfExport, NothingToExportIsAnError) {
  const Norva::GltfExportResult none = Norva::GltfExport::ExportMaterials({}, Norva::GltfExportOptions());
  EXPECT_FALSE(none.succeeded);
  EXPECT_FALSE(none.error.empty());
  const Norva::GltfExportResult null = Norva::GltfExport::ExportMaterials({nullptr}, Norva::GltfExportOptions());
  EXPECT_FALSE(null.succeeded);
  EXPECT_TRUE(null.document.empty());
}

// A texture that cannot be carried is left out of a document that stays
// whole, and the result says why.
TEST(GltfExport, TexturesThatCannotBeCarriedAreLeftOutWithTheReason) {
  const Norva::GltfExportResult result = Export(kBadTextures, kForms[0]);
  ASSERT_TRUE(result.succeeded) << result.error;
  // The rows stand in the order in which the textures are reported. The message is a fragment to
  // search for, not the whole text.
  struct Expected {
    const char* asset;
    const char* property;
    const char* message;
  } const kExpected[] = {
      {"missing", "diffuse texture", "maps/missing.png"},
      {"not-an-image", "diffuse texture", "not a PNG or JPEG"},
      {"huge", "bump map", "claims 30000 x 30000"},
  };
  // Fatal on purpose: the loop below uses one index for both arrays, and a longer dropped list
  // would run past kExpected.
  ASSERT_EQ(std::size(kExpected), result.dropped.size());
  for (std::size_t index = 0; index < result.dropped.size(); ++index) {
    EXPECT_EQ(kExpected[index].asset, result.dropped[index].assetId);
    EXPECT_EQ(kExpected[index].property, result.dropped[index].property);
    EXPECT_NE(std::string::npos, result.dropped[index].message.find(kExpected[index].message)) << result.dropped[index].message;
  }
  const tinygltf::Model model = Parse(result, false);
  // All four materials are exported, the three with bad images included. They stand at 1 to 3,
  // after the good one at 0.
  ASSERT_EQ(4u, model.materials.size());
  EXPECT_EQ(1u, model.images.size());  // the good one alone
  for (std::size_t index = 1; index < 4; ++index) {
    // Both slots are checked for each material, so a bad texture may not turn up in the other slot
    // either.
    EXPECT_EQ(-1, model.materials[index].pbrMetallicRoughness.baseColorTexture.index);
    EXPECT_EQ(-1, model.materials[index].normalTexture.index);
  }
}

// Texts go into the document escaped where JSON needs it and otherwise as
// they are; a text that is not UTF-8 cannot be carried, and the export
// says which one it was.
TEST(GltfExport, TextsAreEscapedAndTextThatIsNotUtf8IsRefused) {
  const auto library = [](const std::string& keyword) {
    return R"({"format": 1, "identifier": "texts", "assets": [{"id": "m", "schema": "GenericSchema",
        "type": "materialappearance", "keywords": [")" + keyword + R"("],
        "properties": [{"name": "UIName", "type": "text", "values": ["tab\t \"quoted\" back\\slash \u0001 \u00e9t\u00e9"]}]}]})";
  };
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.what);
    TempDir temp;
    temp.write("good/library.json", library("caf\u00e9"));
    const Norva::GltfExportResult good = Export(temp.file("good"), form);
    ASSERT_TRUE(good.succeeded) << good.error;
    const tinygltf::Model model = Parse(good, form.binary);
    ASSERT_EQ(1u, model.materials.size());
    // The decoded text must come back exactly: tab, quotes, backslash and control character as
    // single characters, and each accented e as the two UTF-8 bytes c3 a9.
    EXPECT_EQ("tab\t \"quoted\" back\\slash \x01 \xc3\xa9t\xc3\xa9", model.materials[0].extras.Get("name").Get<std::string>());
    EXPECT_EQ("caf\xc3\xa9", model.materials[0].extras.Get("keywords").Get(0).Get<std::string>());

    // The byte ff occurs nowhere in UTF-8. Export still expects the library to open, so the
    // refusal has to come from writing the document.
    temp.write("bad/library.json", library("caf\xff"));
    const Norva::GltfExportResult bad = Export(temp.file("bad"), form);
    EXPECT_FALSE(bad.succeeded);
    EXPECT_TRUE(bad.document.empty());
    // The message shows the bad byte as a backslash, an x and ff, so the error itself stays
    // readable text.
    EXPECT_EQ("the glTF document cannot be written: the text \"caf\\xff\" is not UTF-8", bad.error);
  }
}

// Export, import, export: the same glTF materials and the same images.
TEST(GltfExport, ExportImportExportKeepsTheMaterials) {
  for (const std::string& folder : {kSamples, kFeatures}) {
    for (const Form& form : kForms) {
      SCOPED_TRACE(folder + ", " + form.what);
      TempDir temp;
      const Norva::GltfExportResult first = Export(folder, form);
      ASSERT_TRUE(first.succeeded) << first.error;
      // Only the form with files beside has images to write here, and they must be in place before
      // the import looks for them under this folder.
      for (const Norva::GltfImageFile& image : first.images) temp.write("gltf/" + image.name, image.bytes);
      const Norva::GltfImportResult imported =
          Norva::GltfImport::ImportMaterials(first.document, temp.file("gltf"), "round-trip");
      ASSERT_TRUE(imported.succeeded) << imported.error;
      EXPECT_TRUE(imported.dropped.empty());
      // The imported library goes through disk and is opened like any other, so the second export
      // also tests that the written file can be read.
      const Norva::GltfExportResult second = Export(WriteLibrary(temp, "library", imported), form);
      ASSERT_TRUE(second.succeeded) << second.error;
      // Each model is passed with its own result, since in the form with files beside the image
      // bytes are in the result and not in the document.
      ExpectSameMaterials(Parse(first, form.binary), first, Parse(second, form.binary), second);
    }
  }
}

TEST(GltfImport, HostileDocumentsAreRefusedOrKeptInside) {
  TempDir temp;
  // This file and secret.bin really exist one level above the gltf folder, so a refusal cannot be
  // put down to a missing file. The 64 bytes match the byteLength that the buffer case claims.
  temp.write("secret.png", testsupport::ReadFile(kSamples + "/maps/brick-color.png"));
  temp.write("secret.bin", std::string(64, 'x'));
  temp.write("gltf/inside.png", testsupport::ReadFile(kSamples + "/maps/brick-color.png"));
  const std::string secretPath = temp.file("secret.png");
  // Makes a small document with one material whose base colour uses the given image. The id goes
  // into extras, where an export of ours keeps the asset id.
  auto withImage = [](const std::string& path, const std::string& id) {
    // Windows paths hold backslashes, which a JSON string escapes.
    std::string uri;
    // Doubles each backslash and copies the other characters, so a path a\b is written as a\\b in
    // the JSON text.
    for (char c : path) uri += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return R"({"asset": {"version": "2.0"}, "images": [{"uri": ")" + uri +
           R"("}], "textures": [{"source": 0}], "materials": [{"name": "m", "extras": {"assetId": ")" + id +
           R"("}, "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}]})";
  };
  // A bad image costs only that image, while a document that cannot be read fails as a whole. The
  // cut GLB passes its length of 8, because a plain C string would end at its first zero byte.
  struct Case {
    const char* what;
    std::string document;
    bool succeeded;
    const char* message;  // of the error, or of the one dropped image
    std::size_t images;
  } const kCases[] = {
      {"not JSON", "{", false, "not a glTF document", 0},
      {"a GLB cut short", std::string("glTF\x02\x00\x00\x00", 8), false, "not a glTF document", 0},
      {"no material", R"({"asset": {"version": "2.0"}})", false, "holds no material", 0},
      {"an image above the folder", withImage("../secret.png", "m"), true, "not a file below", 0},
      {"an absolute image path", withImage(secretPath, "m"), true, "not a file below", 0},
      {"a drive or scheme", withImage("c:secret.png", "m"), true, "not a file below", 0},
      {"an image inside", withImage("inside.png", "../../evil"), true, "", 1},
      {"a buffer above the folder",
       R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../secret.bin", "byteLength": 64}], "materials": [{}]})",
       false, "not a glTF document", 0},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    const Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(test.document, temp.file("gltf"), "hostile");
    EXPECT_EQ(test.succeeded, result.succeeded) << result.error;
    if (!test.succeeded) {
      EXPECT_NE(std::string::npos, result.error.find(test.message)) << result.error;
      // A refused document must not leave a partial library behind, and there is nothing further
      // to check for it.
      EXPECT_TRUE(result.library.empty());
      continue;
    }
    ASSERT_EQ(test.images, result.images.size());
    for (const Norva::GltfImageFile& image : result.images) {
      // The pattern must match the whole name, which allows only a number and one of two
      // extensions. The asset id "../../evil" of the inside case must therefore leave no trace in
      // the file name.
      EXPECT_TRUE(std::regex_match(image.name, std::regex("maps/image-[0-9]+\\.(png|jpg)"))) << image.name;
    }
    if (test.images == 0) {
      // With the image left out the import still succeeds, and its single note must give the
      // reason.
      ASSERT_EQ(1u, result.dropped.size());
      EXPECT_NE(std::string::npos, result.dropped[0].message.find(test.message)) << result.dropped[0].message;
    }
    // What it makes is a library that opens.
    TempDir library;
    // Writes the result out as a user would and opens it, so odd ids or missing images may not
    // yield a library that its own reader rejects.
    library.write("library.json", result.library);
    for (const Norva::GltfImageFile& image : result.images) library.write(image.name, image.bytes);
    Norva::VelmarAssetLibrary opened(Norva::UTF16String(Norva::UTF8String(testsupport::Utf8FromPath(library.path()).c_str())));
    EXPECT_TRUE(opened.IsOpen()) << opened.Error().message.Value() << "\n" << result.library;
  }
}

// The library file is the import's own text form: a whole document, byte
// for byte. A glTF of ours comes back in its schema, with what extras kept;
// another becomes a Generic material.
TEST(GltfImport, WritesTheLibraryFileByteForByte) {
  const std::string folder = std::string(NORVA_TEST_DATA_DIR) + "/gltf/import";
  // The same folder supplies the document and is the place where its image paths are looked up.
  const Norva::GltfImportResult result =
      Norva::GltfImport::ImportMaterials(testsupport::ReadFile(folder + "/materials.gltf"), folder, "materials");
  ASSERT_TRUE(result.succeeded) << result.error;
  // Spacing, key order and number format all count here, so a change to how the library is written
  // needs a new expected file.
  EXPECT_EQ(testsupport::ReadFile(folder + "/expected-library.json"), result.library);
}

// A glTF of many materials makes a library file larger than the 16 MiB
// that library files were once held to, and the library opens whole.
TEST(GltfImport, ALibraryOfFiftyThousandMaterialsOpens) {
  constexpr std::size_t kMaterials = 50000;
  std::string document = R"({"asset": {"version": "2.0"}, "materials": [)";
  for (std::size_t i = 0; i < kMaterials; ++i) {
    // A comma goes before each entry but the first. The names differ by their number, so no two
    // materials share one.
    document += (i == 0 ? "" : ",") + std::string(R"({"name": "material-)") + std::to_string(i) +
                R"(", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.6, 0.4, 1], "roughnessFactor": 0.5}})";
  }
  document += "]}";
  // The folder can be empty because the document names no images.
  const Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(document, "", "many");
  ASSERT_TRUE(result.succeeded) << result.error;
  // 16 shifted left by 20 is 16777216 bytes. At some 34 MB for 50000 materials each takes roughly
  // 680 bytes, so a much terser library format would need more materials to stay above the mark.
  EXPECT_GT(result.library.size(), std::size_t{16} << 20);  // some 34 MB

  TempDir library;
  library.write("library.json", result.library);
  Norva::VelmarAssetLibrary opened(Norva::UTF16String(Norva::UTF8String(testsupport::Utf8FromPath(library.path()).c_str())));
  ASSERT_TRUE(opened.IsOpen()) << opened.Error().message.Value();
  Norva::IdSet ids;
  ASSERT_TRUE(opened.AssetIds(ids));
  // Opening is not enough; the count shows that no material was lost on the way.
  EXPECT_EQ(kMaterials, static_cast<std::size_t>(ids.Size()));
}

// What glTF has and the asset schemas lack is told, not dropped silently.
TEST(GltfImport, WhatAssetsLackIsNoted) {
  // Uses three things at once that have no place in the assets. The file a.png is never supplied,
  // but only unsupported slots refer to it.
  const std::string document = R"({"asset": {"version": "2.0"}, "images": [{"uri": "a.png"}], "textures": [{"source": 0}],
      "materials": [{"name": "m", "alphaMode": "BLEND", "occlusionTexture": {"index": 0},
                     "pbrMetallicRoughness": {"metallicRoughnessTexture": {"index": 0}}}]})";
  const Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(document, "", "lacking");
  ASSERT_TRUE(result.succeeded) << result.error;
  std::vector<std::string> properties;
  for (const Norva::GltfNote& note : result.dropped) properties.push_back(note.property);
  // Compares the whole list, so an extra note about the unread a.png would fail as well. The notes
  // come in the importer's order, not in that of the document, where alphaMode stands first.
  EXPECT_EQ((std::vector<std::string>{"metallicRoughnessTexture", "occlusionTexture", "alphaMode"}), properties);
}

// Without a folder, nothing is read from the file system at all.
TEST(GltfImport, NoFolderReadsNoFile) {
  // Here the image feeds the base colour, a slot that assets do have, so the import wants the
  // file. It must still succeed, with no image and one note.
  const std::string document = R"({"asset": {"version": "2.0"}, "images": [{"uri": "a.png"}], "textures": [{"source": 0}],
      "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}]})";
  const Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(document, "", "lonely");
  ASSERT_TRUE(result.succeeded) << result.error;
  EXPECT_TRUE(result.images.empty());
  EXPECT_EQ(1u, result.dropped.size());
}

}  // namespace
}  // namespace gltftest
