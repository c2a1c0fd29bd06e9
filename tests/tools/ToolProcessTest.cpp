// norva-velmar run as a process, as a user runs it: help and version, usage
// errors, a table of bad inputs, each verb's output compared whole, and
// what a run leaves in the folders it was given.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ToolProcess.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarUtil.h"
#include "support/Owned.h"
#include "support/TempDir.h"

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tooltest {
namespace {

namespace fs = boost::filesystem;
using testsupport::ReadFile;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Owned = testsupport::Owned<corvane::platform::assets::IAssetInstance>;

// The name under which the host unpacks the colour image of the checked-in
// sample blob: its own name and a hash of its URI, which holds the blob's part.
const char kSampleColourImage[] = "brick-color~74aa535e6731e3d8.png";

std::string Native(const fs::path& path) { return path.string(); }

// What the system joins a folder and a name with.
std::string Separator() { return Native(fs::path("/").make_preferred()); }

// The text without what the writer of a blob gives anew each time: the id on
// every "asset" line and the blob's own part of each packed URI.
std::string WithoutWritersParts(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind("asset \"", 0) == 0) line = "asset";
    out += std::regex_replace(line, std::regex("zem:\\?asset=/[0-9a-f]{16}/"), "zem:?asset=/") + "\n";
    start = end + 1;
  }
  return out;
}

// The sample library's folder as the file lists name it: made absolute the
// way the library makes it, with the separator the search joins a relative
// path with, JSON-escaped.
std::string LibraryFolderInDocuments() {
  const std::string folder = Native(fs::absolute(SampleLibrary()).lexically_normal()) + Separator();
  std::string escaped;
  for (char c : folder) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// The document the library's own export writes for the asset id of the
// library at folder.
std::string LibraryDocument(const fs::path& folder, const std::string& id) {
  Norva::VelmarAssetLibrary library(Norva::UTF8String(folder.string()));
  Owned instance(library.Instantiate(Norva::UTF8String(id)));
  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  EXPECT_TRUE(instance && Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) << id;
  return json.Value();
}

TEST(ToolCommandLine, HelpOfTheToolAndOfEachVerb) {
  const std::vector<std::vector<std::string>> kCalls = {
      {"--help"}, {"-h"}, {"inspect", "--help"}, {"pack", "--help"}, {"unpack", "-h"}, {"export-json", "--help"},
      {"check", "--help"}};
  for (const std::vector<std::string>& call : kCalls) {
    SCOPED_TRACE(call.front() + (call.size() > 1 ? " " + call[1] : ""));
    const Outcome run = RunTool(call);
    EXPECT_EQ(0, run.code);
    const std::string usage = "Usage: norva-velmar" + (call.size() > 1 ? " " + call.front() : std::string()) + " ";
    EXPECT_THAT(run.out, HasSubstr("\n" + usage));
    EXPECT_THAT(run.out, EndsWith("Exit codes: 0 success, 1 the work failed, 2 usage error.\n"
                                  "Run 'norva-velmar VERB --help' for the options of a verb.\n"));
    EXPECT_EQ("", run.err);
  }
}

TEST(ToolCommandLine, VersionIsTheProjects) {
  const Outcome run = RunTool({"--version"});
  EXPECT_EQ(0, run.code);
  EXPECT_EQ("norva-velmar " NORVA_PROJECT_VERSION "\n", run.out);
  EXPECT_EQ("", run.err);
}

TEST(ToolCommandLine, UsageErrorsExitWithTwo) {
  const std::string blob = Native(ToolData("sample.blob"));
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kCases[] = {
      {{}, "A subcommand is required"},
      {{"explode"}, "\"explode\" is not a verb; the verbs are inspect, pack, unpack, export-json, check, export-gltf, import-gltf and preview"},
      {{"inspect"}, "PATH is required"},
      {{"pack", "library"}, "--output is required"},
      {{"inspect", blob, "--colour"}, "The following argument was not expected: --colour"},
      {{"unpack", blob, "second", "-o", "out"}, "The following argument was not expected: second"},
      {{"export-json", blob, "-o"}, "--output: 1 required DIR missing"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const Outcome run = RunTool(c.arguments);
    EXPECT_EQ(2, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_THAT(run.err, StartsWith(std::string("norva-velmar: ")));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, EndsWith("\nRun 'norva-velmar --help' for more information.\n"));
  }
}

// A folder of inputs for the bad-input table:
//   truncated.blob   the first half of the sample blob
//   noise.blob       bytes that are no blob at all
//   folder/          a folder where a file is expected
//   corrupt/         a library whose library.json stops short
//   existing.blob    a file that an output would replace
//   taken/           an output folder that already holds the sample blob's
//                    colour image and brick.json
class BadInputs : public ::testing::Test {
 protected:
  BadInputs() {
    const std::string blob = ReadFile(Native(ToolData("sample.blob")));
    dir_.write("truncated.blob", blob.substr(0, blob.size() / 2));
    dir_.write("noise.blob", std::string(300, '\x7f'));
    fs::create_directories(dir_.path() / "folder");
    dir_.write("corrupt/library.json", "{\"format\": 1, \"identifier\": ");
    dir_.write("existing.blob", "mine");
    dir_.write(std::string("taken/") + kSampleColourImage, "mine");
    dir_.write("taken/brick.json", "mine");
    before_ = Listing(dir_.path());
  }

  std::string Fill(const std::string& text) const {
    // "@/@" is where the tool joins a path with a name: the system's own
    // separator.
    return Filled(text, {{"DIR", Native(dir_.path())},
                         {"SAMPLES", Native(SampleLibrary())},
                         {"BLOB", Native(ToolData("sample.blob"))},
                         {"FIRST", FirstIdOfTheSample()},
                         {"/", Separator()}});
  }

  static std::string FirstIdOfTheSample() {
    Norva::VelmarAssetReader reader{Norva::UTF16String(), Norva::UTF16String()};
    Norva::IdSet ids;
    if (!reader.Read(Norva::UTF8String(Native(ToolData("sample.blob")))) || !reader.AssetIds(ids) || ids.Size() == 0) {
      return "(no id)";
    }
    return ids.At(0).Value();
  }

  testsupport::TempDir dir_;
  std::vector<std::string> before_;
};

TEST_F(BadInputs, EachFailsWithOneLineNamingTheFileAndTheCause) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kCases[] = {
      {{"inspect", "@DIR@/missing.blob"}, "\"@DIR@/missing.blob\": no such file or folder"},
      {{"unpack", "@DIR@/missing.blob", "-o", "@DIR@/out"}, "\"@DIR@/missing.blob\": no such file or folder"},
      {{"unpack", "@DIR@/folder", "-o", "@DIR@/out"}, "\"@DIR@/folder\": is a folder, not a blob file"},
      {{"pack", "@DIR@/existing.blob", "-o", "@DIR@/out.blob"},
       "\"@DIR@/existing.blob\": is a file, not a library folder"},
      {{"pack", "@DIR@/folder", "-o", "@DIR@/out.blob"},
       "\"@DIR@/folder\": is a folder without a library.json, not a library"},
      {{"inspect", "@DIR@/truncated.blob"},
       "\"@DIR@/truncated.blob\": is not a blob that can be read (truncated, corrupt or of another kind)"},
      {{"unpack", "@DIR@/truncated.blob", "-o", "@DIR@/out"},
       "\"@DIR@/truncated.blob\": is not a blob that can be read (truncated, corrupt or of another kind)"},
      {{"export-json", "@DIR@/noise.blob", "-o", "@DIR@/out"},
       "\"@DIR@/noise.blob\": is not a blob that can be read (truncated, corrupt or of another kind)"},
      {{"inspect", "@DIR@/corrupt"}, "\"@DIR@/corrupt@/@library.json\":1:29: the file ends inside the JSON document"},
      {{"pack", "@DIR@/corrupt", "-o", "@DIR@/out.blob"},
       "\"@DIR@/corrupt@/@library.json\":1:29: the file ends inside the JSON document"},
      {{"pack", "@SAMPLES@", "-o", "@DIR@/existing.blob"},
       "\"@DIR@/existing.blob\": already exists; give --force to replace it"},
      {{"pack", "@SAMPLES@", "--asset", "brick", "--asset", "marble", "-o", "@DIR@/out.blob"},
       "\"@SAMPLES@\": the library holds no asset \"marble\""},
      {{"unpack", "@BLOB@", "-o", "@DIR@/taken"}, "\"@DIR@/taken@/@brick-color~74aa535e6731e3d8.png\": already exists; give --force to replace it"},
      {{"unpack", "@BLOB@", "-o", "@DIR@/existing.blob"}, "\"@DIR@/existing.blob\": is not a folder"},
      {{"export-json", "@SAMPLES@", "-o", "@DIR@/taken"}, "\"@DIR@/taken@/@brick.json\": already exists; give --force to replace it"},
      {{"export-json", "@BLOB@", "-o", "@DIR@/out"},
       "\"@BLOB@\": asset \"@FIRST@\" cannot be written as a document; its library \"norva-samples\" must be open "
       "(give its folder with --library)"},
      {{"export-json", "@BLOB@", "--library", "@DIR@/corrupt", "-o", "@DIR@/out"},
       "\"@DIR@/corrupt@/@library.json\":1:29: the file ends inside the JSON document"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(Fill(argument));
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(Fill("norva-velmar: " + std::string(c.message) + "\n"), run.err);
    // Nothing was made, replaced or left half written.
    EXPECT_EQ(before_, Listing(dir_.path()));
    EXPECT_THAT(Listing(dir_.path() / "taken"), ElementsAre(kSampleColourImage, "brick.json"));
    EXPECT_EQ("mine", ReadFile(Native(dir_.path() / "taken" / kSampleColourImage)));
    EXPECT_EQ("mine", ReadFile(Native(dir_.path() / "existing.blob")));
  }
}

// Flipped bytes make a blob that is valid, refused, or anything between:
// the run ends with 0 or 1 and writes only files directly inside its
// folder, the staging folder gone.
TEST_F(BadInputs, DamagedBlobsNeverCrashOrWriteOutsideTheFolder) {
  const std::string blob = ReadFile(Native(ToolData("sample.blob")));
  std::vector<std::string> withDamaged = before_;
  withDamaged.push_back("damaged/");
  std::sort(withDamaged.begin(), withDamaged.end());
  for (std::size_t position = 3; position < blob.size(); position += blob.size() / 37) {
    SCOPED_TRACE(position);
    std::string damaged = blob;
    damaged[position] = static_cast<char>(damaged[position] ^ 0x5a);
    const std::string input = dir_.write("damaged/input.blob", damaged);
    const fs::path out = dir_.path() / "damaged" / "out";
    const Outcome run = RunTool({"unpack", input, "-o", Native(out)});
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << ": " << run.err;
    EXPECT_EQ(withDamaged, Listing(dir_.path()));
    for (const std::string& name : Listing(out)) EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    fs::remove_all(dir_.path() / "damaged");
  }
}

TEST(ToolVerbs, InspectPrintsTheWholeDescription) {
  const struct {
    fs::path path;
    bool json;
    const char* expected;
  } kCases[] = {
      {SampleLibrary(), false, "sample-library.txt"},
      {SampleLibrary() / "library.json", false, "sample-library.txt"},
      {SampleLibrary(), true, "sample-library.json"},
      {ToolData("sample.blob"), false, "sample-blob.txt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> arguments = {"inspect", Native(c.path)};
    if (c.json) arguments.push_back("--json");
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(0, run.code);
    EXPECT_EQ(ReadFile(Native(ToolData(c.expected))), run.out);
    EXPECT_EQ("", run.err);
  }
}

class Workspace : public ::testing::Test {
 protected:
  fs::path At(const std::string& name) const { return dir_.path() / name; }
  testsupport::TempDir dir_;
};

// pack writes the blob, unpack makes the very images of the library again,
// with one line per file and nothing else left in the folder.
TEST_F(Workspace, PackAndUnpackGiveBackTheLibrarysImages) {
  const Outcome pack = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("sample.blob"))});
  ASSERT_EQ(0, pack.code) << pack.err;
  EXPECT_EQ(Native(At("sample.blob")) + "\n", pack.out);
  EXPECT_EQ("", pack.err);

  const Outcome inspect = RunTool({"inspect", Native(At("sample.blob"))});
  EXPECT_EQ(WithoutWritersParts(ReadFile(Native(ToolData("sample-blob.txt")))), WithoutWritersParts(inspect.out));

  const Outcome unpack = RunTool({"unpack", Native(At("sample.blob")), "-o", Native(At("out/images"))});
  ASSERT_EQ(0, unpack.code) << unpack.err;
  EXPECT_EQ("", unpack.err);
  // The host names each file after its URI; the URIs of this blob carry a
  // part of its own, which the names may carry too.
  const std::vector<std::string> names = Listing(At("out/images"));
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(Native(At("out/images") / names[0]) + "\n" + Native(At("out/images") / names[1]) + "\n", unpack.out);
  const char* const kImages[] = {"brick-bump", "brick-color"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(kImages[i]);
    EXPECT_TRUE(std::regex_match(names[i], std::regex(std::string(kImages[i]) + "(~[0-9a-f]+)?\\.png"))) << names[i];
    EXPECT_EQ(ReadFile(Native(SampleLibrary() / "maps" / (std::string(kImages[i]) + ".png"))),
              ReadFile(Native(At("out/images") / names[i])));
  }
  EXPECT_THAT(Listing(dir_.path()), ElementsAre("out/", "sample.blob"));
}

// Every asset once: one that another connects to comes with it, not again
// on its own.
TEST_F(Workspace, PackWritesTheNamedAssetsAndWhatTheyConnectToOnce) {
  const struct {
    std::vector<std::string> assets;
    std::vector<std::string> definitions;
  } kCases[] = {
      {{}, {"brick", "frosted-glass", "brushed-steel", "brick-color", "brick-bump"}},
      {{"brushed-steel", "frosted-glass"}, {"brushed-steel", "frosted-glass"}},
      {{"brick-bump", "brick"}, {"brick", "brick-color", "brick-bump"}},
      {{"brick-color"}, {"brick-color"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.assets));
    std::vector<std::string> arguments = {"pack", Native(SampleLibrary()), "-o", Native(At("out.blob")), "--force"};
    for (const std::string& asset : c.assets) arguments.insert(arguments.end(), {"--asset", asset});
    const Outcome pack = RunTool(arguments);
    ASSERT_EQ(0, pack.code) << pack.err;
    const Outcome inspect = RunTool({"inspect", Native(At("out.blob"))});
    ASSERT_EQ(0, inspect.code) << inspect.err;
    std::vector<std::string> definitions;
    const std::regex definition("\n  definition: \"([^\"]*)\"");
    for (std::sregex_iterator it(inspect.out.begin(), inspect.out.end(), definition), end; it != end; ++it) {
      definitions.push_back((*it)[1]);
    }
    EXPECT_EQ(c.definitions, definitions);
  }
}

// Each material document is what the library's own export writes for it.
TEST_F(Workspace, ExportJsonWritesTheLibrarysDocuments) {
  const Outcome run = RunTool({"export-json", Native(SampleLibrary()), "-o", Native(At("json"))});
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_EQ("", run.err);
  std::string lines;
  for (const char* material : {"brick", "frosted-glass", "brushed-steel"}) {
    SCOPED_TRACE(material);
    lines += Native(At("json") / (std::string(material) + ".json")) + "\n" +
             Native(At("json") / (std::string(material) + ".files.json")) + "\n";
    EXPECT_EQ(LibraryDocument(SampleLibrary(), material),
              ReadFile(Native(At("json") / (std::string(material) + ".json"))));
    EXPECT_EQ(Filled(ReadFile(Native(ToolData(std::string("export/") + material + ".files.json"))),
                     {{"SAMPLES", LibraryFolderInDocuments()}}),
              ReadFile(Native(At("json") / (std::string(material) + ".files.json"))));
  }
  EXPECT_EQ(lines, run.out);
  EXPECT_THAT(Listing(At("json")), ElementsAre("brick.files.json", "brick.json", "brushed-steel.files.json",
                                               "brushed-steel.json", "frosted-glass.files.json",
                                               "frosted-glass.json"));
}

// From a blob, with the library its assets come from kept open, the
// documents are those of the stored instances, named by the blob's ids, and
// name the packed files as the blob stores them.
TEST_F(Workspace, ExportJsonOfABlobWritesItsMaterialsStoredForm) {
  const Outcome run = RunTool({"export-json", Native(ToolData("sample.blob")), "--library", Native(SampleLibrary()),
                               "-o", Native(At("json"))});
  ASSERT_EQ(0, run.code) << run.err;

  Norva::VelmarAssetReader reader(Norva::UTF8String(Native(SampleLibrary())), Norva::UTF16String());
  ASSERT_TRUE(reader.Read(Norva::UTF8String(Native(ToolData("sample.blob")))));
  Norva::IdSet ids;
  ASSERT_TRUE(reader.AssetIds(ids));
  Norva::VelmarAssetInstanceSet stored;
  ASSERT_TRUE(reader.GetAssets(ids, stored));
  ASSERT_EQ(ids.Size(), stored.Size());
  std::string lines;
  std::vector<std::string> written;
  for (unsigned int i = 0; i < stored.Size(); ++i) {
    Owned instance(stored.At(i));
    Owned appearance(Norva::VelmarUtil::GetGenericInstance(instance.get()));
    if (appearance.get() != instance.get()) continue;  // a texture: inside its material's document
    const std::string id = ids.At(i).Value();
    SCOPED_TRACE(id);
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    ASSERT_TRUE(Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files));
    EXPECT_EQ(std::string(json.Value()), ReadFile(Native(At("json") / (id + ".json"))));
    const bool brick = std::string(json.Value()).find("\"tag\":\t\"brick\"") != std::string::npos;
    EXPECT_EQ(brick ? ReadFile(Native(ToolData("export/blob-brick.files.json"))) : std::string("[]\n"),
              ReadFile(Native(At("json") / (id + ".files.json"))));
    lines += Native(At("json") / (id + ".json")) + "\n" + Native(At("json") / (id + ".files.json")) + "\n";
    written.push_back(id + ".files.json");
    written.push_back(id + ".json");
  }
  EXPECT_EQ(lines, run.out);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, Listing(At("json")));
  EXPECT_EQ(6u, written.size());
}

// --force replaces what a run would otherwise refuse, keeping the
// permission bits of what it replaces.
TEST_F(Workspace, ForceReplacesExistingFiles) {
  dir_.write("out.blob", "old");
  dir_.write(std::string("images/") + kSampleColourImage, "old");
  dir_.write("json/brick.json", "old");
#if !defined(_WIN32)
  ::chmod(Native(At("out.blob")).c_str(), 0640);
#endif
  const std::vector<std::vector<std::string>> kRuns = {
      {"pack", Native(SampleLibrary()), "-o", Native(At("out.blob")), "--force"},
      {"unpack", Native(ToolData("sample.blob")), "-o", Native(At("images")), "--force"},
      {"export-json", Native(SampleLibrary()), "-o", Native(At("json")), "--force"},
  };
  for (const std::vector<std::string>& arguments : kRuns) {
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(0, run.code) << arguments.front() << ": " << run.err;
  }
  EXPECT_EQ(ReadFile(Native(SampleLibrary() / "maps" / "brick-color.png")),
            ReadFile(Native(At("images") / kSampleColourImage)));
  EXPECT_EQ(LibraryDocument(SampleLibrary(), "brick"), ReadFile(Native(At("json/brick.json"))));
  EXPECT_NE("old", ReadFile(Native(At("out.blob"))));
#if !defined(_WIN32)
  struct stat status {};
  ASSERT_EQ(0, ::stat(Native(At("out.blob")).c_str(), &status));
  EXPECT_EQ(0640u, status.st_mode & 0777u);
#endif
}

TEST_F(Workspace, CheckPrintsEachErrorWithItsPlace) {
  dir_.write("corrupt/library.json", "{\"format\": 1, \"identifier\": ");
  dir_.write("missing-image/library.json", R"({"identifier": "lost", "assets": [
  {"id": "lost-map", "schema": "UnifiedBitmapSchema", "type": "texture",
   "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/lost.png", "maps/gone.png"], "flags": 1}]}
]})");
  const struct {
    fs::path library;
    int code;
    std::string out;
  } kCases[] = {
      {SampleLibrary(), 0, Native(SampleLibrary() / "library.json") + ": no errors in 5 assets\n"},
      {At("corrupt"), 1, Native(At("corrupt") / "library.json") + ":1:29: the file ends inside the JSON document\n"},
      {At("missing-image"), 1,
       Native(At("missing-image") / "library.json") +
           ": asset \"lost-map\" names the file \"maps/lost.png\", which is not in the library's folders\n" +
           Native(At("missing-image") / "library.json") +
           ": asset \"lost-map\" names the file \"maps/gone.png\", which is not in the library's folders\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.library.string());
    const Outcome run = RunTool({"check", Native(c.library)});
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.out, run.out);
    EXPECT_EQ("", run.err);
  }
  const Outcome missing = RunTool({"check", Native(At("nowhere"))});
  EXPECT_EQ(1, missing.code);
  EXPECT_EQ("norva-velmar: \"" + Native(At("nowhere")) + "\": no such file or folder\n", missing.err);
}

// The tests run as root, for whom permission bits do not stop a write; the
// immutable attribute does, where the file system has it. Windows has
// neither for folders.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
#if defined(__linux__)
    if (::geteuid() != 0) {
      fs::permissions(folder, fs::owner_read | fs::owner_exe);
      permissions_ = readOnly_ = true;
      return;
    }
    immutable_ = readOnly_ = SetImmutable(true);
#endif
  }
  ~ReadOnlyFolder() {
#if defined(__linux__)
    if (immutable_) SetImmutable(false);
    if (permissions_) fs::permissions(folder_, fs::owner_all);
#endif
  }
  bool readOnly() const { return readOnly_; }

 private:
#if defined(__linux__)
  bool SetImmutable(bool on) const {
    const int descriptor = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
  }
#endif

  fs::path folder_;
  bool readOnly_ = false;
  bool immutable_ = false;
  bool permissions_ = false;
};

TEST_F(Workspace, AReadOnlyOutputFolderFailsAndKeepsNothing) {
  ReadOnlyFolder folder(At("locked"));
  if (!folder.readOnly()) {
    GTEST_SKIP() << "no way to make a folder read-only here: running as root on a file system without the "
                    "immutable attribute, or not on Linux";
  }
  const std::vector<std::vector<std::string>> kRuns = {
      {"pack", Native(SampleLibrary()), "-o", Native(At("locked/out.blob"))},
      {"unpack", Native(ToolData("sample.blob")), "-o", Native(At("locked"))},
      {"export-json", Native(SampleLibrary()), "-o", Native(At("locked"))},
  };
  for (const std::vector<std::string>& arguments : kRuns) {
    SCOPED_TRACE(arguments.front());
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_THAT(run.err, StartsWith("norva-velmar: \"" + Native(At("locked"))));
    EXPECT_THAT(run.err, HasSubstr("cannot be written"));
    EXPECT_THAT(Listing(At("locked")), ElementsAre());
  }
}

#if defined(__linux__)
TEST_F(Workspace, AnOutputThatCannotBeWrittenFailsTheRun) {
  const Outcome run = RunTool({"inspect", Native(SampleLibrary())}, "/dev/full");
  EXPECT_EQ(1, run.code);
  EXPECT_EQ("norva-velmar: the output cannot be written\n", run.err);
}
#endif

}  // namespace
}  // namespace tooltest
