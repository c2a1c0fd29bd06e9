// export-gltf and import-gltf through the tool's command line, in process:
// what they write, what they refuse, and that a refused or failed import
// leaves no library, whole or half, and nothing beside it.
#include <atomic>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Tool.h"
#include "support/TempDir.h"

namespace tooltest {
namespace {

using ::testing::HasSubstr;
using testsupport::EntryNames;
using testsupport::JoinPath;
using testsupport::ReadFile;
using testsupport::TempDir;

// The build supplies NORVA_SOURCE_DIR, so the inputs are found whatever the working directory is.
// Tests read these folders in place and write below a TempDir of their own.
const std::string kSamples = std::string(NORVA_SOURCE_DIR) + "/samples/library";
const std::string kBadTextures = std::string(NORVA_SOURCE_DIR) + "/tests/data/gltf/bad-textures";

// What a finished run left: the exit code and both streams' text, copied out so that they outlive
// the streams.
struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// The arguments start at the verb, with no program name before it. A failing exit code is handed
// back, not checked here, so a test that needs the run's files must assert on it first.
ToolRun Tool(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int code = velmar::RunTool(arguments, out, err, false);
  return ToolRun{code, out.str(), err.str()};
}

// Each case's list is compared twice, with the paths printed on stdout and with the folder's
// listing, so its order has to suit both.
TEST(GltfTool, ExportWritesTheDocumentAndItsImagesOnePerLine) {
  struct Case {
    const char* flag;
    std::vector<std::string> files;
  } const kCases[] = {
      {"", {"library-0.png", "library-1.png", "library.gltf"}},
      {"--embed", {"library.gltf"}},
      {"--binary", {"library.glb"}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.flag);
    // A fresh folder for each form: files of the form before would upset the listing, and
    // library.gltf would be refused as already there.
    TempDir temp;
    std::vector<std::string> arguments{"export-gltf", kSamples, "-o", temp.file("out")};
    // The plain form has no flag; passing the empty string would give the tool one more argument.
    if (*test.flag != '\0') arguments.push_back(test.flag);
    const ToolRun run = Tool(arguments);
    ASSERT_EQ(0, run.code) << run.err;
    EXPECT_EQ("", run.err);
    // The plain form must print three lines, out/library-0.png, out/library-1.png and
    // out/library.gltf, each with the full path of the output folder in front.
    std::string lines;
    for (const std::string& file : test.files) lines += JoinPath(temp.file("out"), file) + "\n";
    EXPECT_EQ(lines, run.out);
    EXPECT_EQ(test.files, EntryNames(temp.path() / "out"));
  }
}

TEST(GltfTool, ExportReplacesNothingWithoutForce) {
  TempDir temp;
  temp.write("out/library.gltf", "old");
  const ToolRun refused = Tool({"export-gltf", kSamples, "-o", temp.file("out")});
  EXPECT_EQ(1, refused.code);
  EXPECT_THAT(refused.err, HasSubstr("library.gltf"));
  EXPECT_EQ("old", ReadFile(temp.file("out/library.gltf")));
  // The names of the two images were free, so this listing shows that one taken name stops the
  // whole export, not just the file in its way.
  EXPECT_EQ(std::vector<std::string>{"library.gltf"}, EntryNames(temp.path() / "out"));
  EXPECT_EQ(0, Tool({"export-gltf", kSamples, "-o", temp.file("out"), "--force"}).code);
  EXPECT_NE("old", ReadFile(temp.file("out/library.gltf")));
}

// A texture that cannot be carried does not fail the export: the exit code stays 0 and stderr
// names the asset and the slot that lost it.
TEST(GltfTool, TexturesLeftOutAreToldOnStderr) {
  TempDir temp;
  const ToolRun run = Tool({"export-gltf", kBadTextures, "-o", temp.file("out"), "--embed"});
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_THAT(run.err, HasSubstr("asset \"missing\" diffuse texture: left out: "));
  EXPECT_THAT(run.err, HasSubstr("asset \"huge\" bump map: left out: "));
  EXPECT_THAT(run.err, HasSubstr("claims 30000 x 30000 pixels"));
  // The same export again, so the same textures are left out; --force is needed because the first
  // run's library.gltf is in the folder.
  const ToolRun quiet = Tool({"export-gltf", kBadTextures, "-o", temp.file("out"), "--embed", "--force", "--quiet"});
  EXPECT_EQ(0, quiet.code);
  EXPECT_EQ("", quiet.err);
}

// A blob's textures are packed in it: the export unpacks them into a
// private temporary folder of its own, reads them there, and removes it.
TEST(GltfTool, ExportOfABlobCarriesItsPackedImages) {
  TempDir temp;
  ASSERT_EQ(0, Tool({"pack", kSamples, "-o", temp.file("brick.blob")}).code);
  // The reference: the same samples exported straight from their folder, whose images the blob's
  // export must match byte for byte.
  ASSERT_EQ(0, Tool({"export-gltf", kSamples, "-o", temp.file("from-library")}).code);
#if !defined(_WIN32)
  // An empty folder of the test's own stands in as the temporary folder, so that anything the
  // export leaves behind shows in its listing.
  const std::string temporary = temp.file("tmp");
  boost::filesystem::create_directory(temporary);
  const char* const before = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv gave. After that,
  // before is compared with null alone, which still tells a variable that was unset from one that
  // was empty.
  const std::string kept = before != nullptr ? before : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
#endif
  // The exit code is asserted after TMPDIR is put back: a failed ASSERT returns at once and would
  // leave later tests pointing at a folder that is gone.
  const ToolRun run = Tool({"export-gltf", temp.file("brick.blob"), "-o", temp.file("from-blob")});
#if !defined(_WIN32)
  if (before != nullptr) {
    ::setenv("TMPDIR", kept.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(std::vector<std::string>{}, EntryNames(temporary));
#endif
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_EQ("", run.err);
  // The files take their stem from the input: brick.blob gives brick.gltf and brick-0.png, where
  // the samples folder gave library.gltf and library-0.png. The loop below therefore pairs images
  // by number.
  EXPECT_EQ((std::vector<std::string>{"brick-0.png", "brick-1.png", "brick.gltf"}), EntryNames(temp.path() / "from-blob"));
  for (const char* n : {"0", "1"}) {
    EXPECT_EQ(ReadFile(temp.file(std::string("from-library/library-") + n + ".png")),
              ReadFile(temp.file(std::string("from-blob/brick-") + n + ".png")));
  }
}

// Moving a property to the extras is no fault, so it is told on request: the plain export of these
// samples above expects an empty stderr.
TEST(GltfTool, VerboseListsWhatWentToExtras) {
  TempDir temp;
  const ToolRun run = Tool({"export-gltf", kSamples, "-o", temp.file("out"), "--verbose"});
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_THAT(run.err, HasSubstr("asset \"brushed-steel\" metal_perforations: kept under the material's extras"));
}

TEST(GltfTool, ImportMakesALibraryThatChecksClean) {
  TempDir temp;
  ASSERT_EQ(0, Tool({"export-gltf", kSamples, "-o", temp.file("gltf")}).code);
  const ToolRun run = Tool({"import-gltf", temp.file("gltf/library.gltf"), "-o", temp.file("lib")});
  ASSERT_EQ(0, run.code) << run.err;
  const std::string maps = JoinPath(temp.file("lib"), "maps");
  // The library file is printed first, then its images, which are named anew: library-0.png of the
  // export comes back as maps/image-0.png.
  EXPECT_EQ(JoinPath(temp.file("lib"), "library.json") + "\n" + JoinPath(maps, "image-0.png") + "\n" +
                JoinPath(maps, "image-1.png") + "\n",
            run.out);
  // The tool's own check reads the result from disk, so the import is judged by more than its exit
  // code.
  EXPECT_EQ(0, Tool({"check", temp.file("lib")}).code);
  // Only the library appeared beside the glTF's folder: no staging left.
  EXPECT_EQ((std::vector<std::string>{"gltf", "lib"}), EntryNames(temp.path()));
}

// The documents fail at different depths: text that is not JSON, valid JSON without a material,
// and a material beside a buffer whose URI climbs out of the folder.
TEST(GltfTool, RefusedImportsLeaveNoLibrary) {
  struct Case {
    const char* what;
    const char* document;
    const char* message;
  } const kCases[] = {
      {"not glTF", "{ not json", "not a glTF document"},
      {"no material", R"({"asset": {"version": "2.0"}})", "holds no material"},
      {"a buffer outside", R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../x.bin", "byteLength": 4}], "materials": [{}]})",
       "not a glTF document"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    TempDir temp;
    // This is where "../x.bin" leads from the in folder, and it holds the 4 bytes that byteLength
    // asks for. The refusal thus cannot come from a missing or short file.
    temp.write("x.bin", "abcd");
    temp.write("in/file.gltf", test.document);
    const ToolRun run = Tool({"import-gltf", temp.file("in/file.gltf"), "-o", temp.file("lib")});
    EXPECT_EQ(1, run.code);
    EXPECT_THAT(run.err, HasSubstr(test.message));
    // Neither lib nor a staging folder may stand beside the inputs.
    EXPECT_EQ((std::vector<std::string>{"in", "x.bin"}), EntryNames(temp.path()));
  }
}

TEST(GltfTool, ImportReplacesALibraryOnlyWithForce) {
  TempDir temp;
  ASSERT_EQ(0, Tool({"export-gltf", kSamples, "-o", temp.file("gltf"), "--embed"}).code);
  temp.write("lib/library.json", "old");
  const ToolRun refused = Tool({"import-gltf", temp.file("gltf/library.gltf"), "-o", temp.file("lib")});
  EXPECT_EQ(1, refused.code);
  // The message has to name the flag that would let the import go on.
  EXPECT_THAT(refused.err, HasSubstr("--force"));
  EXPECT_EQ("old", ReadFile(temp.file("lib/library.json")));
  const ToolRun forced = Tool({"import-gltf", temp.file("gltf/library.gltf"), "-o", temp.file("lib"), "--force"});
  ASSERT_EQ(0, forced.code) << forced.err;
  EXPECT_THAT(ReadFile(temp.file("lib/library.json")), HasSubstr("\"brushed-steel\""));
  // The listing also shows that replacing leaves neither a staging folder nor a copy of the old
  // library beside the new one.
  EXPECT_EQ((std::vector<std::string>{"gltf", "lib"}), EntryNames(temp.path()));
}

// An image the glTF names outside its folder is not read: the library is
// made without it, and the import says so.
TEST(GltfTool, ImportReadsNothingOutsideTheGltfsFolder) {
  TempDir temp;
  // A real image at the very place the URI leads to, so that it is left out for where it lies and
  // not for being absent or unreadable.
  temp.write("secret.png", ReadFile(kSamples + "/maps/brick-color.png"));
  temp.write("in/file.gltf", R"({"asset": {"version": "2.0"}, "images": [{"uri": "../secret.png"}],
      "textures": [{"source": 0}], "materials": [{"name": "m", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}]})");
  const ToolRun run = Tool({"import-gltf", temp.file("in/file.gltf"), "-o", temp.file("lib")});
  // An outside image costs the material its texture, while an outside buffer, as in the refused
  // imports above, fails the whole run.
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_THAT(run.err, HasSubstr("left out"));
  // With no image taken in, not even a maps folder is made.
  EXPECT_EQ(std::vector<std::string>{"library.json"}, EntryNames(temp.path() / "lib"));
}

// Whoever can write beside the library renames each staging folder as it
// appears and puts a link to a folder outside in its place, while the import
// runs again and again. Runs may fail; none may write outside.
TEST(GltfTool, ImportWritesNothingOutsideWhenItsStagingFolderIsSwappedForALink) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows steps go by path; see docs/reliability.md";
#else
  namespace bfs = boost::filesystem;
  TempDir temp;
  ASSERT_EQ(0, Tool({"export-gltf", kSamples, "-o", temp.file("gltf"), "--embed"}).code);
  temp.write("victim/notes.txt", "victim's notes");
  bfs::create_directory(temp.path() / "out");
  // Both counters are shared between the swapping thread and this one, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> swapped{0};
  // The thread uses this test's locals by reference and must be joined before they go. No ASSERT
  // may stand between here and the join: returning with the thread still joinable would end the
  // process.
  std::thread swapper([&] {
    for (int moved = 0; !stop.load();) {
      for (bfs::directory_iterator it(temp.path() / "out"), end; it != end; ++it) {
        const std::string name = it->path().filename().string();
        boost::system::error_code error;
        // symlink_status looks at the entry itself, so a link put there by an earlier swap does
        // not count as a folder and is not swapped again.
        if (name.rfind(".norva-velmar-", 0) != 0 || !bfs::is_directory(it->symlink_status())) continue;
        // The number rises with each attempt, so a folder moved aside does not meet the name of an
        // earlier one. The rename fails when the import has already moved or removed its folder;
        // the scan then goes on.
        bfs::rename(it->path(), temp.path() / ("moved-" + std::to_string(moved++)), error);
        if (error) continue;
        bfs::create_directory_symlink(temp.path() / "victim", it->path(), error);
        if (!error) ++swapped;
        break;  // the listing no longer holds
      }
    }
  });
  int succeeded = 0;
  for (int round = 0; round < 40; ++round) {
    // --force because an earlier round that succeeded has left out/lib in place.
    if (Tool({"import-gltf", temp.file("gltf/library.gltf"), "-o", temp.file("out/lib"), "--force"}).code == 0) {
      ++succeeded;
    }
  }
  // Set before the join, which would otherwise wait for ever on the swapper's loop.
  stop = true;
  swapper.join();
  EXPECT_EQ(std::vector<std::string>{"notes.txt"}, EntryNames(temp.path() / "victim"))
      << swapped.load() << " swaps, " << succeeded << " of 40 runs succeeded";
  EXPECT_EQ("victim's notes", ReadFile(temp.file("victim/notes.txt")));
  // Without a single swap the checks above would pass and prove nothing.
  EXPECT_GT(swapped.load(), 0);
  for (bfs::directory_iterator it(temp.path() / "out"), end; it != end; ++it) {
    // Removing a link takes away the link, not the folder it leads to.
    if (bfs::is_symlink(it->symlink_status())) bfs::remove(it->path());
  }
#endif
}

}  // namespace
}  // namespace tooltest
