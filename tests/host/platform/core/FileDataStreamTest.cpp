// The platform file stream's seeks with an origin that is none of start,
// current position and end: only the plain reading seek moves (counting
// from the start); the others stay where they are.
#include "corvane/platform/core/FileDataStream.h"

#include <cstdint>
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

}  // namespace
