// The tool's parts in process: file names for ids, the progress line,
// atomic writes, and the failure paths that only fakes of the asset API
// reach, run through the same command line as the executable.

#include <sys/stat.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Failure.h"
#include "Output.h"
#include "Progress.h"
#include "SafeName.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Tool.h"
#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/FileSizeLimit.h"
#include "support/RunAtOnce.h"
#include "support/TempDir.h"

namespace tooltest {
namespace {

namespace assets = corvane::platform::assets;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::NiceMock;
using ::testing::Return;
using testsupport::ReadFile;

// Lower-case letters, digits, hyphen and underscore need no change, so such an id can be found
// again as its file name.
TEST(SafeName, PlainLowerCaseIdsStayAsTheyAre) {
  for (const char* id : {"brick", "frosted-glass", "oak_2", "0"}) EXPECT_EQ(id, velmar::SafeName(id)) << id;
}

// Whatever the id, one plain name that cannot leave the folder; distinct
// ids keep distinct names even where case is ignored.
TEST(SafeName, AnyOtherIdGetsAPlainDistinctName) {
  const std::string kIds[] = {"Brick", "brick ", "BRICK", "a/b", "a\\b", "a_b", "..", ".", "", "c:x", "con",
                              "NUL", "lpt1", "con.json", "brick.files", "x\n", "\xC3\xA9t\xC3\xA9",
                              std::string(300, 'a'), std::string(300, 'a') + "b", std::string("nul\0x", 5)};
  std::set<std::string> names;
  for (const std::string& id : kIds) {
    SCOPED_TRACE(id);
    const std::string name = velmar::SafeName(id);
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), 97u);
    EXPECT_EQ(std::string::npos, name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~"));
    const std::string base = name.substr(0, name.find('~'));
    for (const char* device : {"con", "nul", "lpt1"}) EXPECT_NE(device, base);
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_TRUE(names.insert(lower).second) << "met again: " << name;
  }
  const std::string readable = velmar::SafeName("Oak Floor");
  EXPECT_TRUE(std::regex_match(readable, std::regex("Oak_Floor~[0-9a-f]{32}"))) << readable;
}

// A name given out counts as taken, even when it was made by adding a number. The second oak
// becomes oak-2, so an id that really is oak-2 has to become oak-2-2, and the third oak goes on to
// oak-3.
TEST(NameBook, ANameMetAgainInARunGetsANumber) {
  velmar::NameBook book;
  EXPECT_EQ("oak", book.Give("oak"));
  EXPECT_EQ("oak-2", book.Give("oak"));
  EXPECT_EQ("oak-2-2", book.Give("oak-2"));
  EXPECT_EQ("oak-3", book.Give("oak"));
}

// A clock the test moves by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  // The function keeps a pointer to this clock, so the clock must outlive the Progress that calls
  // it. The tests declare it outside the block that holds the Progress.
  velmar::Progress::Clock Source() {
    return [this] { return now; };
  }
};

TEST(Progress, ShowsOnATerminalOnlyOnceTheWorkTakesASecond) {
  std::ostringstream out;
  FakeClock clock;
  {
    velmar::Progress progress(out, true, "unpacking assets", 10, clock.Source());
    clock.now += std::chrono::milliseconds(900);
    progress.Update(3);
    EXPECT_EQ("", out.str());
    clock.now += std::chrono::milliseconds(200);
    progress.Update(4);
    EXPECT_EQ("\rnorva-velmar: unpacking assets 4/10 (40%)", out.str());
    clock.now += std::chrono::milliseconds(50);
    progress.Update(5);  // too soon to draw again
    clock.now += std::chrono::milliseconds(200);
    progress.Update(10);
  }
  const std::string longest = "norva-velmar: unpacking assets 10/10 (100%)";
  EXPECT_EQ("\rnorva-velmar: unpacking assets 4/10 (40%)\r" + longest + "\r" + std::string(longest.size(), ' ') + "\r",
            out.str());
}

// Bytes read as people read sizes; the share is rounded down, so that 100%

// The sizes that inspect gives a library's files: a relative path found
// through the library's folder as the export finds it, an absolute one as
// it is; a path that leaves the folder, names a folder or nothing has none.
TEST(LibraryFileSizes, EachPathIsResolvedAsTheExportResolvesIt) {
  testsupport::TempDir folder;
  folder.write("outside.bin", std::string(7, 'x'));
  folder.write("library/maps/a.png", "12345");
  folder.write("library/library.json",
               R"({"identifier": "sizes", "assets": [{"id": "A", "schema": "UnifiedBitmapSchema", "type": "texture"}]})");
  const std::filesystem::path root(folder.path().native());
  const std::unique_ptr<velmar::Source> library = velmar::OpenLibrary(root / "library");
  const velmar::InstanceOwner instance = library->Get("A");
  ASSERT_TRUE(instance);
  const std::vector<std::optional<unsigned long long>> sizes = library->FileSizes(
      *instance, {"maps/a.png", "missing.png", "maps", "../outside.bin", (root / "outside.bin").u8string()});
  EXPECT_EQ((std::vector<std::optional<unsigned long long>>{5ull, std::nullopt, std::nullopt, std::nullopt, 7ull}),
            sizes);
}

// is shown only when all is done, and a total learnt late counts.
TEST(Progress, CountsBytesWithTheirShareOfTheWhole) {
  std::ostringstream out;
  FakeClock clock;
  {
    velmar::Progress progress(out, true, "writing the blob", 0, clock.Source(), velmar::Progress::Unit::kBytes);
    clock.now += std::chrono::seconds(2);
    progress.SetTotal(1300000000);
    progress.Update(1299999999);
    clock.now += std::chrono::seconds(1);
    progress.Update(1300000000);
  }
  EXPECT_EQ("\rnorva-velmar: writing the blob 1.3 GB/1.3 GB (99%)"
            "\rnorva-velmar: writing the blob 1.3 GB/1.3 GB (100%)"
            "\r                                                   \r",
            out.str());
  const struct {
    unsigned long long bytes;
    const char* text;
  } kCounts[] = {{0, "0 B"},           {999, "999 B"},         {1000, "1.0 kB"},       {1049, "1.0 kB"},
                 {999949, "999.9 kB"}, {999950, "1.0 MB"},     {536870912, "536.9 MB"}, {1300000000, "1.3 GB"},
                 {18446744073709551615ULL, "18.4 EB"}};
  for (const auto& count : kCounts) EXPECT_EQ(count.text, velmar::ByteCount(count.bytes)) << count.bytes;
}

// A blob streamed as it is made has no size until it is written: the line
// shows the bytes alone, redrawn no more often than a known total's.
TEST(Progress, ShowsTheBytesAloneWhileTheTotalIsUnknown) {
  std::ostringstream out;
  FakeClock clock;
  {
    velmar::Progress progress(out, true, "writing the blob", velmar::Progress::kUnknownTotal, clock.Source(),
                              velmar::Progress::Unit::kBytes);
    clock.now += std::chrono::seconds(2);
    progress.Update(536870912);
    clock.now += std::chrono::milliseconds(50);
    progress.Update(600000000);  // too soon to draw again
    clock.now += std::chrono::seconds(1);
    progress.Update(1300000000);
  }
  const std::string longest = "norva-velmar: writing the blob 536.9 MB";
  EXPECT_EQ("\r" + longest + "\rnorva-velmar: writing the blob 1.3 GB  \r" + std::string(longest.size(), ' ') + "\r",
            out.str());
}

TEST(Progress, StaysSilentWhenNotATerminal) {
  std::ostringstream out;
  FakeClock clock;
  {
    velmar::Progress progress(out, false, "reading assets", 2, clock.Source());
    // Far past the second after which a terminal would show the line, so only the false flag keeps
    // it silent. The check after the block covers the destructor as well.
    clock.now += std::chrono::seconds(30);
    progress.Update(1);
  }
  EXPECT_EQ("", out.str());
}

// Every test gets a new fixture and so an empty folder of its own, in which a temporary file left
// by a write would show up in Names.
class AtomicWrite : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_.file(name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (boost::filesystem::directory_iterator it(dir_.path()), end; it != end; ++it) {
      names.push_back(it->path().filename().string());
    }
    // A directory is listed in no set order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  testsupport::TempDir dir_;
};

TEST_F(AtomicWrite, WritesANewFileWholeAndLeavesNothingElse) {
  velmar::WriteFile(At("out.blob"), std::string("bytes\0more", 10), false);
  EXPECT_EQ(std::string("bytes\0more", 10), ReadFile(At("out.blob")));
  EXPECT_EQ(std::vector<std::string>{"out.blob"}, Names());
}

TEST_F(AtomicWrite, RefusesAnExistingFileUnlessAllowedAndThenKeepsItsMode) {
  dir_.write("out.blob", "good");
#if !defined(_WIN32)
  ::chmod(At("out.blob").c_str(), 0604);
#endif
  try {
    velmar::WriteFile(At("out.blob"), "new", false);
    ADD_FAILURE() << "an existing file was replaced";
  } catch (const velmar::Failure& failure) {
    EXPECT_EQ("\"" + At("out.blob") + "\": already exists; give --force to replace it", failure.what());
  }
  EXPECT_EQ("good", ReadFile(At("out.blob")));
  velmar::WriteFile(At("out.blob"), "new", true);
  EXPECT_EQ("new", ReadFile(At("out.blob")));
  EXPECT_EQ(std::vector<std::string>{"out.blob"}, Names());
#if !defined(_WIN32)
  struct stat status {};
  ASSERT_EQ(0, ::stat(At("out.blob").c_str(), &status));
  EXPECT_EQ(0604u, status.st_mode & 0777u);
#endif
}

// The command line's output file is written through a link to the file it
// leads to, which is replaced whole; the link stays. A name inside an output
// folder is never followed out of it: the link itself is replaced.
TEST_F(AtomicWrite, WritesThroughALinkOnTheCommandLineAndReplacesOneInAFolder) {
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  dir_.write("elsewhere/target.txt", "old");
  boost::filesystem::create_symlink(dir_.path() / "elsewhere" / "target.txt", dir_.path() / "out.txt");
  EXPECT_THROW(velmar::WriteFile(At("out.txt"), "new", false), velmar::Failure);
  EXPECT_EQ("old", ReadFile(At("elsewhere/target.txt")));
  velmar::WriteFile(At("out.txt"), "new", true);
  EXPECT_TRUE(boost::filesystem::is_symlink(dir_.path() / "out.txt"));
  EXPECT_EQ("new", ReadFile(At("elsewhere/target.txt")));
  EXPECT_EQ(std::vector<std::string>{"target.txt"}, testsupport::EntryNames(dir_.file("elsewhere")));

  // A link to a file that is not there yet makes that file.
  boost::filesystem::create_symlink(dir_.path() / "elsewhere" / "made.txt", dir_.path() / "dangling.txt");
  velmar::WriteFile(At("dangling.txt"), "made", false);
  EXPECT_EQ("made", ReadFile(At("elsewhere/made.txt")));

  const velmar::OutputFolder folder(dir_.path().string(), false);
  EXPECT_THROW(folder.Write("out.txt", "inside"), velmar::Failure);
  const velmar::OutputFolder forced(dir_.path().string(), true);
  forced.Write("out.txt", "inside");
  EXPECT_FALSE(boost::filesystem::is_symlink(dir_.path() / "out.txt"));
  EXPECT_EQ("inside", ReadFile(At("out.txt")));
  EXPECT_EQ("new", ReadFile(At("elsewhere/target.txt")));
}

TEST_F(AtomicWrite, AFolderThatIsNotThereFailsAndMakesNothing) {
  EXPECT_THROW(velmar::WriteFile(At("missing/out.blob"), "new", true), velmar::Failure);
  EXPECT_TRUE(Names().empty());
}

// Two runs that make the same missing folder at once both take it: the
// folder is made first and looked at after.
TEST_F(AtomicWrite, TwoRunsMakingOneFolderAtOnceBothTakeIt) {
  int failed = 0;
  for (int round = 0; round < 100; ++round) {
    const std::string folder = At("r" + std::to_string(round) + "/c");
    std::atomic<int> failures{0};
    testsupport::RunAtOnce(2, [&](int) {
      try {
        velmar::OutputFolder output(folder, true);
      } catch (const velmar::Failure&) {
        ++failures;
      }
    });
    failed += failures.load();
  }
  EXPECT_EQ(0, failed);
}

// Texts of a library or blob that would drive a terminal: ESC, BEL, CR, BS,
// NUL, DEL and a C1 CSI, in a schema, an asset type, a property name, a
// choice entry, an id and a connection that names no asset.
const char kHostileLibrary[] = R"({"format": 1, "identifier": "hostile", "assets": [
  {"id": "a\u001b[2J", "schema": "S\u001b]0;pwned\u0007", "type": "t\r\b\u007f",
   "properties": [
     {"name": "p\u0008\u009b31m", "type": "scalar", "values": [1]},
     {"name": "c", "type": "choicelist", "entries": ["x\u001b[5m"], "values": [0]}
   ]}
]})";
const char kHostileConnection[] = R"({"format": 1, "identifier": "hostile", "assets": [
  {"id": "b", "schema": "S", "type": "t",
   "properties": [{"name": "m", "type": "texture", "connections": ["\u001b]0;gone\u0007"]}]}
]})";

// No byte that a terminal takes for a control, but line ends and the tabs
// of the JSON layout.
bool HasNoControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
  }
  return true;
}

TEST(TerminalText, ControlsAndBytesThatAreNoUtf8ComeOutEscaped) {
  EXPECT_EQ("S\\x1b]0;pwned\\x07", velmar::Printable("S\x1b]0;pwned\x07"));
  const char kControls[] = "\0\b\r\x7f\xC2\x9B \xC2 \xFF \xC3\xA9 \\ \"";
  EXPECT_EQ("\\x00\\x08\\x0d\\x7f\\u009b \\xc2 \\xff \xC3\xA9 \\ \"",
            velmar::Printable(std::string(kControls, sizeof kControls - 1)));
  EXPECT_EQ("\"a\\\"b\\\\c\\n\\x1b\"", velmar::Escaped("a\"b\\c\n\x1b"));
  EXPECT_EQ("[\"\\u009b\\u007f\xC3\xA9\"]", velmar::JsonPrintable("[\"\xC2\x9B\x7F\xC3\xA9\"]"));
}

// Every verb that shows a hostile library's texts, and every message about
// them, prints them escaped.
TEST(HostileTexts, ReachTheTerminalEscaped) {
  testsupport::TempDir dir_;
  dir_.write("lib/library.json", kHostileLibrary);
  dir_.write("bad/library.json", kHostileConnection);
  const std::string library = dir_.file("lib");
  struct Case {
    std::vector<std::string> arguments;
    const char* shows;
  };
  const Case cases[] = {
      {{"inspect", library}, "schema: S\\x1b]0;pwned\\x07 (t\\x0d\\x08\\x7f)"},
      {{"inspect", library}, "p\\x08\\u009b31m: scalar"},
      {{"inspect", library}, "x\\x1b[5m [0]"},
      {{"inspect", library, "--json"}, "\"S\\u001b]0;pwned\\u0007\""},
      {{"inspect", library, "--json"}, "\"p\\b\\u009b31m\""},
      {{"check", dir_.file("bad")}, "'\\u001B]0;gone\\u0007'"},
      {{"pack", library, "--asset", "\x1b]0;x\x07", "-o", dir_.file("out.blob")}, "holds no asset \"\\x1b]0;x\\x07\""},
      {{"export-json", library, "--asset", "\x1b[2J", "-o", dir_.file("json")}, "holds no asset \"\\x1b[2J\""},
      {{"\x1b]0;verb\x07"}, "\"\\x1b]0;verb\\x07\" is not a verb"},
      {{"inspect", library, "--\x1b[2J"}, "\\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.shows);
    std::ostringstream out;
    std::ostringstream err;
    velmar::RunTool(c.arguments, out, err, false);
    EXPECT_TRUE(HasNoControls(out.str())) << out.str();
    EXPECT_TRUE(HasNoControls(err.str())) << err.str();
    EXPECT_THAT(out.str() + err.str(), HasSubstr(c.shows));
  }
}

// The process-wide manager, with a fake in front of it that passes every
// call on but the ones a test takes over.
class PassingManager : public ::testing::Test {
 protected:
  // real_ is declared first and so is fetched before the override is in place; fetched later it
  // could be the fake itself, and the calls passed on would come back without end.
  PassingManager() : real_(assets::GetIAssetLibraryManager()), override_(&fake_) {
    // These are defaults, not expectations: a test replaces one with its own EXPECT_CALL, and
    // NiceMock keeps the other calls from printing warnings.
    ON_CALL(fake_, initialize()).WillByDefault([this] { return real_->initialize(); });
    ON_CALL(fake_, release()).WillByDefault([this] { real_->release(); });
    ON_CALL(fake_, getSettings()).WillByDefault([this] { return real_->getSettings(); });
    ON_CALL(fake_, getSystemLibraryDirectory(_)).WillByDefault([this](assets::IString& directory) {
      return real_->getSystemLibraryDirectory(directory);
    });
    ON_CALL(fake_, openLibrary(_)).WillByDefault([this](const assets::IString& path) { return real_->openLibrary(path); });
    ON_CALL(fake_, closeLibrary(_)).WillByDefault([this](assets::IAssetLibrary* library) { real_->closeLibrary(library); });
    ON_CALL(fake_, findLibrary(_)).WillByDefault([this](const assets::IString& id) { return real_->findLibrary(id); });
    ON_CALL(fake_, createSerializer(_)).WillByDefault([this](const assets::IAssetSerializer::Options& options) {
      return real_->createSerializer(options);
    });
    ON_CALL(fake_, createDeserializer()).WillByDefault([this] { return real_->createDeserializer(); });
  }

  // Runs the tool in this process with its output caught in out and err. Both keep growing over
  // several runs in one test.
  int Run(const std::vector<std::string>& arguments) { return velmar::RunTool(arguments, out, err, false); }

  std::string Sample() const { return std::string(NORVA_SOURCE_DIR) + "/samples/library"; }

  // The manager hands out deserializer, which reads through a deserializer
  // of the host's (host, made with it and ended with it) in all but what a
  // test sets on it itself.
  void ReadThroughTheHost(NiceMock<testsupport::MockAssetDeserializer>& deserializer,
                          assets::IAssetDeserializer*& host) {
    // The calls outlive this function: they hold the test's objects by pointer.
    auto* fake = &deserializer;
    auto** slot = &host;
    EXPECT_CALL(fake_, createDeserializer()).WillRepeatedly([this, fake, slot]() -> assets::IAssetDeserializer* {
      *slot = real_->createDeserializer();
      return fake;
    });
    ON_CALL(deserializer, read(_, _)).WillByDefault([slot](auto* stream, auto* request) {
      return (*slot)->read(stream, request);
    });
    ON_CALL(deserializer, getAsset(_)).WillByDefault([slot](const assets::IString& id) { return (*slot)->getAsset(id); });
    ON_CALL(deserializer, getAssetCount()).WillByDefault([slot] { return (*slot)->getAssetCount(); });
    ON_CALL(deserializer, getAssetId(_, _)).WillByDefault([slot](unsigned int i, assets::IString& id) {
      return (*slot)->getAssetId(i, id);
    });
    ON_CALL(deserializer, getFileSize(_, _)).WillByDefault([slot](const assets::IString& uri, std::uint64_t& size) {
      return (*slot)->getFileSize(uri, size);
    });
    ON_CALL(deserializer, release()).WillByDefault([slot] {
      (*slot)->release();
      *slot = nullptr;
    });
  }

  assets::IAssetLibraryManager* real_;
  NiceMock<testsupport::MockAssetLibraryManager> fake_;
  std::ostringstream out;
  std::ostringstream err;
  testsupport::TempDir dir_;

 private:
  // Declared last, so it is destroyed first: the fake is out of use before it is destroyed.
  assets::testing::ScopedManagerOverride override_;
};

TEST_F(PassingManager, PackFailsWhenTheAssetsCannotBeSerialized) {
  EXPECT_CALL(fake_, createSerializer(_)).WillRepeatedly(Return(nullptr));
  EXPECT_EQ(velmar::kExitFailure, Run({"pack", Sample(), "-o", dir_.file("out.blob")}));
  EXPECT_EQ("norva-velmar: \"" + Sample() +
                "\": its assets cannot be serialized: no asset library manager or serializer is available\n",
            err.str());
  EXPECT_EQ("", out.str());
  EXPECT_FALSE(boost::filesystem::exists(dir_.file("out.blob")));
}

// A deserializer that reads like the host's but cannot write a single file.
TEST_F(PassingManager, UnpackFailsWhenAFileCannotBeWritten) {
  NiceMock<testsupport::MockAssetDeserializer> deserializer;
  assets::IAssetDeserializer* host = nullptr;
  ReadThroughTheHost(deserializer, host);
  ON_CALL(deserializer, extractFile(_, _, _, _)).WillByDefault(Return(false));
  const std::string blob = std::string(NORVA_TEST_DATA_DIR) + "/tools/sample.blob";
  EXPECT_EQ(velmar::kExitFailure, Run({"unpack", blob, "-o", dir_.file("out")}));
  EXPECT_EQ("norva-velmar: \"" + dir_.file("out") + "\": 2 of the blob's 2 files cannot be written there\n", err.str());
  EXPECT_EQ("", out.str());
  EXPECT_TRUE(boost::filesystem::is_empty(dir_.path() / "out"));
  EXPECT_EQ(nullptr, host);
}

// One file of two that cannot be written fails the run as well, and the
// message counts the blob's files: the one written and the one not.
TEST_F(PassingManager, UnpackFailsWhenOneFileOfTwoCannotBeWritten) {
  NiceMock<testsupport::MockAssetDeserializer> deserializer;
  assets::IAssetDeserializer* host = nullptr;
  ReadThroughTheHost(deserializer, host);
  // The first URI asked for is written, every other one fails.
  std::string first;
  ON_CALL(deserializer, extractFile(_, _, _, _))
      .WillByDefault([&](assets::IString& path, const assets::IString& uri, const assets::IString& folder, int flags) {
        if (first.empty()) first = uri.toUtf8();
        return uri.toUtf8() == first && host->extractFile(path, uri, folder, flags);
      });
  const std::string blob = std::string(NORVA_TEST_DATA_DIR) + "/tools/sample.blob";
  EXPECT_EQ(velmar::kExitFailure, Run({"unpack", blob, "-o", dir_.file("out")}));
  EXPECT_EQ("norva-velmar: \"" + dir_.file("out") + "\": 1 of the blob's 2 files cannot be written there\n", err.str());
  EXPECT_EQ("", out.str());
  EXPECT_TRUE(boost::filesystem::is_empty(dir_.path() / "out"));
  EXPECT_EQ(nullptr, host);
}

// A library names its files through its folders: a file path that is
// absolute or climbs out with ".." is an error of check (at the value's
// place) and refused by pack (before anything is written), whatever file it
// names; one that leads out through a link is not found there, which check
// warns of and pack refuses. --allow-outside-files takes absolute paths, for a
// library the user trusts; nothing takes the others.
TEST(OutsideFiles, CheckAndPackRefuseFilePathsLeavingTheLibrary) {
  testsupport::TempDir dir;
  dir.write("secret.txt", "the victim's secret");
  dir.write("lib/maps/oak.png", "oak");
  const bool links = testsupport::SymbolicLinksUnavailable().empty();
  if (links) boost::filesystem::create_symlink(dir.path() / "secret.txt", dir.path() / "lib" / "maps" / "link.png");
  struct Case {
    std::string value;
    bool needsLinks;
    const char* fault;   // in check's line; empty when the library is sound
    bool allowedWhenTrusted;
    bool checkWarns;  // check finds it no error, only a warning
  };
  const std::string absolute = testsupport::Utf8FromPath(dir.path() / "secret.txt");
  const Case cases[] = {
      {"maps/oak.png", false, "", true, false},
      {absolute, false, ", an absolute path;", true, false},
      {"../secret.txt", false, ", a path that leaves the library's folders;", false, false},
      {"maps/../../secret.txt", false, ", a path that leaves the library's folders;", false, false},
      {"maps/link.png", true, ", which is not in the library's folders", false, true},
  };
  for (const Case& c : cases) {
    if (c.needsLinks && !links) continue;
    SCOPED_TRACE(c.value);
    std::string escaped;
    for (char ch : c.value) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    dir.write("lib/library.json", "{\"format\": 1, \"identifier\": \"l\", \"assets\": [\n"
        "  {\"id\": \"oak\", \"schema\": \"UnifiedBitmapSchema\", \"type\": \"texture\", \"properties\": [\n"
        "    {\"name\": \"unifiedbitmap_Bitmap\", \"type\": \"uri\", \"flags\": 1, \"values\": [\"" + escaped + "\"]}]}]}\n");
    boost::system::error_code ignored;
    boost::filesystem::remove(dir.path() / "out.blob", ignored);
    for (bool trusted : {false, true}) {
      std::vector<std::string> check = {"check", dir.file("lib")};
      std::vector<std::string> pack = {"pack", dir.file("lib"), "-o", dir.file("out.blob"), "--force"};
      if (trusted) {
        check.push_back("--allow-outside-files");
        pack.push_back("--allow-outside-files");
      }
      const bool sound = *c.fault == '\0' || (trusted && c.allowedWhenTrusted);
      std::ostringstream out, err;
      EXPECT_EQ(sound || c.checkWarns ? velmar::kExitSuccess : velmar::kExitFailure,
                velmar::RunTool(check, out, err, false))
          << trusted;
      if (!sound) {
        EXPECT_THAT(out.str(), HasSubstr(c.fault)) << trusted;
        // The place of the value: line 3, column 76 of the file above (its opening quote).
        {
          EXPECT_THAT(out.str(), HasSubstr(testsupport::JoinPath(dir.file("lib"), "library.json") +
                                           ":3:76: " + (c.checkWarns ? "warning: " : "") +
                                           "asset 'oak' uri 'unifiedbitmap_Bitmap' names the file"))
              << trusted;
        }
      }
      std::ostringstream packOut, packErr;
      EXPECT_EQ(sound ? velmar::kExitSuccess : velmar::kExitFailure, velmar::RunTool(pack, packOut, packErr, false))
          << trusted << packErr.str();
      EXPECT_EQ(sound, boost::filesystem::exists(dir.path() / "out.blob")) << trusted;
      if (!sound) {
        EXPECT_THAT(packErr.str(), HasSubstr("names the file")) << trusted;
      }
    }
  }
}

// A blob of one bitmap whose file-path value is a packed URI with a byte
// that is no UTF-8, packing `bytes`; laid out as docs/serialized-format.md
// gives it.
std::string BlobWithUriThatIsNoUtf8(const std::string& uri, const std::string& bytes) {
  const auto u32 = [](std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const auto u64 = [&](std::uint64_t value) { return u32(static_cast<std::uint32_t>(value)) + u32(static_cast<std::uint32_t>(value >> 32)); };
  const auto text = [&](const std::string& value) { return u32(static_cast<std::uint32_t>(value.size())) + value; };
  std::string index = u32(0);                                                  // libraries
  index += u32(1) + text("bitmap") + text("UnifiedBitmapSchema") + text("texture");
  index += std::string(1, '\0') + text("") + u32(1);                         // no definition, version, 1 property
  index += text("unifiedbitmap_Bitmap") + u32(4) + u32(1) + std::string(1, '\0');  // type 4, flags 1, not connected
  index += std::string(1, '\1') + u32(1) + text(uri) + u32(0);                // one text value, no connection
  index += u32(1) + text(uri) + u64(0) + u64(bytes.size());                   // the packed file
  return "CVAB" + u32(1) + u64(index.size()) + index + bytes;
}

// inspect finds the packed file of such a URI, as unpack writes it.
TEST(PackedFiles, AUriThatIsNoUtf8IsFoundAsUnpackWritesIt) {
  testsupport::TempDir dir;
  const std::string blob = dir.write("odd.blob", BlobWithUriThatIsNoUtf8("zem:?asset=/\xFFodd.png", "12345"));
  std::ostringstream out, err;
  ASSERT_EQ(velmar::kExitSuccess, velmar::RunTool({"inspect", blob}, out, err, false)) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("files: 1\n    \"zem:?asset=/\xEF\xBF\xBDodd.png\": 5 bytes\n"));
  std::ostringstream unpackOut, unpackErr;
  EXPECT_EQ(velmar::kExitSuccess, velmar::RunTool({"unpack", blob, "-o", dir.file("out")}, unpackOut, unpackErr, false))
      << unpackErr.str();
  EXPECT_EQ(1u, testsupport::EntryNames(dir.path() / "out").size());
}

// A file no blob can hold is named before any byte of it is read: the
// sparse file of 4 GiB takes no disk, and the run ends at once.
TEST(PackedFiles, PackNamesAFileTooLargeForABlobBeforeReadingIt) {
#if defined(_WIN32)
  GTEST_SKIP() << "a sparse file of 4 GiB is not sure to stay sparse there";
#else
  testsupport::TempDir dir;
  dir.write("lib/library.json", R"({"format": 1, "identifier": "l", "assets": [
    {"id": "big", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
      {"name": "unifiedbitmap_Bitmap", "type": "uri", "flags": 1, "values": ["maps/big.png"]}]}]})");
  const std::string big = dir.write("lib/maps/big.png", "");
  boost::filesystem::resize_file(big, std::uint64_t{4} << 30);
  std::ostringstream out, err;
  EXPECT_EQ(velmar::kExitFailure, velmar::RunTool({"pack", dir.file("lib"), "-o", dir.file("out.blob")}, out, err, false));
  EXPECT_THAT(err.str(), HasSubstr("big.png\": 4294967296 bytes, more than a blob can hold"));
  EXPECT_FALSE(boost::filesystem::exists(dir.file("out.blob")));
#endif
}

// unpack --force puts every file in place or none: when the second cannot
// replace what holds its name (a folder), the first file it had replaced is
// put back and nothing of the run stays.
TEST(AllOrNothing, UnpackThatFailsHalfWayPutsBackWhatItReplaced) {
  testsupport::TempDir dir;
  const std::string blob = std::string(NORVA_TEST_DATA_DIR) + "/tools/sample.blob";
  std::ostringstream out, err;
  ASSERT_EQ(velmar::kExitSuccess, velmar::RunTool({"unpack", blob, "-o", dir.file("names")}, out, err, false));
  const std::vector<std::string> names = testsupport::EntryNames(dir.path() / "names");
  ASSERT_EQ(2u, names.size());
  dir.write("out/" + names[0], "the older first file");
  dir.write("out/" + names[1] + "/inside", "a folder under the second name");
  std::ostringstream out2, err2;
  EXPECT_EQ(velmar::kExitFailure, velmar::RunTool({"unpack", blob, "-o", dir.file("out"), "--force"}, out2, err2, false));
  EXPECT_THAT(err2.str(), HasSubstr(names[1]));
  EXPECT_EQ("", out2.str());
  EXPECT_EQ("the older first file", ReadFile(dir.file("out/" + names[0])));
  EXPECT_EQ((std::vector<std::string>{names[0], names[1]}), testsupport::EntryNames(dir.path() / "out"));
}

// The check before the moves is a listing of the output folder; a name
// taken after it is refused by the move itself, and the files moved before
// it are taken out again. What took the name keeps its bytes.
TEST(AllOrNothing, AMoveRefusesANameTakenAfterTheCheck) {
  testsupport::TempDir dir;
  boost::filesystem::create_directories(dir.path() / "out");
  velmar::OutputFolder output(dir.file("out"), false);
  velmar::StagingFolder staging(output);
  staging.Write("a.png", "staged a");
  staging.Write("b.png", "staged b");
  dir.write("out/b.png", "someone else's b");
  try {
    staging.MoveAllInto({"a.png", "b.png"});
    ADD_FAILURE() << "the move over b.png succeeded";
  } catch (const velmar::Failure& failure) {
    EXPECT_EQ("\"" + testsupport::JoinPath(dir.file("out"), "b.png") + "\": already exists; give --force to replace it",
              std::string(failure.what()));
  }
  EXPECT_EQ("someone else's b", ReadFile(dir.file("out/b.png")));
  std::vector<std::string> names = testsupport::EntryNames(dir.path() / "out");
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return name.rfind(".norva-velmar-", 0) == 0; }),
              names.end());
  EXPECT_EQ(std::vector<std::string>{"b.png"}, names);
}

// An export whose files do not all fit (a file-size limit that the first
// ones pass and a later one does not, as a nearly full disk does) leaves
// none of them: the folder holds what it held, older files their bytes.
TEST(AllOrNothing, AnExportThatFailsHalfWayLeavesNoneOfItsFiles) {
#if defined(_WIN32)
  GTEST_SKIP() << "no file-size limit for a child process there";
#else
  const std::string library = std::string(NORVA_SOURCE_DIR) + "/samples/library";
  // frosted-glass.json is about 1 KB and its file list 3 bytes, brick.json
  // about 2.5 KB; the glTF's images are below 1 KB, its document 50 KB.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::uint64_t limit;
    std::map<std::string, std::string> before;
    const char* failing;
  } kCases[] = {
      {"export-json", {"export-json", library, "--asset", "frosted-glass", "--asset", "brick"}, 1500, {}, "brick.json"},
      {"export-json --force over older files",
       {"export-json", library, "--asset", "frosted-glass", "--asset", "brick", "--force"},
       1500,
       {{"frosted-glass.json", "older"}, {"brick.files.json", "older list"}},
       "brick.json"},
      {"export-gltf", {"export-gltf", library}, 10000, {}, "library.gltf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    for (const auto& file : c.before) dir.write("out/" + file.first, file.second);
    boost::filesystem::create_directories(dir.path() / "out");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", dir.file("out")});
    const std::string failing = c.failing;
    const int answer = testsupport::RunWithFileSizeLimit(c.limit, [&] {
      std::ostringstream out, err;
      const int code = velmar::RunTool(arguments, out, err, false);
      return code == velmar::kExitFailure && out.str().empty() && err.str().find(failing) != std::string::npos;
    });
    EXPECT_EQ(1, answer) << "the run did not fail on " << failing;
    std::map<std::string, std::string> after;
    for (const std::string& name : testsupport::EntryNames(dir.path() / "out")) {
      after[name] = ReadFile(dir.file("out/" + name));
    }
    EXPECT_EQ(c.before, after);
  }
#endif
}

// SIGINT and SIGTERM remove what the run registered, a staging folder with
// its files and a named temporary file, and end the run by the same signal.
TEST(Interrupt, RemovesWhatTheRunMadeAndEndsByTheSignal) {
#if defined(_WIN32)
  GTEST_SKIP() << "no handler is installed there";
#else
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    testsupport::TempDir dir;
    boost::filesystem::create_directories(dir.path() / "out");
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      try {
        velmar::RemoveOnInterrupt();
        velmar::OutputFolder output(dir.file("out"), false);
        velmar::StagingFolder staging(output);
        staging.Write("brick.json", "staged");
        const velmar::InterruptCleanup cleanup =
            velmar::InterruptCleanup::File(dir.write("out/.norva-0123456789abcdef.tmp", "half written"));
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        for (;;) ::pause();  // until the signal ends it
      } catch (...) {
        ::_exit(3);
      }
    }
    ::close(ready[1]);
    char said = 0;
    const bool heard = ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    ::kill(child, heard ? signal : SIGKILL);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(heard) << "the child ended with " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(std::vector<std::string>{}, testsupport::EntryNames(dir.path() / "out"));
  }
#endif
}

// Whoever can write the output folder renames each staging folder as it
// appears and puts a link to a folder outside in its place, while unpack
// runs again and again. The folder outside holds files of the very names the
// host gives the blob's files, so that a move or a write through the link
// would show. Runs may fail; none may touch a file outside the output folder.
TEST_F(PassingManager, UnpackTouchesNothingOutsideWhenItsStagingFolderIsSwappedForALink) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows steps go by path; see docs/reliability.md";
#else
  namespace bfs = boost::filesystem;
  const std::string blob = std::string(NORVA_TEST_DATA_DIR) + "/tools/sample.blob";
  ASSERT_EQ(velmar::kExitSuccess, Run({"unpack", blob, "-o", dir_.file("names")}));
  std::map<std::string, std::string> outside;
  for (const std::string& name : testsupport::EntryNames(dir_.path() / "names")) outside[name] = "victim's " + name;
  outside["other.txt"] = "victim's other file";
  for (const auto& file : outside) dir_.write("victim/" + file.first, file.second);
  bfs::create_directory(dir_.path() / "out");

  std::atomic<bool> stop{false};
  std::atomic<int> swapped{0};
  std::thread swapper([&] {
    for (int moved = 0; !stop.load();) {
      for (bfs::directory_iterator it(dir_.path() / "out"), end; it != end; ++it) {
        const std::string name = it->path().filename().string();
        boost::system::error_code error;
        if (name.rfind(".norva-velmar-", 0) != 0 || !bfs::is_directory(it->symlink_status())) continue;
        bfs::rename(it->path(), dir_.path() / ("moved-" + std::to_string(moved++)), error);
        if (error) continue;
        bfs::create_directory_symlink(dir_.path() / "victim", it->path(), error);
        if (!error) ++swapped;
        break;  // the listing no longer holds
      }
    }
  });
  int succeeded = 0;
  for (int round = 0; round < 40; ++round) {
    out.str("");
    err.str("");
    if (Run({"unpack", blob, "-o", dir_.file("out"), "--force"}) == velmar::kExitSuccess) ++succeeded;
  }
  stop = true;
  swapper.join();

  std::map<std::string, std::string> found;
  for (const std::string& name : testsupport::EntryNames(dir_.path() / "victim")) {
    found[name] = ReadFile(dir_.file("victim/" + name));
  }
  EXPECT_EQ(outside, found) << swapped.load() << " swaps, " << succeeded << " of 40 runs succeeded";
  EXPECT_GT(swapped.load(), 0);
  // The links the swapper left are removed with the folder; the moved
  // staging folders were emptied through their handles.
  for (bfs::directory_iterator it(dir_.path() / "out"), end; it != end; ++it) {
    if (bfs::is_symlink(it->symlink_status())) bfs::remove(it->path());
  }
#endif
}

}  // namespace
}  // namespace tooltest
