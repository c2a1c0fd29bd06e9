// The preview verb in process, with a page template of the test's own (the
// real one needs Node.js to build; the browser test runs that one): what
// goes into the page's data block, that no library text can end the script
// element it sits in, and what the verb refuses.
#include <sstream>
#include <string>
#include <vector>

#include <cjson/cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Failure.h"
#include "Tool.h"
#include "Verbs.h"
#include "support/TempDir.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using testsupport::EntryNames;
using testsupport::ReadFile;
using testsupport::TempDir;

const std::string kSamples = std::string(NORVA_SOURCE_DIR) + "/samples/library";
// The template is these two halves with the marker between them. DataOf cuts them off again by
// length, so the fixture and DataOf must go on using the same strings.
const std::string kBefore = "<html><script type=\"application/json\">";
const std::string kAfter = "</script></html>\n";

// err holds the text of the Failure that was thrown. What the verb writes to its error stream is
// not kept, so err is empty after a run that succeeded.
struct PreviewRun {
  bool failed = false;
  std::string out;
  std::string err;
};

// Calls the verb itself instead of the command line, so that a test can name its own page
// template. The empty path is the place where the blob test below passes a library. An exception
// other than Failure passes through and fails the test.
PreviewRun Preview(const std::string& library, const std::string& folder, const std::string& page, bool force = false,
            const std::vector<std::string>& ids = {}) {
  std::ostringstream out, err;
  const velmar::Context context{out, err, false};
  PreviewRun run;
  try {
    velmar::Preview(context, velmar::PathFromUtf8(library), ids, velmar::fs::path(), velmar::PathFromUtf8(folder),
                    force, velmar::PathFromUtf8(page));
  } catch (const velmar::Failure& failure) {
    run.failed = true;
    run.err = failure.what();
  }
  // Read after the catch, so that a refused run also shows whether it had printed something.
  run.out = out.str();
  return run;
}

// Items found inside a tree belong to it: the plain cJSON pointers in the tests hold as long as
// the Json they came from, and must not be deleted themselves.
struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// The data block between the template's two halves.
std::string DataOf(const std::string& page) {
  EXPECT_EQ(0u, page.find(kBefore));
  EXPECT_EQ(page.size() - kAfter.size(), page.rfind(kAfter));
  // The expectations above do not stop the function, and on a short page the unsigned subtraction
  // below would wrap. The halves are 38 and 17 characters long, so a page of 100 yields the 45
  // that start at position 38.
  if (page.size() < kBefore.size() + kAfter.size()) return std::string();
  return page.substr(kBefore.size(), page.size() - kBefore.size() - kAfter.size());
}

// Each test gets a new fixture, and with it an empty folder and a fresh template.
class PreviewTool : public ::testing::Test {
 protected:
  PreviewTool() { page_ = temp_.write("template/page.html", kBefore + "@NORVA_PREVIEW_DATA@" + kAfter); }

  TempDir temp_;
  std::string page_;
};

TEST_F(PreviewTool, EachMaterialGetsItsDocumentFilesAndGltfMaterial) {
  const PreviewRun run = Preview(kSamples, temp_.file("out"), page_);
  ASSERT_FALSE(run.failed) << run.err;
  EXPECT_EQ(testsupport::JoinPath(temp_.file("out"), "index.html") + "\n", run.out);
  // The page is the one file written; no image or document lies beside it.
  EXPECT_EQ(std::vector<std::string>{"index.html"}, EntryNames(temp_.path() / "out"));

  // Parsing copies what it keeps, so the temporary page text may go at the end of this statement.
  Json data(cJSON_Parse(DataOf(ReadFile(temp_.file("out/index.html"))).c_str()));
  ASSERT_TRUE(data);
  const cJSON* gltfMaterials = cJSON_GetObjectItem(cJSON_GetObjectItem(data.get(), "gltf"), "materials");
  const cJSON* materials = cJSON_GetObjectItem(data.get(), "materials");
  ASSERT_EQ(3, cJSON_GetArraySize(materials));
  const cJSON* material = nullptr;
  std::vector<std::string> ids;
  cJSON_ArrayForEach(material, materials) {
    const std::string id = cJSON_GetObjectItem(material, "id")->valuestring;
    ids.push_back(id);
    // The card's sphere must wear its own material.
    const cJSON* index = cJSON_GetObjectItem(material, "gltfMaterial");
    // Asserted before use: a card without the index would otherwise be read through a null pointer
    // on the next line.
    ASSERT_TRUE(cJSON_IsNumber(index)) << id;
    // The index points into the glTF's own material list, which need not follow the order of the
    // cards. The glTF material's name is compared with the card's id, not with its display name.
    EXPECT_STREQ(id.c_str(), cJSON_GetObjectItem(cJSON_GetArrayItem(gltfMaterials, index->valueint), "name")->valuestring);
    // The document is the JSON export's text, whole.
    Json document(cJSON_Parse(cJSON_GetObjectItem(material, "document")->valuestring));
    // The document is a string inside the data block, so its JSON takes a second parse.
    ASSERT_TRUE(document) << id;
    EXPECT_TRUE(cJSON_GetObjectItem(document.get(), "materials")) << id;
  }
  // The order counts too, and it is not alphabetical: frosted-glass comes before brushed-steel.
  // The lookup of brick at position 0 below rests on it.
  EXPECT_EQ((std::vector<std::string>{"brick", "frosted-glass", "brushed-steel"}), ids);
  const cJSON* brick = cJSON_GetArrayItem(materials, 0);
  EXPECT_STREQ("Red brick", cJSON_GetObjectItem(brick, "name")->valuestring);
  EXPECT_STREQ("GenericSchema", cJSON_GetObjectItem(brick, "schema")->valuestring);
  EXPECT_EQ(2, cJSON_GetArraySize(cJSON_GetObjectItem(brick, "keywords")));
  const cJSON* files = cJSON_GetObjectItem(brick, "files");
  ASSERT_EQ(2, cJSON_GetArraySize(files));
  // The loop variable of the cards serves again here, now stepping through brick's files.
  cJSON_ArrayForEach(material, files) EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(material, "found")));
  // No note means that nothing was left out; a lost texture would add one, as a test below shows.
  EXPECT_EQ(0, cJSON_GetArraySize(cJSON_GetObjectItem(brick, "notes")));
}

// A library text that would end the script element, or open a comment in
// it, reaches the page as JSON escapes only.
TEST_F(PreviewTool, NoLibraryTextCanEndTheDataBlock) {
  // It closes the element, opens another and starts a comment. As the UIName it becomes the card's
  // name; the identifier and a keyword carry closing tags as well, the keyword's in capitals
  // because HTML ignores the case of tag names.
  const std::string hostile = "</script><script>alert(1)</script><!--";
  // A real image, so that the material is complete and the hostile text is the one unusual thing
  // about it.
  temp_.write("lib/maps/a.png", ReadFile(kSamples + "/maps/brick-color.png"));
  temp_.write("lib/library.json", R"({"format": 1, "identifier": "</script>", "assets": [
    {"id": "m", "schema": "GenericSchema", "type": "materialappearance", "keywords": ["</SCRIPT>"],
     "properties": [{"name": "UIName", "type": "text", "values": [")" + hostile + R"("]},
                    {"name": "generic_diffuse", "type": "texture", "connections": ["t"]}]},
    {"id": "t", "schema": "UnifiedBitmapSchema", "type": "texture",
     "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/a.png"], "flags": 1}]}]})");
  const PreviewRun run = Preview(temp_.file("lib"), temp_.file("out"), page_);
  ASSERT_FALSE(run.failed) << run.err;
  const std::string data = DataOf(ReadFile(temp_.file("out/index.html")));
  // Stricter than a search for the closing tag: without a single < in the data, no tag or comment
  // can begin there, in whatever case it is written.
  EXPECT_EQ(std::string::npos, data.find('<'));
  Json parsed(cJSON_Parse(data.c_str()));
  ASSERT_TRUE(parsed);
  const cJSON* material = cJSON_GetArrayItem(cJSON_GetObjectItem(parsed.get(), "materials"), 0);
  // Parsing gives the text back unchanged, so it was escaped and not stripped or altered.
  EXPECT_EQ(hostile, cJSON_GetObjectItem(material, "name")->valuestring);
}

// The library names maps/lost.png, which the test does not write. The page is still made, and the
// loss is told on the card.
TEST_F(PreviewTool, AMissingTextureIsNotedOnItsCard) {
  temp_.write("lib/library.json", R"({"format": 1, "identifier": "lost", "assets": [
    {"id": "m", "schema": "GenericSchema", "type": "materialappearance",
     "properties": [{"name": "generic_diffuse", "type": "texture", "connections": ["t"]}]},
    {"id": "t", "schema": "UnifiedBitmapSchema", "type": "texture",
     "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/lost.png"], "flags": 1}]}]})");
  const PreviewRun run = Preview(temp_.file("lib"), temp_.file("out"), page_);
  ASSERT_FALSE(run.failed) << run.err;
  Json data(cJSON_Parse(DataOf(ReadFile(temp_.file("out/index.html"))).c_str()));
  ASSERT_TRUE(data);
  const cJSON* material = cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "materials"), 0);
  const cJSON* file = cJSON_GetArrayItem(cJSON_GetObjectItem(material, "files"), 0);
  EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(file, "found")));
  // The notes are joined into one text because the test does not fix how many there are or which
  // of them says what.
  std::string notes;
  const cJSON* note = nullptr;
  cJSON_ArrayForEach(note, cJSON_GetObjectItem(material, "notes")) notes += std::string(note->valuestring) + "\n";
  EXPECT_THAT(notes, HasSubstr("maps/lost.png"));
  EXPECT_THAT(notes, HasSubstr("Left out of the sphere"));
}

// The cards of a blob show its URIs as stored; the spheres wear the images
// packed under them.
TEST_F(PreviewTool, ABlobsSpheresWearItsPackedImages) {
  const std::string blob = temp_.file("samples.blob");
  std::ostringstream out, err;
  // The blob comes from the tool's own pack verb, so the test follows the path a user's blob would
  // take.
  ASSERT_EQ(0, velmar::RunTool({"pack", kSamples, "-o", blob}, out, err, false)) << err.str();
  // The documents need the library that the blob's materials come from.
  const velmar::Context context{out, err, false};
  // Called directly because the Preview helper has no parameter for the library. A Failure thrown
  // here is not caught and fails the test.
  velmar::Preview(context, velmar::PathFromUtf8(blob), {}, velmar::PathFromUtf8(kSamples),
                  velmar::PathFromUtf8(temp_.file("out")), false, velmar::PathFromUtf8(page_));
  Json data(cJSON_Parse(DataOf(ReadFile(temp_.file("out/index.html"))).c_str()));
  ASSERT_TRUE(data);
  // These are the two images that brick uses, now taken from the blob.
  EXPECT_EQ(2, cJSON_GetArraySize(cJSON_GetObjectItem(cJSON_GetObjectItem(data.get(), "gltf"), "images")));
  const cJSON* brick = cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "materials"), 0);
  const cJSON* file = nullptr;
  // Counted by hand, since the checks inside the loop would pass unnoticed over an empty list.
  int files = 0;
  cJSON_ArrayForEach(file, cJSON_GetObjectItem(brick, "files")) {
    ++files;
    // The card keeps the packed form of the URI instead of a path to some unpacked file.
    EXPECT_THAT(cJSON_GetObjectItem(file, "uri")->valuestring, ::testing::StartsWith("zem:?asset="));
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(file, "found")));
  }
  EXPECT_EQ(2, files);
  EXPECT_EQ(0, cJSON_GetArraySize(cJSON_GetObjectItem(brick, "notes")));
}

// Each case has one fault and is otherwise sound, so that the message can come from that fault
// alone: a template that is not there, one without the marker, and an id that the samples do not
// hold.
TEST_F(PreviewTool, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::string library;
    std::string page;
    std::vector<std::string> ids;
    const char* message;
  } const kCases[] = {
      {"no template", kSamples, temp_.file("nowhere/page.html"), {}, "the preview page is not installed"},
      {"a template without its marker", kSamples, temp_.write("bad.html", "<html></html>"), {}, "not a preview page"},
      {"an unknown asset", kSamples, page_, {"nothing-of-that-name"}, "nothing-of-that-name"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    // The cases share one output folder; since none may write to it, each still finds it empty.
    const PreviewRun run = Preview(test.library, temp_.file("out"), test.page, false, test.ids);
    EXPECT_TRUE(run.failed);
    EXPECT_THAT(run.err, HasSubstr(test.message));
    EXPECT_EQ("", run.out);
    // Checked along with stdout: a refusal must come before the page is written, not after.
    EXPECT_TRUE(EntryNames(temp_.path() / "out").empty());
  }
}

TEST_F(PreviewTool, ReplacesThePageOnlyWithForce) {
  temp_.write("out/index.html", "old");
  const PreviewRun refused = Preview(kSamples, temp_.file("out"), page_);
  EXPECT_TRUE(refused.failed);
  // The message names the file in the way, not just the folder.
  EXPECT_THAT(refused.err, HasSubstr("index.html"));
  EXPECT_EQ("old", ReadFile(temp_.file("out/index.html")));
  // The same call with force set; the old page was the sole obstacle.
  EXPECT_FALSE(Preview(kSamples, temp_.file("out"), page_, true).failed);
  EXPECT_NE("old", ReadFile(temp_.file("out/index.html")));
}

}  // namespace
}  // namespace tooltest
