// norva-velmar run as a process, as a user runs it: help and version, usage
// errors, a table of bad inputs, each verb's output compared whole, and
// what a run leaves in the folders it was given.

#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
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

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/types.h>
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
const char kSampleColourImage[] = "brick-color~c7df6395a81fe596c5bb9648760e21cd.png";

std::string Native(const fs::path& path) { return path.string(); }

// What the system joins a folder and a name with.
// Text as a JSON string holds it, without the quotes.
std::string JsonEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string Separator() { return Native(fs::path("/").make_preferred()); }

// The text without what the writer of a blob gives anew each time: the id on
// every "asset" line and the blob's own part of each packed URI.
std::string WithoutWritersParts(const std::string& text) {
  // Goes line by line and ends each line with a newline, also a last one that had none. Both sides
  // of a comparison must therefore pass through here.
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Just a line that starts with the word is cut down, so indented lines keep their text. In a
    // URI the 16 hex digits and the slash after them go: "zem:?asset=/0123456789abcdef/a.png"
    // becomes "zem:?asset=/a.png".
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

// The id of the library asset an instance was made from.
std::string DefinitionIdOf(const corvane::platform::assets::IAssetInstance& instance) {
  corvane::platform::core::string::UTF8String id;
  if (corvane::platform::assets::IAssetDefinition* definition = instance.getAssetDefinition()) {
    definition->getId(id);
    definition->release();
  }
  return id.string();
}

// The document the library's own export writes for the asset id of the
// library at folder.
std::string LibraryDocument(const fs::path& folder, const std::string& id) {
  // Works in the test's own process, so the expected text does not come from the run under test.
  Norva::VelmarAssetLibrary library(Norva::UTF8String(folder.string()));
  Owned instance(library.Instantiate(Norva::UTF8String(id)));
  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. A null
  // instance stops at the && and is reported with the id.
  EXPECT_TRUE(instance && Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) << id;
  return json.Value();
}

TEST(ToolCommandLine, HelpOfTheToolAndOfEachVerb) {
  const std::string toolFooter =
      "Exit codes: 0 success, 1 the work failed, 2 usage error.\n"
      "Run 'norva-velmar help VERB' (or 'norva-velmar VERB --help') for the options of a verb.\n";
  for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{{}, {"--help"}, {"-h"}, {"help"}}) {
    SCOPED_TRACE(call.empty() ? "bare" : call.front());
    const Outcome run = RunTool(call);
    EXPECT_EQ(0, run.code);
    EXPECT_THAT(run.out, HasSubstr("\nUsage: norva-velmar [OPTIONS] [VERB]\n"));
    EXPECT_THAT(run.out, HasSubstr("\nVerbs:\n  inspect "));
    EXPECT_THAT(run.out, EndsWith(toolFooter));
    EXPECT_EQ("", run.err);
  }
  // Each verb's help ends with examples of its own, whichever way it is asked.
  for (const char* verb : {"inspect", "pack", "unpack", "export-json", "check"}) {
    SCOPED_TRACE(verb);
    const Outcome asked = RunTool({verb, "--help"});
    EXPECT_EQ(0, asked.code);
    EXPECT_THAT(asked.out, HasSubstr(std::string("\nUsage: norva-velmar ") + verb + " "));
    const std::size_t examples = asked.out.find("\n\nExamples:\n  norva-velmar " + std::string(verb) + " ");
    ASSERT_NE(std::string::npos, examples) << asked.out;
    EXPECT_EQ(std::string::npos, asked.out.find("Exit codes", examples));
    EXPECT_EQ("", asked.err);
    const Outcome helped = RunTool({"help", verb});
    EXPECT_EQ(0, helped.code);
    EXPECT_EQ(asked.out, helped.out);
    EXPECT_EQ(asked.out, RunTool({verb, "-h"}).out);
  }
}

TEST(ToolCommandLine, VersionIsTheProjects) {
  for (const char* flag : {"--version", "-V"}) {
    SCOPED_TRACE(flag);
    const Outcome run = RunTool({flag});
    EXPECT_EQ(0, run.code);
    EXPECT_EQ("norva-velmar " NORVA_PROJECT_VERSION "\n", run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(ToolCommandLine, UsageErrorsExitWithTwo) {
  const std::string blob = Native(ToolData("sample.blob"));
  const std::string verbs = "the verbs are inspect, pack, unpack, export-json, check, export-gltf, import-gltf, preview and help";
  // The whole message, in the tool's own words; the pointer names the verb
  // whose help would have helped.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
    const char* help;
  } kCases[] = {
      {{"explode"}, "\"explode\" is not a verb; " + verbs, ""},
      {{"help", "explode"}, "\"explode\" is not a verb; " + verbs, ""},
      {{"inspect"}, "the argument PATH is missing", " inspect"},
      {{"pack", "library"}, "the option --output is missing", " pack"},
      {{"inspect", blob, "--colour"}, "unknown option \"--colour\"", " inspect"},
      {{"unpack", blob, "second", "-o", "out"}, "unexpected argument \"second\"", " unpack"},
      {{"export-json", blob, "-o"}, "the option --output needs a value (DIR)", " export-json"},
      {{"pack", "library", "-o", "out", "--quiet", "--verbose"}, "--quiet and --verbose do not go together", " pack"},
      {{"unpack", blob, "-o", "-"}, "unpack writes files into a folder; -o - is not one", " unpack"},
      {{"preview", blob, "-o", "-"}, "preview writes its page into a folder; -o - is not one", " preview"},
      {{"export-json", blob, "-o", "-"}, "-o - takes exactly one --asset: the standard output holds one document",
       " export-json"},
      {{"export-json", blob, "-o", "-", "--asset", "a", "--asset", "b"},
       "-o - takes exactly one --asset: the standard output holds one document", " export-json"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const Outcome run = RunTool(c.arguments);
    EXPECT_EQ(2, run.code);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("norva-velmar: " + c.message + "\nRun 'norva-velmar" + c.help + " --help' for more information.\n",
              run.err);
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
    // Must come after all the writes above, since the tests take this listing as the untouched
    // state.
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

  // The id is read from the blob through the library instead of being written down here, so the
  // sample can be made anew without a change to the table.
  static std::string FirstIdOfTheSample() {
    Norva::VelmarAssetReader reader{Norva::UTF16String(), Norva::UTF16String()};
    Norva::IdSet ids;
    if (!reader.Read(Norva::UTF8String(Native(ToolData("sample.blob")))) || !reader.AssetIds(ids) || ids.Size() == 0) {
      // Keeps At(0) from being called on an empty set. The placeholder then shows up in the
      // expected message, and the case that uses it fails with a readable difference.
      return "(no id)";
    }
    return ids.At(0).Value();
  }

  testsupport::TempDir dir_;
  // The names directly in dir_ before a run. Changes deeper down do not show here, which is why
  // the tests look into "taken" and "damaged" on their own.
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
      {{"inspect", "@DIR@/corrupt"}, "@DIR@/corrupt@/@library.json:1:29: the file ends inside the JSON document"},
      {{"pack", "@DIR@/corrupt", "-o", "@DIR@/out.blob"},
       "@DIR@/corrupt@/@library.json:1:29: the file ends inside the JSON document"},
      {{"pack", "@SAMPLES@", "-o", "@DIR@/existing.blob"},
       "\"@DIR@/existing.blob\": already exists; give --force to replace it"},
      {{"pack", "@SAMPLES@", "--asset", "brick", "--asset", "marble", "-o", "@DIR@/out.blob"},
       "\"@SAMPLES@\": the library holds no asset \"marble\""},
      {{"unpack", "@BLOB@", "-o", "@DIR@/taken"}, "\"@DIR@/taken@/@brick-color~c7df6395a81fe596c5bb9648760e21cd.png\": already exists; give --force to replace it"},
      {{"unpack", "@BLOB@", "-o", "@DIR@/existing.blob"}, "\"@DIR@/existing.blob\": is not a folder"},
      {{"export-json", "@SAMPLES@", "-o", "@DIR@/taken"}, "\"@DIR@/taken@/@brick.json\": already exists; give --force to replace it"},
      {{"export-json", "@BLOB@", "-o", "@DIR@/out"},
       "\"@BLOB@\": asset \"@FIRST@\" cannot be written as a document: the material's library \"norva-samples\" "
       "is not open (give its folder with --library)"},
      {{"export-json", "@BLOB@", "--library", "@DIR@/corrupt", "-o", "@DIR@/out"},
       "@DIR@/corrupt@/@library.json:1:29: the file ends inside the JSON document"},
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
  // The state expected after a run: the names from before and the one folder that the test adds.
  // The new name is sorted in, because Listing returns its names sorted.
  std::vector<std::string> withDamaged = before_;
  withDamaged.push_back("damaged/");
  std::sort(withDamaged.begin(), withDamaged.end());
  // Spreads the damage over the blob: with 3700 bytes the step is 100, which gives the 37
  // positions 3, 103 and so on up to 3603. The sample must hold at least 37 bytes for the step to
  // be above zero.
  for (std::size_t position = 3; position < blob.size(); position += blob.size() / 37) {
    SCOPED_TRACE(position);
    // Starts from the intact blob in each round, so one byte differs at a time.
    std::string damaged = blob;
    // XOR with a value other than zero changes whatever byte is there: 0x41 becomes 0x1b, and 0x00
    // becomes 0x5a.
    damaged[position] = static_cast<char>(damaged[position] ^ 0x5a);
    const std::string input = dir_.write("damaged/input.blob", damaged);
    const fs::path out = dir_.path() / "damaged" / "out";
    const Outcome run = RunTool({"unpack", input, "-o", Native(out)});
    // Both results are fine, as the flipped byte may or may not matter to the reader. A run that a
    // signal ended comes back as -1 and fails here.
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << ": " << run.err;
    EXPECT_EQ(withDamaged, Listing(dir_.path()));
    // A refused run may leave no output folder; Listing is then empty and there is nothing to look
    // at.
    for (const std::string& name : Listing(out)) EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    // Without this the next round could find images of this one in its way and be refused for
    // them, as it runs without --force.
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
    // The folder and the library.json inside it must give the same text, so two of the cases share
    // one expected file.
    std::vector<std::string> arguments = {"inspect", Native(c.path)};
    if (c.json) arguments.push_back("--json");
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(0, run.code);
    // The blob's ids can be compared here as they stand, because the blob is checked in and not
    // packed by the test.
    EXPECT_EQ(ReadFile(Native(ToolData(c.expected))), run.out);
    EXPECT_EQ("", run.err);
  }
}

class Workspace : public ::testing::Test {
 protected:
  // Gives a path in the test's own folder and creates nothing; some tests rely on the tool to make
  // the folders, such as "out/images".
  fs::path At(const std::string& name) const { return dir_.path() / name; }
  testsupport::TempDir dir_;
};

// pack writes the blob, unpack makes the very images of the library again,
// with one line per file and nothing else left in the folder.
TEST_F(Workspace, PackAndUnpackGiveBackTheLibrarysImages) {
  const Outcome pack = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("sample.blob"))});
  // Fatal, since the rest of the test reads the blob that this run writes.
  ASSERT_EQ(0, pack.code) << pack.err;
  EXPECT_EQ(Native(At("sample.blob")) + "\n", pack.out);
  EXPECT_EQ("", pack.err);

  const Outcome inspect = RunTool({"inspect", Native(At("sample.blob"))});
  // A fresh blob has ids and URI parts of its own, so both descriptions lose them before they are
  // compared.
  EXPECT_EQ(WithoutWritersParts(ReadFile(Native(ToolData("sample-blob.txt")))), WithoutWritersParts(inspect.out));

  const Outcome unpack = RunTool({"unpack", Native(At("sample.blob")), "-o", Native(At("out/images"))});
  ASSERT_EQ(0, unpack.code) << unpack.err;
  EXPECT_EQ("", unpack.err);
  // The host names each file after its URI; the URIs of this blob carry a
  // part of its own, which the names may carry too.
  const std::vector<std::string> names = Listing(At("out/images"));
  // Fatal, because names[0] and names[1] are read right after it.
  ASSERT_EQ(2u, names.size());
  // The tool's lines are expected in the sorted order that Listing gives.
  EXPECT_EQ(Native(At("out/images") / names[0]) + "\n" + Native(At("out/images") / names[1]) + "\n", unpack.out);
  // In the same sorted order as names, so that index i means the same image in both.
  const char* const kImages[] = {"brick-bump", "brick-color"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(kImages[i]);
    // The hash part is optional: "brick-bump.png" matches, and so does "brick-bump~74aa.png".
    EXPECT_TRUE(std::regex_match(names[i], std::regex(std::string(kImages[i]) + "(~[0-9a-f]+)?\\.png"))) << names[i];
    EXPECT_EQ(ReadFile(Native(SampleLibrary() / "maps" / (std::string(kImages[i]) + ".png"))),
              ReadFile(Native(At("out/images") / names[i])));
  }
  // Also shows that neither run left a temporary file or folder beside its output.
  EXPECT_THAT(Listing(dir_.path()), ElementsAre("out/", "sample.blob"));
}

// Every asset once: one that another connects to comes with it, not again
// on its own.
TEST_F(Workspace, PackWritesTheNamedAssetsAndWhatTheyConnectToOnce) {
  // The definitions are expected in the order in which the blob lists them. In the third case
  // "brick-bump" is named first but still follows "brick", which connects to it, and "brick-color"
  // comes along without being named.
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
    // All the cases write the same out.blob, so from the second one on --force is needed.
    std::vector<std::string> arguments = {"pack", Native(SampleLibrary()), "-o", Native(At("out.blob")), "--force"};
    for (const std::string& asset : c.assets) arguments.insert(arguments.end(), {"--asset", asset});
    const Outcome pack = RunTool(arguments);
    ASSERT_EQ(0, pack.code) << pack.err;
    const Outcome inspect = RunTool({"inspect", Native(At("out.blob"))});
    ASSERT_EQ(0, inspect.code) << inspect.err;
    std::vector<std::string> definitions;
    // The line break and the two spaces tie the match to lines with just this indentation. The
    // regex is a named variable because the iterator refers to it while it runs.
    const std::regex definition("\n  definition: \"([^\"]*)\"");
    for (std::sregex_iterator it(inspect.out.begin(), inspect.out.end(), definition), end; it != end; ++it) {
      // Group 1 is the name between the quotes, without the label.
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
// documents are those of the stored instances, named after the assets they
// were made from, and name the packed files as the blob stores them.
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
    const std::string id = DefinitionIdOf(*instance);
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
  EXPECT_THAT(written, ElementsAre("brick.files.json", "brick.json", "brushed-steel.files.json", "brushed-steel.json",
                                   "frosted-glass.files.json", "frosted-glass.json"));
}

// Packs of one library are the same bytes, and unpacked into one folder they
// give the same files, not a second copy of each; a library whose image
// changed packs it under another name.
TEST_F(Workspace, PacksOfOneLibraryAreTheSame) {
  for (const char* blob : {"first.blob", "second.blob"}) {
    const Outcome pack = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At(blob))});
    ASSERT_EQ(0, pack.code) << pack.err;
  }
  const std::string first = ReadFile(Native(At("first.blob")));
  EXPECT_TRUE(first == ReadFile(Native(At("second.blob"))));
  const Outcome piped = RunTool({"pack", Native(SampleLibrary()), "-o", "-"});
  EXPECT_TRUE(first == piped.out);

  const Outcome unpackFirst = RunTool({"unpack", Native(At("first.blob")), "-o", Native(At("images"))});
  ASSERT_EQ(0, unpackFirst.code) << unpackFirst.err;
  const Outcome unpackSecond = RunTool({"unpack", Native(At("second.blob")), "-o", Native(At("images")), "--force"});
  ASSERT_EQ(0, unpackSecond.code) << unpackSecond.err;
  EXPECT_EQ(unpackFirst.out, unpackSecond.out);
  EXPECT_EQ(2u, Listing(At("images")).size());

  fs::create_directories(At("changed"));
  fs::copy(SampleLibrary(), At("changed"), fs::copy_options::recursive);
  dir_.write("changed/maps/brick-color.png", "another image");
  const Outcome changed = RunTool({"pack", Native(At("changed")), "-o", Native(At("changed.blob"))});
  ASSERT_EQ(0, changed.code) << changed.err;
  const Outcome unpackChanged = RunTool({"unpack", Native(At("changed.blob")), "-o", Native(At("images"))});
  EXPECT_EQ(0, unpackChanged.code) << unpackChanged.err;
  EXPECT_EQ(4u, Listing(At("images")).size());
}

// pack streams its blob: into a file in one pass (the index written again
// once its token is known), into a pipe with every file read twice. Both
// give the very bytes that pack gave when it held the blob whole, recorded
// here: the sample library's blob, and, by size and hash, that of a library
// whose image spans several copy pieces.
TEST_F(Workspace, StreamedPacksAreTheBytesOfTheBlobHeldWhole) {
  const std::string sample = ReadFile(Native(ToolData("sample-packed.blob")));
  const Outcome toFile = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("sample.blob"))});
  ASSERT_EQ(0, toFile.code) << toFile.err;
  EXPECT_TRUE(sample == ReadFile(Native(At("sample.blob"))));
  const Outcome toPipe = RunTool({"pack", Native(SampleLibrary()), "-o", "-"});
  ASSERT_EQ(0, toPipe.code) << toPipe.err;
  EXPECT_TRUE(sample == toPipe.out);

  std::string large((5u << 20) / 2 + 17, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
  dir_.write("large/maps/large.png", large);
  dir_.write("large/maps/small.png", "small image bytes");
  dir_.write("large/library.json", R"({"format": 1, "identifier": "stream-test", "assets": [
  {"id": "large-map", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/large.png"], "flags": 1}]},
  {"id": "small-map", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/small.png"], "flags": 512}]},
  {"id": "wall", "schema": "GenericSchema", "type": "materialappearance", "properties": [{"name": "generic_diffuse", "type": "texture", "connections": ["large-map"]}, {"name": "generic_bump_map", "type": "texture", "connections": ["small-map"]}]}
]}
)");
  const auto sizeAndHash = [](const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
  };
  const std::string expected = "2622328 bytes, hash 2051573817001848793";
  const Outcome largeToFile = RunTool({"pack", Native(At("large")), "-o", Native(At("large.blob"))});
  ASSERT_EQ(0, largeToFile.code) << largeToFile.err;
  EXPECT_EQ(expected, sizeAndHash(ReadFile(Native(At("large.blob")))));
  const Outcome largeToPipe = RunTool({"pack", Native(At("large")), "-o", "-"});
  ASSERT_EQ(0, largeToPipe.code) << largeToPipe.err;
  EXPECT_EQ(expected, sizeAndHash(largeToPipe.out));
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

#if defined(__linux__)
// What a reader at the other end of a pipe receives: opened before the tool
// opens its end, read to the end. Opening the pipe for writing here too lets
// a reader go that no tool ever wrote to.
class PipeReader {
 public:
  explicit PipeReader(const fs::path& pipe) : pipe_(pipe), thread_([this] {
    const int descriptor = ::open(pipe_.c_str(), O_RDONLY);
    if (descriptor < 0) return;
    char piece[4096];
    for (ssize_t got; (got = ::read(descriptor, piece, sizeof piece)) > 0;) bytes_.append(piece, static_cast<std::size_t>(got));
    ::close(descriptor);
  }) {}
  ~PipeReader() { Finish(); }
  // Everything read, once the writers are gone.
  const std::string& Finish() {
    if (thread_.joinable()) {
      const int unblock = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (unblock >= 0) ::close(unblock);
      thread_.join();
    }
    return bytes_;
  }

 private:
  fs::path pipe_;
  std::string bytes_;
  std::thread thread_;
};

// A device or a pipe as the output is written in place, with --force or
// without (it holds no file to lose), and is still a device or a pipe
// afterwards; the pipe's reader receives the blob.
TEST_F(Workspace, DevicesAndPipesAsTheOutputAreWrittenInPlace) {
  const Outcome reference = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("reference.blob"))});
  ASSERT_EQ(0, reference.code) << reference.err;
  ASSERT_EQ(0, ::mkfifo(Native(At("blob.pipe")).c_str(), 0600));
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    std::vector<std::string> toNull = {"pack", Native(SampleLibrary()), "-o", "/dev/null"};
    std::vector<std::string> toPipe = {"pack", Native(SampleLibrary()), "-o", Native(At("blob.pipe"))};
    if (force) {
      toNull.push_back("--force");
      toPipe.push_back("--force");
    }
    const Outcome null = RunTool(toNull);
    EXPECT_EQ(0, null.code) << null.err;
    EXPECT_EQ("/dev/null\n", null.out);
    EXPECT_EQ(fs::character_file, fs::status("/dev/null").type());

    PipeReader reader(At("blob.pipe"));
    const Outcome pipe = RunTool(toPipe);
    EXPECT_EQ(0, pipe.code) << pipe.err;
    EXPECT_EQ(Native(At("blob.pipe")) + "\n", pipe.out);
    EXPECT_TRUE(ReadFile(Native(At("reference.blob"))) == reader.Finish());  // packs are reproducible
    EXPECT_EQ(fs::fifo_file, fs::symlink_status(At("blob.pipe")).type());
  }
  EXPECT_THAT(Listing(dir_.path()), ElementsAre("blob.pipe", "reference.blob"));
}

// A link as the output leads to the file that takes the blob: the file is
// replaced whole (with --force), or made when it is not there yet; the link
// stays a link.
TEST_F(Workspace, ALinkAsTheOutputIsWrittenThrough) {
  dir_.write("files/existing.blob", "old");
  fs::create_symlink(At("files/existing.blob"), At("existing.link"));
  fs::create_symlink(At("files/made.blob"), At("made.link"));

  const Outcome refused = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("existing.link"))});
  EXPECT_EQ(1, refused.code);
  EXPECT_EQ("norva-velmar: \"" + Native(At("existing.link")) + "\": already exists; give --force to replace it\n",
            refused.err);
  EXPECT_EQ("old", ReadFile(Native(At("files/existing.blob"))));

  for (const char* link : {"existing.link", "made.link"}) {
    SCOPED_TRACE(link);
    const Outcome run = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At(link)), "--force"});
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_EQ(Native(At(link)) + "\n", run.out);
    EXPECT_TRUE(fs::is_symlink(At(link)));
  }
  const Outcome inspect = RunTool({"inspect", Native(At("files/existing.blob"))});
  EXPECT_EQ(WithoutWritersParts(ReadFile(Native(ToolData("sample-blob.txt")))), WithoutWritersParts(inspect.out));
  EXPECT_TRUE(ReadFile(Native(At("files/existing.blob"))) == ReadFile(Native(At("files/made.blob"))));
  EXPECT_THAT(Listing(At("files")), ElementsAre("existing.blob", "made.blob"));
  EXPECT_THAT(Listing(dir_.path()), ElementsAre("existing.link", "files/", "made.link"));
}
#endif

// "-" is the standard input for the blob verbs and the standard output for
// pack; there export-json prints the one document asked for, nothing else.
TEST_F(Workspace, TheStandardStreamsCarryBlobsAndADocument) {
  const Outcome pack = RunTool({"pack", Native(SampleLibrary()), "-o", "-"});
  ASSERT_EQ(0, pack.code) << pack.err;
  EXPECT_EQ("", pack.err);
  EXPECT_FALSE(fs::exists(fs::symlink_status("-")));  // no file of that name in the working folder
  dir_.write("piped.blob", pack.out);

  const Outcome inspect = RunTool({"inspect", "-"}, "", Native(At("piped.blob")));
  EXPECT_EQ(0, inspect.code) << inspect.err;
  EXPECT_EQ(WithoutWritersParts(ReadFile(Native(ToolData("sample-blob.txt")))), WithoutWritersParts(inspect.out));

  const Outcome unpack = RunTool({"unpack", "-", "-o", Native(At("images"))}, "", Native(At("piped.blob")));
  ASSERT_EQ(0, unpack.code) << unpack.err;
  const std::vector<std::string> names = Listing(At("images"));
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(ReadFile(Native(SampleLibrary() / "maps" / "brick-bump.png")), ReadFile(Native(At("images") / names[0])));
  EXPECT_EQ(ReadFile(Native(SampleLibrary() / "maps" / "brick-color.png")), ReadFile(Native(At("images") / names[1])));

  // The brick of the checked-in blob, as the library's export writes it.
  Norva::VelmarAssetReader reader(Norva::UTF8String(Native(SampleLibrary())), Norva::UTF16String());
  ASSERT_TRUE(reader.Read(Norva::UTF8String(Native(ToolData("sample.blob")))));
  Norva::IdSet ids;
  ASSERT_TRUE(reader.AssetIds(ids));
  Norva::VelmarAssetInstanceSet stored;
  ASSERT_TRUE(reader.GetAssets(ids, stored));
  std::string brickId;
  std::string brickDocument;
  for (unsigned int i = 0; i < stored.Size(); ++i) {
    Owned instance(stored.At(i));
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    if (Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files) &&
        std::string(json.Value()).find("\"tag\":\t\"brick\"") != std::string::npos) {
      brickId = ids.At(i).Value();
      brickDocument = json.Value();
    }
  }
  ASSERT_FALSE(brickId.empty());
  const Outcome document = RunTool(
      {"export-json", "-", "--library", Native(SampleLibrary()), "--asset", brickId, "-o", "-"}, "",
      Native(ToolData("sample.blob")));
  EXPECT_EQ(0, document.code) << document.err;
  EXPECT_EQ(brickDocument, document.out);
  EXPECT_EQ("", document.err);

  const Outcome notABlob = RunTool({"inspect", "-"}, "", Native(ToolData("sample-blob.txt")));
  EXPECT_EQ(1, notABlob.code);
  EXPECT_EQ("norva-velmar: the standard input is not a blob that can be read (truncated, corrupt or of another kind)\n",
            notABlob.err);
  const Outcome nothing = RunTool({"unpack", "-", "-o", Native(At("nothing"))});
  EXPECT_EQ(1, nothing.code);
  EXPECT_FALSE(fs::exists(At("nothing")));
  EXPECT_THAT(Listing(dir_.path()), ElementsAre("images/", "piped.blob"));
}

#if defined(__linux__)
// A terminal takes no blob; a pseudo-terminal's master side stands in for one.
TEST_F(Workspace, PackRefusesToWriteABlobToATerminal) {
  if (!fs::exists("/dev/ptmx")) GTEST_SKIP() << "no pseudo-terminals here";
  const Outcome run = RunTool({"pack", Native(SampleLibrary()), "-o", "-"}, "/dev/ptmx");
  EXPECT_EQ(1, run.code);
  EXPECT_EQ("norva-velmar: the standard output is a terminal, which takes no blob; give -o FILE, or send it to a "
            "file or a pipe\n",
            run.err);
}
#endif

// --verbose names each file packed and each property a document leaves
// out; --quiet silences the notes, which otherwise say what the run did
// differently from what was asked.
TEST_F(Workspace, QuietAndVerboseSetWhatIsToldOnStderr) {
  dir_.write("library/library.json", R"({
  "format": 1,
  "identifier": "told",
  "assets": [
    {"id": "plaster", "schema": "GenericSchema", "type": "materialappearance",
     "properties": [
       {"name": "UIName", "type": "text", "values": ["Plaster"]},
       {"name": "generic_diffuse", "type": "texture", "connections": ["plaster-map"]},
       {"name": "plaster_notes", "type": "furthertext", "values": ["keep dry"]},
       {"name": "plaster_secret", "type": "text", "values": ["x"], "flags": 2}
     ]},
    {"id": "plaster-map", "schema": "UnifiedBitmapSchema", "type": "texture",
     "properties": [
       {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["plaster.png"], "flags": 1},
       {"name": "map_notes", "type": "furthertext", "values": ["none"]}
     ]}
  ]
})");
  dir_.write("library/plaster.png", "not really a PNG");
  const std::string library = Native(At("library"));
  const std::string note =
      "norva-velmar: note: asset \"plaster-map\" is written with an asset that connects to it, not again on its own\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } kCases[] = {
      {{"pack", library, "--asset", "plaster", "--asset", "plaster-map", "-o", Native(At("a.blob"))}, note},
      {{"pack", library, "--asset", "plaster", "--asset", "plaster-map", "-o", Native(At("b.blob")), "--quiet"}, ""},
      {{"pack", library, "--asset", "plaster", "--asset", "plaster-map", "-o", Native(At("c.blob")), "-v"},
       // In the form the host resolves a library's files in (lexically normal).
       note + "norva-velmar: packed \"" + Native(At("library").lexically_normal() / "plaster.png") + "\"\n"},
      {{"export-json", library, "--asset", "plaster", "-o", Native(At("json"))}, ""},
      {{"export-json", library, "--asset", "plaster", "-o", Native(At("json")), "--force", "--verbose"},
       "norva-velmar: asset \"plaster\": property \"plaster_notes\" is left out of the document: the document has "
       "no section for the further text kind\n"
       "norva-velmar: asset \"plaster\": property \"plaster_secret\" is left out of the document: it is hidden\n"
       "norva-velmar: asset \"plaster\" (its connected \"plaster-map\"): property \"map_notes\" is left out of the "
       "document: the document has no section for the further text kind\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const Outcome run = RunTool(c.arguments);
    EXPECT_EQ(0, run.code) << run.err;
    EXPECT_EQ(c.err, run.err);
  }
}

TEST_F(Workspace, CheckPrintsEachErrorWithItsPlace) {
  dir_.write("corrupt/library.json", "{\"format\": 1, \"identifier\": ");
  dir_.write("missing-image/library.json", R"({"identifier": "lost", "assets": [
  {"id": "lost-map", "schema": "UnifiedBitmapSchema", "type": "texture",
   "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/lost.png", "maps/gone.png"], "flags": 1}]}
]})");
  const std::string missingFile = Native(At("missing-image") / "library.json");
  const std::string missingWarnings =
      missingFile + ":3:78: warning: asset 'lost-map' uri 'unifiedbitmap_Bitmap' names the file 'maps/lost.png', "
                    "which is not in the library's folders\n" +
      missingFile + ":3:95: warning: asset 'lost-map' uri 'unifiedbitmap_Bitmap' names the file 'maps/gone.png', "
                    "which is not in the library's folders\n";
  const struct {
    std::vector<std::string> options;
    fs::path library;
    int code;
    std::string out;
  } kCases[] = {
      {{}, SampleLibrary(), 0, Native(SampleLibrary() / "library.json") + ": no errors in 5 assets\n"},
      {{"--strict"}, SampleLibrary(), 0, Native(SampleLibrary() / "library.json") + ": no errors in 5 assets\n"},
      {{}, At("corrupt"), 1, Native(At("corrupt") / "library.json") + ":1:29: the file ends inside the JSON document\n"},
      // Warnings leave the exit code alone, unless --strict.
      {{}, At("missing-image"), 0, missingWarnings + missingFile + ": no errors in 1 asset, 2 warnings\n"},
      {{"--strict"}, At("missing-image"), 1, missingWarnings + missingFile + ": no errors in 1 asset, 2 warnings\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.library.string());
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(Native(c.library));
    const Outcome run = RunTool(arguments);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.out, run.out);
    EXPECT_EQ("", run.err);
  }
  const Outcome missing = RunTool({"check", Native(At("nowhere"))});
  EXPECT_EQ(1, missing.code);
  EXPECT_EQ("norva-velmar: \"" + Native(At("nowhere")) + "\": no such file or folder\n", missing.err);
}

// A library of several faults: every one in one run, in file order, with
// the suggestions; then the same library mended but for what only warns.
TEST_F(Workspace, CheckTellsEveryFaultOfALibraryInOneRun) {
  dir_.write("woods/library.json", R"({"format": 1, "identifier": "woods",
 "assets": [
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "colour", "values": [[0.5, 0.4, 0.3]]},
    {"name": "generic_bump_map", "type": "texture", "connections": ["oak-floor-bmp"]},
    {"name": "generic_glossiness", "type": "scalar", "values": [1.5], "minimum": 0, "maximum": 1}]},
  {"id": "pine", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "color", "values": [0.7, 0.6, 0.4]}]},
  {"id": "oak-floor-bump", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
    {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/oak-bump.png"], "flags": 1}]}
 ]}
)");
  dir_.write("mended/library.json", R"({"format": 1, "identifier": "mended",
 "assets": [
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "texture", "connections": ["pine"]},
    {"name": "generic_bump_map", "type": "texture", "connections": ["oak-floor-bump"]}]},
  {"id": "pine", "schema": "HardwoodSchema", "type": "material"},
  {"id": "birch", "schema": "WallpaintSchema", "type": "materialappearance"},
  {"id": "oak-floor-bump", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
    {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/oak-bump.png"], "flags": 1}]}
 ]}
)");
  const std::string woods = Native(At("woods") / "library.json");
  const Outcome faults = RunTool({"check", Native(At("woods"))});
  EXPECT_EQ(1, faults.code);
  EXPECT_EQ(woods + ":4:41: property 'generic_diffuse' has the unknown type 'colour'; did you mean 'color'?; the "
                    "types are text, furthertext, uri, boolean, integer, scalar, color, texture, choicelist, uuid, "
                    "reference\n" +
                woods + ":5:69: asset 'oak' texture 'generic_bump_map' connects to 'oak-floor-bmp', which is not an "
                        "asset of this library; did you mean 'oak-floor-bump'?\n" +
                woods + ":6:65: scalar 'generic_glossiness' value 1.5 is above its maximum 1\n" +
                woods + ":8:61: color 'generic_diffuse' value 0.7 is not an array of 3 or 4 numbers; a colour "
                        "property holds a list of colours: write [[r, g, b]]\n",
            faults.out);
  EXPECT_EQ("", faults.err);

  const std::string mended = Native(At("mended") / "library.json");
  const Outcome warnings = RunTool({"check", Native(At("mended"))});
  EXPECT_EQ(0, warnings.code);
  EXPECT_EQ(mended + ":4:68: warning: asset 'oak' texture 'generic_diffuse' connects to 'pine', an asset of type "
                     "'material', not a texture\n" +
                mended + ":6:54: warning: asset 'pine' has the asset type 'material', which the system library "
                         "does not define; the types are materialappearance, texture\n" +
                mended + ":7:29: warning: asset 'birch' has the schema 'WallpaintSchema', which the system "
                         "library does not define; did you mean 'WallPaintSchema'?\n" +
                mended + ":9:64: warning: asset 'oak-floor-bump' uri 'unifiedbitmap_Bitmap' names the file "
                         "'maps/oak-bump.png', which is not in the library's folders\n" +
                mended + ": no errors in 4 assets, 4 warnings\n",
            warnings.out);
}

// --json prints the findings as one array, errors and warnings alike.
TEST_F(Workspace, CheckJsonPrintsTheFindingsAsOneArray) {
  dir_.write("two/library.json", R"({"identifier": "two", "assets": [
  {"id": "a", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "texture", "connections": ["b"]}]},
  {"id": "b", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
    {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["gone.png"], "flags": 1}]}
]})");
  dir_.write("broken/library.json", "{\"identifier\": \"x\", \"assets\": [,]}");
  const std::string two = JsonEscaped(Native(At("two") / "library.json"));
  const Outcome warned = RunTool({"check", "--json", Native(At("two"))});
  EXPECT_EQ(0, warned.code);
  EXPECT_EQ("[{\n"
            "\t\t\"file\":\t\"" + two + "\",\n"
            "\t\t\"line\":\t5,\n"
            "\t\t\"column\":\t64,\n"
            "\t\t\"severity\":\t\"warning\",\n"
            "\t\t\"message\":\t\"asset 'b' uri 'unifiedbitmap_Bitmap' names the file 'gone.png', which is not in "
            "the library's folders\"\n"
            "\t}]\n",
            warned.out);
  const std::string broken = JsonEscaped(Native(At("broken") / "library.json"));
  const Outcome refused = RunTool({"check", "--json", "--strict", Native(At("broken"))});
  EXPECT_EQ(1, refused.code);
  EXPECT_EQ("[{\n"
            "\t\t\"file\":\t\"" + broken + "\",\n"
            "\t\t\"line\":\t1,\n"
            "\t\t\"column\":\t32,\n"
            "\t\t\"severity\":\t\"error\",\n"
            "\t\t\"message\":\t\"expected a value (a string, number, object, array, true, false or null), not ','\"\n"
            "\t}]\n",
            refused.out);
  const Outcome clean = RunTool({"check", "--json", Native(SampleLibrary())});
  EXPECT_EQ(0, clean.code);
  EXPECT_EQ("[]\n", clean.out);
}

// The tests run as root, for whom permission bits do not stop a write; the
// immutable attribute does, where the file system has it. Windows has
// neither for folders.
class ReadOnlyFolder {
 public:
  // Creates the folder before locking it, as nothing could be done inside it afterwards. Outside
  // Linux it stays writable and readOnly() answers false.
  explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
#if defined(__linux__)
    if (::geteuid() != 0) {
      // Read and search for the owner, so the folder can still be listed but no file can be made
      // in it.
      fs::permissions(folder, fs::owner_read | fs::owner_exe);
      permissions_ = readOnly_ = true;
      return;
    }
    immutable_ = readOnly_ = SetImmutable(true);
#endif
  }
  // Undoes whichever lock was set, so that the folder can be changed and removed again. In a test
  // the object must go before the TempDir around it, which holds for a local in the body of a
  // fixture's test.
  ~ReadOnlyFolder() {
#if defined(__linux__)
    if (immutable_) SetImmutable(false);
    if (permissions_) fs::permissions(folder_, fs::owner_all);
#endif
  }
  // False means that the folder could not be locked, and a test that counts on the lock has to be
  // skipped.
  bool readOnly() const { return readOnly_; }

 private:
#if defined(__linux__)
  // Reads the folder's attribute flags, changes the one bit and writes them back, so the other
  // flags stay as they were. Answers false when the folder cannot be opened or the file system
  // refuses one of the two calls.
  bool SetImmutable(bool on) const {
    const int descriptor = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Skipped when the flags could not be read, so that a value made up from zero is not written.
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
  }
#endif

  fs::path folder_;
  bool readOnly_ = false;
  // This and permissions_ record which lock was set; at most one of them is true, and the
  // destructor goes by them.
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

// Under a file-size limit the tool is not killed by SIGXFSZ (exit 153): the
// write fails, the run says so with exit 1, and nothing is left. The limit
// is set in a child, whose default signal disposition the tool inherits.
TEST_F(Workspace, AFileSizeLimitIsAFailedWriteNotADeath) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit bound;
    bound.rlim_cur = bound.rlim_max = 1024;  // the sample blob is about 3 KiB
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(90);
    const Outcome run = RunTool({"pack", Native(SampleLibrary()), "-o", Native(At("out.blob"))});
    const bool said = run.err.find("out.blob") != std::string::npos && run.err.find('\n') == run.err.size() - 1;
    ::_exit(run.code == 1 && said ? 0 : run.code < 0 ? 91 : 92);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "91: the tool died of a signal; 92: another code or message";
  EXPECT_TRUE(Listing(dir_.path()).empty());
}
#endif

}  // namespace
}  // namespace tooltest
