// The tool's parts in process: file names for ids, the progress line,
// atomic writes, and the failure paths that only fakes of the asset API
// reach, run through the same command line as the executable.

#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Failure.h"
#include "Output.h"
#include "Progress.h"
#include "SafeName.h"
#include "Tool.h"
#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace tooltest {
namespace {

namespace assets = corvane::platform::assets;
using ::testing::_;
using ::testing::HasSubstr;
using ::testing::NiceMock;
using ::testing::Return;
using testsupport::ReadFile;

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
    EXPECT_LE(name.size(), 81u);
    EXPECT_EQ(std::string::npos, name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~"));
    const std::string base = name.substr(0, name.find('~'));
    for (const char* device : {"con", "nul", "lpt1"}) EXPECT_NE(device, base);
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_TRUE(names.insert(lower).second) << "met again: " << name;
  }
  const std::string readable = velmar::SafeName("Oak Floor");
  EXPECT_TRUE(std::regex_match(readable, std::regex("Oak_Floor~[0-9a-f]{16}"))) << readable;
}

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

TEST(Progress, StaysSilentWhenNotATerminal) {
  std::ostringstream out;
  FakeClock clock;
  {
    velmar::Progress progress(out, false, "reading assets", 2, clock.Source());
    clock.now += std::chrono::seconds(30);
    progress.Update(1);
  }
  EXPECT_EQ("", out.str());
}

class AtomicWrite : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return dir_.file(name); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (boost::filesystem::directory_iterator it(dir_.path()), end; it != end; ++it) {
      names.push_back(it->path().filename().string());
    }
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

// The process-wide manager, with a fake in front of it that passes every
// call on but the ones a test takes over.
class PassingManager : public ::testing::Test {
 protected:
  PassingManager() : real_(assets::GetIAssetLibraryManager()), override_(&fake_) {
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

  int Run(const std::vector<std::string>& arguments) { return velmar::RunTool(arguments, out, err, false); }

  std::string Sample() const { return std::string(NORVA_SOURCE_DIR) + "/samples/library"; }

  assets::IAssetLibraryManager* real_;
  NiceMock<testsupport::MockAssetLibraryManager> fake_;
  std::ostringstream out;
  std::ostringstream err;
  testsupport::TempDir dir_;

 private:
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
  EXPECT_CALL(fake_, createDeserializer()).WillRepeatedly([&]() -> assets::IAssetDeserializer* {
    host = real_->createDeserializer();
    return &deserializer;
  });
  ON_CALL(deserializer, read(_, _)).WillByDefault([&](auto* stream, auto* request) { return host->read(stream, request); });
  ON_CALL(deserializer, getAsset(_)).WillByDefault([&](const assets::IString& id) { return host->getAsset(id); });
  ON_CALL(deserializer, getAssetCount()).WillByDefault([&] { return host->getAssetCount(); });
  ON_CALL(deserializer, getAssetId(_, _)).WillByDefault([&](unsigned int i, assets::IString& id) {
    return host->getAssetId(i, id);
  });
  ON_CALL(deserializer, getFileSize(_, _)).WillByDefault([&](const assets::IString& uri, std::uint64_t& size) {
    return host->getFileSize(uri, size);
  });
  ON_CALL(deserializer, extractFile(_, _, _, _)).WillByDefault(Return(false));
  ON_CALL(deserializer, release()).WillByDefault([&] {
    host->release();
    host = nullptr;
  });
  const std::string blob = std::string(NORVA_TEST_DATA_DIR) + "/tools/sample.blob";
  EXPECT_EQ(velmar::kExitFailure, Run({"unpack", blob, "-o", dir_.file("out")}));
  EXPECT_EQ("norva-velmar: \"" + dir_.file("out") + "\": 2 of the blob's 2 files cannot be written there\n", err.str());
  EXPECT_EQ("", out.str());
  EXPECT_TRUE(boost::filesystem::is_empty(dir_.path() / "out"));
  EXPECT_EQ(nullptr, host);
}

}  // namespace
}  // namespace tooltest
