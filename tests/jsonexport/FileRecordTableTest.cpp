/*
 * Checks how a table of file paths classifies, resolves, deduplicates and orders what is added to
 * it. A path goes in through AddFileRecord; a relative one is resolved through the settings of the
 * current asset manager, an absolute one becomes its own full path. The results are read back as
 * tuples in sorted order, either by looking, which leaves the table as it is, or by taking, which
 * empties it. Tests that need a manager share a fixture that installs mocks; the others use a null
 * manager or absolute paths.
 */
#include "jsonexport/FileRecordTable.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"

namespace Norva {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using testsupport::FillText;
using testsupport::TextIs;
using ManagerOverride = corvane::platform::assets::testing::ScopedManagerOverride;

// uri, full path, absolute flag
using Record = std::tuple<std::string, std::string, bool>;

// Tuples compare member by member, so one EXPECT_EQ covers the uri, full path, flag, order and
// number of records.
std::vector<Record> Records(const FileRecordTable& table) {
  std::vector<Record> records;
  for (const FileRecord& record : table.SortedRecords()) {
    records.emplace_back(record.uri, record.fullPath, record.isAbsolute);
  }
  return records;
}

// A leading slash or backslash, or a colon at any position, makes a path absolute. In
// "sub\\name.png" the backslash stands inside, so the path stays relative, and so does the empty
// path.
TEST(FileRecordTableTest, ClassifiesPathsAsWritten) {
  const struct {
    const char* path;
    bool absolute;
  } cases[] = {
      {"wood.png", false},
      {"maps/wood.png", false},
      {"sub\\name.png", false},
      {"./wood.png", false},
      {"", false},
      {"C:\\maps\\wood.png", true},
      {"c:wood.png", true},
      {"\\maps\\wood.png", true},
      {"\\\\server\\share\\wood.png", true},
      {"/textures/wood.png", true},
      {"file:///textures/wood.png", true},
      {"zem:?asset=/x", true},
      // A colon anywhere counts, not only as a drive letter.
      {"maps/wood.png:v2", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAbsoluteFilePath(c.path), c.absolute) << c.path;
  }
}

class FileRecordTableWithManager : public ::testing::Test {
 protected:
  FileRecordTableWithManager() {
    // This is only a default: a test's own EXPECT_CALL with an action takes precedence, which is
    // how one test makes the manager return null settings.
    ON_CALL(manager_, getSettings()).WillByDefault(Return(&settings_));
  }

  NiceMock<testsupport::MockManagerSettings> settings_;
  NiceMock<testsupport::MockAssetLibraryManager> manager_;
  // Declared after the mocks and before the table, because members are destroyed in reverse: the
  // table goes first, then the override, and only then the manager it points to.
  ManagerOverride override_{&manager_};
  FileRecordTable table_;
};

TEST_F(FileRecordTableWithManager, ResolvesARelativePathOnceAndKeepsTheFirstRecord) {
  // WillOnce also fails the test on a second call, so adding the path again must not resolve it
  // again.
  EXPECT_CALL(settings_, resolveFilePath(TextIs("maps/wood.png"), _))
      .WillOnce(FillText<1>("/library/maps/wood.png"));
  table_.AddFileRecord("maps/wood.png");
  table_.AddFileRecord("maps/wood.png");
  EXPECT_EQ(Records(table_), (std::vector<Record>{{"maps/wood.png", "/library/maps/wood.png", false}}));
}

TEST_F(FileRecordTableWithManager, TakesAnAbsolutePathAsItsOwnFullPath) {
  EXPECT_CALL(settings_, resolveFilePath(_, _)).Times(0);
  table_.AddFileRecord("\\\\server\\share\\wood.png");
  table_.AddFileRecord("D:\\maps\\wood.png");
  // The order is not that of insertion: 'D' (0x44) sorts before the backslash (0x5C).
  EXPECT_EQ(Records(table_), (std::vector<Record>{{"D:\\maps\\wood.png", "D:\\maps\\wood.png", true},
                                                  {"\\\\server\\share\\wood.png", "\\\\server\\share\\wood.png", true}}));
}

TEST_F(FileRecordTableWithManager, SortsByThePathAsWrittenAndKeepsTwoTextsOfOneFileApart) {
  ON_CALL(settings_, resolveFilePath(TextIs("wood.png"), _)).WillByDefault(FillText<1>("/library/wood.png"));
  ON_CALL(settings_, resolveFilePath(TextIs("b/stone.png"), _)).WillByDefault(FillText<1>("/library/b/stone.png"));
  table_.AddFileRecord("wood.png");
  table_.AddFileRecord("b/stone.png");
  table_.AddFileRecord("/library/wood.png");
  // No action is set for this path, so the mock returns its default, false, and the full path
  // stays empty.
  table_.AddFileRecord("B.png");
  // The key is the uri, by byte value: '/' (0x2F), 'B' (0x42), 'b' (0x62), 'w' (0x77). The first
  // and last records share a full path and still remain two.
  EXPECT_EQ(Records(table_), (std::vector<Record>{{"/library/wood.png", "/library/wood.png", true},
                                                  {"B.png", "", false},
                                                  {"b/stone.png", "/library/b/stone.png", false},
                                                  {"wood.png", "/library/wood.png", false}}));
}

TEST_F(FileRecordTableWithManager, KeepsARelativePathThatCannotBeResolved) {
  EXPECT_CALL(settings_, resolveFilePath(TextIs("missing.png"), _)).WillOnce(Return(false));
  table_.AddFileRecord("missing.png");
  EXPECT_EQ(Records(table_), (std::vector<Record>{{"missing.png", "", false}}));
}

TEST_F(FileRecordTableWithManager, KeepsARelativePathWhenTheManagerHasNoSettings) {
  EXPECT_CALL(manager_, getSettings()).WillOnce(Return(nullptr));
  table_.AddFileRecord("wood.png");
  EXPECT_EQ(Records(table_), (std::vector<Record>{{"wood.png", "", false}}));
}

TEST(FileRecordTableTest, KeepsARelativePathWithoutManager) {
  ManagerOverride noManager(nullptr);
  FileRecordTable table;
  table.AddFileRecord("wood.png");
  table.AddFileRecord("/abs/wood.png");
  EXPECT_EQ(Records(table), (std::vector<Record>{{"/abs/wood.png", "/abs/wood.png", true}, {"wood.png", "", false}}));
}

TEST(FileRecordTableTest, StartsEmpty) { EXPECT_TRUE(FileRecordTable().SortedRecords().empty()); }

// Taking the records hands out what SortedRecords shows, once: the table is
// empty afterwards and records a path met again anew.
TEST(FileRecordTableTest, TakesTheSortedRecordsOnce) {
  FileRecordTable table;
  table.AddFileRecord("/b/wood.png");
  table.AddFileRecord("C:\\a\\stone.png");
  table.AddFileRecord("/a/brick.png");
  // Must be copied before the records are taken, since taking empties the table.
  const std::vector<Record> shown = Records(table);
  std::vector<Record> taken;
  for (const FileRecord& record : table.TakeSortedRecords()) {
    taken.emplace_back(record.uri, record.fullPath, record.isAbsolute);
  }
  EXPECT_EQ(taken, shown);
  // Spelled out as well, because the comparison above would also pass if both calls gave the same
  // wrong order.
  EXPECT_EQ(taken, (std::vector<Record>{{"/a/brick.png", "/a/brick.png", true},
                                        {"/b/wood.png", "/b/wood.png", true},
                                        {"C:\\a\\stone.png", "C:\\a\\stone.png", true}}));
  EXPECT_TRUE(table.SortedRecords().empty());
  // Had the table kept its memory of known paths, this one would count as a duplicate and be
  // dropped.
  table.AddFileRecord("/b/wood.png");
  EXPECT_EQ(Records(table), (std::vector<Record>{{"/b/wood.png", "/b/wood.png", true}}));
}

// Paths of one document share long beginnings; the order is the bytes' all
// the same: a path before those it begins, bytes from 0x80 after the ASCII
// ones, a NUL byte before every other byte but after the path's end, and
// ties of eight bytes and more settled further on.
TEST(FileRecordTableTest, SortsAlikePathsBytewise) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs; a plain literal would end at the first one.
  const std::vector<std::vector<std::string>> sets = {
      {"/textures/node10.png", "/textures/node1.png", "/textures/node100.png", "/textures/node2.png",
       "/textures/node1.png.bak"},
      {"/t/abcdefgh1", "/t/abcdefgh", "/t/abcdefgh0", "/t/abcdefghZ", "/t/abcdefg"},
      {"/m/\xC3\xA9t\xC3\xA9.png", "/m/zebra.png", "/m/Zebra.png", "/m/\x7F.png"},
      {"/n/a"s, "/n/a\0"s, "/n/a\0b"s, "/n/a\x01"s, "/n/"s},
      {"/only.png"},
  };
  for (const std::vector<std::string>& paths : sets) {
    FileRecordTable table;
    // The size is passed along so that a NUL does not end the path; otherwise "/n/a\0b" would
    // shrink to "/n/a" and vanish as a duplicate.
    for (const std::string& path : paths) table.AddFileRecord(PlatformUTF8String(path.data(), path.size()));
    std::vector<std::string> expected = paths;
    // std::string compares chars as unsigned, so 0xC3 comes after 0x7F even where char is signed.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> sorted;
    for (const FileRecord& record : table.TakeSortedRecords()) sorted.push_back(record.uri);
    EXPECT_EQ(sorted, expected) << paths.front();
  }
}

}  // namespace
}  // namespace Norva
