#include "norva/VelmarAssetIO.h"

#include <cstdio>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "corvane/platform/core/FileDataStream.h"
#include "support/FileSizeLimit.h"
#include "support/ImmutablePath.h"
#include "support/TempDir.h"

namespace {

using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetIO;
using testsupport::ReadFile;
using testsupport::TempDir;

// The path is taken as UTF-8 and widened to UTF-16, the form both calls take. Going through
// c_str() ends it at the first zero byte.
UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

// Built from the iterator range, so zero bytes are kept and the whole buffer takes part in the
// comparison.
std::string AsText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class BlobFileTest : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so each one starts with a TempDir of its
  // own.
  TempDir dir;
};

struct LoadCase {
  const char* name;
  const char* content;  // null: no file at all
  // Bytes asked for, not the length of the file; it has to stay within the eight bytes of the
  // buffer.
  unsigned int size;
  bool answer;
  const char* buffer;  // the eight buffer bytes afterwards
};

// A load succeeds only when the full size asked for could be read. With "ab" on disk and 4 bytes
// asked, the answer is false, yet the two bytes that were read stay in the buffer: "ab------". A
// caller must not take the buffer as unchanged after a failure.
TEST_F(BlobFileTest, LoadReportsMissingAndShortFiles) {
  const LoadCase cases[] = {
      {"missing file", nullptr, 4, false, "--------"},
      {"exact length", "abcd", 4, true, "abcd----"},
      {"longer file", "abcdefgh", 4, true, "abcd----"},
      {"shorter file", "ab", 4, false, "ab------"},
      {"empty file", "", 4, false, "--------"},
      {"nothing asked", "abcd", 0, true, "--------"},
  };
  for (const LoadCase& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".bin");
    // The case name doubles as the file name, so no case sees the file of another; the null case
    // leaves its path without a file.
    if (c.content != nullptr) dir.write(std::string(c.name) + ".bin", c.content);
    // The dashes make untouched bytes visible, also those past the requested size: asking for 4 of
    // "abcdefgh" must leave the last four as they are.
    std::vector<unsigned char> buffer(8, '-');
    EXPECT_EQ(c.answer, VelmarAssetIO::LoadFileIntoBlob(PathOf(path), c.size, buffer.data())) << c.name;
    EXPECT_EQ(c.buffer, AsText(buffer)) << c.name;
  }
}

// Opening in a mode that creates files would leave an empty one behind, which the second check
// would find.
TEST_F(BlobFileTest, LoadOfAMissingFileMakesNone) {
  const std::string path = dir.file("missing.bin");
  unsigned char byte = 0;
  EXPECT_FALSE(VelmarAssetIO::LoadFileIntoBlob(PathOf(path), 1, &byte));
  EXPECT_FALSE(boost::filesystem::exists(path));
}


// Loading needs read access only.
TEST_F(BlobFileTest, LoadReadsAFileThatCannotBeOpenedForWriting) {
  const std::string path = dir.write("locked.bin", "locked!!");
#if defined(__linux__)
  // The lock is a local object, so it ends before the fixture's folder does. Where it cannot be
  // made, the permission bits are the second way.
  testsupport::ImmutablePath locked(path);
  if (!locked.made()) {
    boost::filesystem::permissions(path, boost::filesystem::owner_read);
  }
  // Permission bits do not stop a privileged user, so the probe finds out whether writing is
  // really refused. Mode "rb+" neither creates nor truncates, so a probe that succeeds leaves the
  // content alone.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb+")) {
    std::fclose(probe);
    GTEST_SKIP() << "no way here to make a file that cannot be opened for writing";
  }
  std::vector<unsigned char> buffer(8, '-');
  EXPECT_TRUE(VelmarAssetIO::LoadFileIntoBlob(PathOf(path), 8, buffer.data()));
  EXPECT_EQ("locked!!", AsText(buffer));
#else
  GTEST_SKIP() << "needs a way to lock a file against writing";
#endif
}

struct SaveCase {
  const char* name;
  const char* target;  // relative to the folder
  const char* previous;  // content before, or null
  std::string bytes;
  bool answer;
  // Whether the target is there after the call, whatever it was before.
  bool exists;
};

// The old content of "old.bin" is 23 bytes and the new one 3, so a save that wrote over the start
// without cutting the file would leave 20 old bytes and fail the comparison. Saving no bytes is a
// success that leaves an empty file.
TEST_F(BlobFileTest, SaveCreatesReplacesAndReportsFailures) {
  const SaveCase cases[] = {
      {"new file", "new.bin", nullptr, "abc", true, true},
      {"replaced file", "old.bin", "much longer old content", "xyz", true, true},
      {"no bytes", "empty.bin", "old", "", true, true},
      {"missing folder", "no/such/folder/file.bin", nullptr, "abc", false, false},
  };
  for (const SaveCase& c : cases) {
    if (c.previous != nullptr) dir.write(c.target, c.previous);
    // For the row without bytes the vector is empty and data() may be null, so a null pointer with
    // size 0 has to be accepted.
    std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
    const std::string path = dir.file(c.target);
    EXPECT_EQ(c.answer, VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(bytes.size()), bytes.data(),
                                                        PathOf(path)))
        << c.name;
    EXPECT_EQ(c.exists, boost::filesystem::exists(path)) << c.name;
    if (c.exists) {
      // Read back only where a file is expected; the row with the missing folder has nothing to
      // read.
      EXPECT_EQ(c.bytes, ReadFile(path)) << c.name;
    }
  }
}

TEST_F(BlobFileTest, SaveReportsAFullDevice) {
  if (!boost::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::vector<unsigned char> bytes(100, 'x');
  // A hundred bytes can sit in a stream's buffer, so the device may refuse them only at the flush
  // or close. That late failure has to reach the answer too.
  EXPECT_FALSE(VelmarAssetIO::SaveBlobToFile(100, bytes.data(), PathOf("/dev/full")));
  // Larger than the stream's buffer: the failure shows at the write itself.
  std::vector<unsigned char> large(1 << 20, 'x');
  EXPECT_FALSE(VelmarAssetIO::SaveBlobToFile(1u << 20, large.data(), PathOf("/dev/full")));
  // A device is written as it stands: nothing may take its name.
  EXPECT_FALSE(boost::filesystem::is_regular_file("/dev/full"));
  EXPECT_TRUE(boost::filesystem::exists("/dev/full"));
}

// A save that fails half way, here at a file-size limit as on a full disk,
// leaves the folder as it was: an older file whole, no new or temporary file.
TEST_F(BlobFileTest, SaveThatFailsHalfWayLeavesTheFolderAsItWas) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a file-size limit";
#else
  // Old and new content are both 400000 bytes, so only the letters tell them apart. The old file
  // is written before the limit of 150000 applies, while the save runs into it part of the way.
  const std::string previous(400000, 'o');
  std::vector<unsigned char> blob(400000, 'n');
  for (const bool existed : {true, false}) {
    // Each pass has a folder of its own, so the second really starts without a file.
    TempDir folder;
    const std::string path = folder.file("blob.bin");
    if (existed) folder.write("blob.bin", previous);
    // Either just "blob.bin" or nothing; a temporary file left behind would make the later list
    // longer.
    const std::vector<std::string> before = testsupport::EntryNames(folder.path());
    const int answer = testsupport::RunWithFileSizeLimit(150000, [&] {
      return VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(blob.size()), blob.data(), PathOf(path));
    });
    // The lambda's bool comes back as an int, so 0 is expected for a save that answered false.
    EXPECT_EQ(0, answer) << existed;
    EXPECT_EQ(before, testsupport::EntryNames(folder.path())) << existed;
    if (existed) {
      // Compared inside EXPECT_TRUE, so a failure does not print two strings of 400000 characters.
      EXPECT_TRUE(ReadFile(path) == previous);
    }
  }
#endif
}

// Where the replacement cannot keep what the old file was, the file is
// written in place, as these saves always were. A folder that takes no new
// file beside a file that takes bytes:
TEST_F(BlobFileTest, SaveIntoAFolderThatTakesNoNewFileWritesTheFileInPlace) {
  const std::string path = dir.write("locked/blob.bin", "precious");
  testsupport::ImmutablePath locked(dir.file("locked"));
  if (!locked.made()) GTEST_SKIP() << "no way here to make a folder that takes no new file";
  std::vector<unsigned char> bytes(100, 'x');
  EXPECT_TRUE(VelmarAssetIO::SaveBlobToFile(100, bytes.data(), PathOf(path)));
  EXPECT_EQ(std::string(100, 'x'), ReadFile(path));
  EXPECT_EQ(std::vector<std::string>{"blob.bin"}, testsupport::EntryNames(dir.file("locked")));
}

// A file with other hard links is written in place: every name of it shows
// the new bytes, and it stays one file.
TEST_F(BlobFileTest, SaveOfAFileWithOtherLinksKeepsThemOneFile) {
  namespace bfs = boost::filesystem;
  const std::string path = dir.write("blob.bin", "much longer old content");
  const std::string other = dir.file("other-name.bin");
  boost::system::error_code error;
  bfs::create_hard_link(path, other, error);
  if (error) GTEST_SKIP() << "no hard links here";
  std::vector<unsigned char> bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(path)));
  EXPECT_EQ("new", ReadFile(path));
  EXPECT_EQ("new", ReadFile(other));
  EXPECT_EQ(2u, bfs::hard_link_count(path));
  EXPECT_EQ((std::vector<std::string>{"blob.bin", "other-name.bin"}), testsupport::EntryNames(dir.path()));
}

#if defined(__linux__)
// The replaced file's owner where the process may give it (root here), and
// the file written in place where it may not: a process of another user
// that may write the file but not own it leaves it its owner's.
TEST_F(BlobFileTest, SaveKeepsTheOwnerOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hand files to other users";
  constexpr uid_t kOtherUser = 4242;
  constexpr uid_t kUnprivileged = 65534;
  std::vector<unsigned char> bytes = {'n', 'e', 'w'};
  const std::string folder = dir.file("shared");
  boost::filesystem::create_directory(folder);
  ASSERT_EQ(0, ::chmod(folder.c_str(), 0777));

  const std::string given = dir.write("shared/given.bin", "old");
  ASSERT_EQ(0, ::chown(given.c_str(), kOtherUser, kOtherUser));
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(given)));
  struct stat status {};
  ASSERT_EQ(0, ::stat(given.c_str(), &status));
  EXPECT_EQ(kOtherUser, status.st_uid);
  EXPECT_EQ(kOtherUser, status.st_gid);
  EXPECT_EQ("new", ReadFile(given));

  const std::string kept = dir.write("shared/kept.bin", "old content");
  ASSERT_EQ(0, ::chmod(kept.c_str(), 0666));
  struct stat before {};
  ASSERT_EQ(0, ::stat(kept.c_str(), &before));
  const pid_t child = ::fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    const bool saved = ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0 &&
                       VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(kept));
    ::_exit(saved ? 0 : 1);
  }
  int exit = -1;
  ASSERT_EQ(child, ::waitpid(child, &exit, 0));
  EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0);
  struct stat after {};
  ASSERT_EQ(0, ::stat(kept.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(0u, after.st_uid);
  EXPECT_EQ("new", ReadFile(kept));
  EXPECT_EQ((std::vector<std::string>{"given.bin", "kept.bin"}), testsupport::EntryNames(folder));
}
#endif

// The replaced file keeps its permission bits, a new one gets the bits any
// new file gets, and a link keeps pointing at the file that takes the bytes.
TEST_F(BlobFileTest, SaveKeepsPermissionsAndLinks) {
#if defined(_WIN32)
  GTEST_SKIP() << "no POSIX permission bits here";
#else
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  namespace bfs = boost::filesystem;
  std::vector<unsigned char> bytes = {'n', 'e', 'w'};
  const std::string kept = dir.write("kept.bin", "old");
  bfs::permissions(kept, bfs::owner_read | bfs::owner_write | bfs::group_read | bfs::others_read);
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(kept)));
  EXPECT_EQ("new", ReadFile(kept));
  EXPECT_EQ(bfs::owner_read | bfs::owner_write | bfs::group_read | bfs::others_read,
            bfs::status(kept).permissions());

  const std::string made = dir.file("made.bin");
  const std::string reference = dir.write("reference.bin", "");
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(made)));
  EXPECT_EQ(bfs::status(reference).permissions(), bfs::status(made).permissions());

  const std::string target = dir.write("target/real.bin", "old");
  const std::string link = dir.file("link.bin");
  bfs::create_symlink(target, link);
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), PathOf(link)));
  EXPECT_TRUE(bfs::is_symlink(link));
  EXPECT_EQ("new", ReadFile(target));
  EXPECT_EQ(std::vector<std::string>{"real.bin"}, testsupport::EntryNames(dir.file("target")));
  EXPECT_EQ((std::vector<std::string>{"kept.bin", "link.bin", "made.bin", "reference.bin", "target"}),
            testsupport::EntryNames(dir.path()));
#endif
}

// Without storage for the platform stream no file can be opened: both
// directions report it and touch nothing.
TEST_F(BlobFileTest, WithoutPlatformStorageBothFail) {
  const std::string existing = dir.write("existing.bin", "keep");
  std::vector<unsigned char> buffer(4, '-');
  // The switch is static and not tied to this test, so it is turned back before the first check.
  // The two answers are held in variables until then.
  corvane::platform::core::memory::PooledHeap::setRefuseAllocations(true);
  const bool loaded = VelmarAssetIO::LoadFileIntoBlob(PathOf(existing), 4, buffer.data());
  const bool saved = VelmarAssetIO::SaveBlobToFile(4, buffer.data(), PathOf(existing));
  corvane::platform::core::memory::PooledHeap::setRefuseAllocations(false);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(saved);
  EXPECT_EQ("----", AsText(buffer));
  EXPECT_EQ("keep", ReadFile(existing));
}

TEST_F(BlobFileTest, SavedBlobLoadsBackByteForByte) {
  std::vector<unsigned char> bytes(300000);
  // The term i / 251 shifts the pattern, which would otherwise repeat after 256 bytes: byte 0 is
  // 0, but byte 256 is 1792 + 1, cut to 1. A block lost, doubled or moved therefore shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  const UTF16String path = PathOf(dir.file("blob.bin"));
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(bytes.size()), bytes.data(), path));
  std::vector<unsigned char> loaded(bytes.size(), 0);
  ASSERT_TRUE(VelmarAssetIO::LoadFileIntoBlob(path, static_cast<unsigned int>(loaded.size()), loaded.data()));
  EXPECT_TRUE(bytes == loaded);
}

TEST_F(BlobFileTest, PathsBeyondAscii) {
  // The literal is split after \xb6 because the following b is a hex digit and would be read as
  // part of the escape.
  const std::string name = "bl\xc3\xb6" "b-\xe6\x9d\x90.bin";  // "blöb-材.bin"
  std::vector<unsigned char> bytes = {1, 2, 3};
  const UTF16String path = PathOf(dir.file(name));
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), path));
  // Here the name is used as plain UTF-8, without PathOf, so the file is found only if the path
  // survived the way through UTF-16.
  EXPECT_EQ(std::string("\x01\x02\x03"), ReadFile(dir.file(name)));
  std::vector<unsigned char> loaded(3, 0);
  EXPECT_TRUE(VelmarAssetIO::LoadFileIntoBlob(path, 3, loaded.data()));
  EXPECT_TRUE(bytes == loaded);
}

}  // namespace
