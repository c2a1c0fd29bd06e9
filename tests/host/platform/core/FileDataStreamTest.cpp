// The platform file stream's seeks with an origin that is none of start,
// current position and end: only the plain reading seek moves (counting
// from the start); the others stay where they are. And the end as a reader
// sees it: the file's, also once another writer has grown it, and the
// stream's own written bytes before they reach the file.
#include "corvane/platform/core/FileDataStream.h"

#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "corvane/platform/core/String.h"
#include "support/TempDir.h"

namespace {

namespace core = corvane::platform::core;

TEST(FileDataStreamSeek, UnknownOriginMovesOnlyAPlainReadingSeek) {
  testsupport::TempDir dir;
  const core::string::WideString path(core::string::UTF8String(dir.write("ten.bin", "0123456789").c_str()));
  const struct {
    const char* name;
    std::int64_t (core::io::FileDataStream::*seek)(std::int64_t, int);
    std::int64_t expected;
  } kCases[] = {
      {"seekRead", &core::io::FileDataStream::seekRead, 3},
      {"trySeekRead", &core::io::FileDataStream::trySeekRead, 4},
      {"seekWrite", &core::io::FileDataStream::seekWrite, 4},
      {"trySeekWrite", &core::io::FileDataStream::trySeekWrite, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    core::io::FileDataStream stream(path, L"rb+", 4096);
    ASSERT_TRUE(stream.open());
    ASSERT_EQ(4, stream.seekRead(4, 0));
    EXPECT_EQ(c.expected, (stream.*c.seek)(3, 7));
    EXPECT_TRUE(stream.close());
  }
}

// A reader that met the end (which leaves stdio's end flag set) reads what
// another writer appended since; readExact refuses more than is there and
// leaves the position where it was.
TEST(FileDataStreamEnd, AReaderAtTheEndSeesTheFileGrow) {
  testsupport::TempDir dir;
  const std::string file = dir.write("grows.bin", "0123");
  const core::string::WideString path(core::string::UTF8String(file.c_str()));
  core::io::FileDataStream stream(path, L"rb", 4096);
  ASSERT_TRUE(stream.openRead());
  char bytes[16] = {};
  EXPECT_EQ(4u, stream.read(bytes, sizeof bytes));  // short: the end flag is set
  EXPECT_FALSE(stream.readExact(bytes, 2));
  std::ofstream(file, std::ios::binary | std::ios::app) << "4567";
  EXPECT_EQ(4, stream.trySeekRead(0, 1));
  ASSERT_TRUE(stream.readExact(bytes, 3));
  EXPECT_EQ("456", std::string(bytes, 3));
  EXPECT_FALSE(stream.readExact(bytes, 2));
  EXPECT_EQ(7, stream.trySeekRead(0, 1));
  EXPECT_EQ(8, stream.seekRead(100, 0));  // clamped to the grown end
  EXPECT_TRUE(stream.close());
}

// Bytes the stream wrote and still buffers count for its end and its reads.
TEST(FileDataStreamEnd, WrittenBytesCountBeforeTheyReachTheFile) {
  testsupport::TempDir dir;
  const core::string::WideString path(core::string::UTF8String(dir.file("new.bin").c_str()));
  core::io::FileDataStream stream(path, L"wb+", 4096);
  ASSERT_TRUE(stream.open());
  ASSERT_EQ(6u, stream.write("abcdef", 6));
  EXPECT_EQ(6, stream.seekRead(0, 2));
  ASSERT_EQ(2u, stream.write("gh", 2));
  EXPECT_EQ(8, stream.seekRead(8, 0));
  EXPECT_EQ(2, stream.seekRead(2, 0));
  char bytes[6] = {};
  ASSERT_TRUE(stream.readExact(bytes, 6));
  EXPECT_EQ("cdefgh", std::string(bytes, 6));
  EXPECT_TRUE(stream.close());
}

}  // namespace
