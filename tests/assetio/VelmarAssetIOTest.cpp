#include "norva/VelmarAssetIO.h"

#include <cstdio>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "corvane/platform/core/FileDataStream.h"
#include "support/TempDir.h"

namespace {

using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetIO;
using testsupport::ReadFile;
using testsupport::TempDir;

UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

std::string AsText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class BlobFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

struct LoadCase {
  const char* name;
  const char* content;  // null: no file at all
  unsigned int size;
  bool answer;
  const char* buffer;  // the eight buffer bytes afterwards
};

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
    if (c.content != nullptr) dir.write(std::string(c.name) + ".bin", c.content);
    std::vector<unsigned char> buffer(8, '-');
    EXPECT_EQ(c.answer, VelmarAssetIO::LoadFileIntoBlob(PathOf(path), c.size, buffer.data())) << c.name;
    EXPECT_EQ(c.buffer, AsText(buffer)) << c.name;
  }
}

TEST_F(BlobFileTest, LoadOfAMissingFileMakesNone) {
  const std::string path = dir.file("missing.bin");
  unsigned char byte = 0;
  EXPECT_FALSE(VelmarAssetIO::LoadFileIntoBlob(PathOf(path), 1, &byte));
  EXPECT_FALSE(boost::filesystem::exists(path));
}

#if defined(__linux__)
// A file that nobody, root included, may open for writing: an immutable
// file. Unavailable without the capability or on file systems without the
// flag; the test is skipped then.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path) : path_(path) { made_ = SetImmutable(true); }
  ~ImmutableFile() {
    if (made_) SetImmutable(false);
  }
  bool made() const { return made_; }

 private:
  bool SetImmutable(bool on) {
    const int descriptor = ::open(path_.c_str(), O_RDONLY);
    if (descriptor < 0) return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
  }
  std::string path_;
  bool made_ = false;
};
#endif

// Loading needs read access only.
TEST_F(BlobFileTest, LoadReadsAFileThatCannotBeOpenedForWriting) {
  const std::string path = dir.write("locked.bin", "locked!!");
#if defined(__linux__)
  ImmutableFile locked(path);
  if (!locked.made()) {
    boost::filesystem::permissions(path, boost::filesystem::owner_read);
  }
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
  bool exists;
};

TEST_F(BlobFileTest, SaveCreatesReplacesAndReportsFailures) {
  const SaveCase cases[] = {
      {"new file", "new.bin", nullptr, "abc", true, true},
      {"replaced file", "old.bin", "much longer old content", "xyz", true, true},
      {"no bytes", "empty.bin", "old", "", true, true},
      {"missing folder", "no/such/folder/file.bin", nullptr, "abc", false, false},
  };
  for (const SaveCase& c : cases) {
    if (c.previous != nullptr) dir.write(c.target, c.previous);
    std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
    const std::string path = dir.file(c.target);
    EXPECT_EQ(c.answer, VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(bytes.size()), bytes.data(),
                                                        PathOf(path)))
        << c.name;
    EXPECT_EQ(c.exists, boost::filesystem::exists(path)) << c.name;
    if (c.exists) {
      EXPECT_EQ(c.bytes, ReadFile(path)) << c.name;
    }
  }
}

TEST_F(BlobFileTest, SaveReportsAFullDevice) {
  if (!boost::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::vector<unsigned char> bytes(100, 'x');
  EXPECT_FALSE(VelmarAssetIO::SaveBlobToFile(100, bytes.data(), PathOf("/dev/full")));
  // Larger than the stream's buffer: the failure shows at the write itself.
  std::vector<unsigned char> large(1 << 20, 'x');
  EXPECT_FALSE(VelmarAssetIO::SaveBlobToFile(1u << 20, large.data(), PathOf("/dev/full")));
}

// Without storage for the platform stream no file can be opened: both
// directions report it and touch nothing.
TEST_F(BlobFileTest, WithoutPlatformStorageBothFail) {
  const std::string existing = dir.write("existing.bin", "keep");
  std::vector<unsigned char> buffer(4, '-');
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
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  const UTF16String path = PathOf(dir.file("blob.bin"));
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(bytes.size()), bytes.data(), path));
  std::vector<unsigned char> loaded(bytes.size(), 0);
  ASSERT_TRUE(VelmarAssetIO::LoadFileIntoBlob(path, static_cast<unsigned int>(loaded.size()), loaded.data()));
  EXPECT_TRUE(bytes == loaded);
}

TEST_F(BlobFileTest, PathsBeyondAscii) {
  const std::string name = "bl\xc3\xb6" "b-\xe6\x9d\x90.bin";  // "blöb-材.bin"
  std::vector<unsigned char> bytes = {1, 2, 3};
  const UTF16String path = PathOf(dir.file(name));
  ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(3, bytes.data(), path));
  EXPECT_EQ(std::string("\x01\x02\x03"), ReadFile(dir.file(name)));
  std::vector<unsigned char> loaded(3, 0);
  EXPECT_TRUE(VelmarAssetIO::LoadFileIntoBlob(path, 3, loaded.data()));
  EXPECT_TRUE(bytes == loaded);
}

}  // namespace
