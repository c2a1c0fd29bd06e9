/*
 * Runs a file-backed stream on real files and checks both what each call answers and what ends up
 * on disk. Construction reports no failure by itself; trouble shows later as false, 0 or -1 from
 * the calls. Reading and writing move one common position, which the seeks return. Tests that
 * compare file contents close the stream first, because written bytes may still sit in a buffer.
 */
#include "streams/FileDataStream.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "corvane/platform/core/FileDataStream.h"
#include "norvacore/Strings.h"
#include "support/TempDir.h"

namespace {

using Norva::FileDataStream;
using corvane::platform::core::memory::PooledHeap;
using testsupport::ReadFile;
using testsupport::TempDir;

// Callers pass c_str() of the returned temporary, which lives only until the constructor call
// ends, so the stream cannot keep that pointer for a later open.
std::wstring Wide(const std::string& path) { return Norva::UTF16String(Norva::UTF8String(path.c_str())).Value(); }

// Makes the platform heap refuse for one scope.
class RefusingHeap {
 public:
  RefusingHeap() { PooledHeap::setRefuseAllocations(true); }
  // Lifts the refusal even when a test returns early on a failed assertion, so later tests are not
  // affected. It does not restore an earlier state: with two nested, the inner one would already
  // end the refusal.
  ~RefusingHeap() { PooledHeap::setRefuseAllocations(false); }
};

class FileDataStreamTest : public ::testing::Test {
 protected:
  // The byte at offset n is the digit n, so the bytes read also tell where they were read.
  std::string TenByteFile() { return dir.write("ten.bin", "0123456789"); }
  TempDir dir;
};

TEST_F(FileDataStreamTest, MissingFileStillConstructs) {
  FileDataStream stream(Wide(dir.file("missing.bin")).c_str(), L"rb", 4096);
  // The inner stream object exists even though its file does not; only opening fails.
  ASSERT_TRUE(stream.HasPlatformStream());
  char byte = 'x';
  EXPECT_FALSE(stream.openRead());
  EXPECT_FALSE(stream.canRead());
  EXPECT_EQ(0u, stream.read(&byte, 1));
  EXPECT_FALSE(stream.readExact(&byte, 1));
  EXPECT_EQ(-1, stream.seekRead(0, 0));
  EXPECT_FALSE(stream.closeRead());
  EXPECT_EQ('x', byte);
  EXPECT_FALSE(boost::filesystem::exists(dir.file("missing.bin")));
}

TEST_F(FileDataStreamTest, WithoutPlatformStorageEverythingFails) {
  const std::string path = TenByteFile();
  // Must come after the file is written and before the stream is built, so that the stream's own
  // storage is what gets refused.
  RefusingHeap refusing;
  FileDataStream stream(Wide(path).c_str(), L"rb+", 4096);
  EXPECT_FALSE(stream.HasPlatformStream());
  char byte = 'x';
  EXPECT_FALSE(stream.open());
  EXPECT_FALSE(stream.openRead());
  EXPECT_FALSE(stream.openWrite());
  EXPECT_FALSE(stream.canRead());
  EXPECT_FALSE(stream.canWrite());
  EXPECT_EQ(0u, stream.read(&byte, 1));
  EXPECT_FALSE(stream.readExact(&byte, 1));
  EXPECT_EQ(0u, stream.write(&byte, 1));
  // Failure is -1 because 0 would be a valid position.
  EXPECT_EQ(-1, stream.seekRead(0, 0));
  EXPECT_EQ(-1, stream.trySeekRead(0, 0));
  EXPECT_EQ(-1, stream.seekWrite(0, 0));
  EXPECT_EQ(-1, stream.trySeekWrite(0, 0));
  EXPECT_FALSE(stream.close());
  EXPECT_FALSE(stream.closeRead());
  EXPECT_FALSE(stream.closeWrite());
  EXPECT_FALSE(stream.streamAux());
  EXPECT_FALSE(stream.writerAux(0, 0));
  EXPECT_FALSE(stream.detachFromRead(nullptr));
  EXPECT_EQ('x', byte);
}

TEST_F(FileDataStreamTest, ReadOnlyModeReadsAndNeverWrites) {
  const std::string path = TenByteFile();
  FileDataStream stream(Wide(path).c_str(), L"rb", 4096);
  ASSERT_TRUE(stream.openRead());
  EXPECT_TRUE(stream.canRead());
  char out[10] = {};
  EXPECT_TRUE(stream.readExact(out, 10));
  EXPECT_EQ("0123456789", std::string(out, 10));
  EXPECT_FALSE(stream.canRead());
  EXPECT_EQ(0u, stream.read(out, 1));
  // The end reached does not stick past a seek.
  EXPECT_EQ(2, stream.seekRead(2, 0));
  EXPECT_EQ(2u, stream.read(out, 2));
  EXPECT_EQ("23", std::string(out, 2));
  EXPECT_FALSE(stream.canWrite());
  EXPECT_EQ(0u, stream.write("ab", 2));
  EXPECT_TRUE(stream.closeRead());
  EXPECT_EQ("0123456789", ReadFile(path));
}

TEST_F(FileDataStreamTest, CreateModeReplacesTheFile) {
  const std::string path = TenByteFile();
  {
    FileDataStream stream(Wide(path).c_str(), L"wb+", 4096);
    ASSERT_TRUE(stream.openWrite());
    EXPECT_EQ(3u, stream.write("abc", 3));
    EXPECT_TRUE(stream.closeWrite());
  }
  // The old contents are gone entirely; overwriting in place would have left "abc3456789".
  EXPECT_EQ("abc", ReadFile(path));
}

// Reading and writing share one position, also across changes of direction.
TEST_F(FileDataStreamTest, UpdateModeSharesOnePosition) {
  const std::string path = TenByteFile();
  {
    FileDataStream stream(Wide(path).c_str(), L"rb+", 4096);
    ASSERT_TRUE(stream.open());
    char out[2] = {};
    // Reading "01" moves to 2, "ab" replaces "23" and moves to 4, reading "45" moves to 6, and
    // "cd" replaces "67", leaving "89" as it was. No seek precedes either write, so the stream
    // itself has to cope with the change of direction.
    EXPECT_EQ(2u, stream.read(out, 2));
    EXPECT_EQ("01", std::string(out, 2));
    EXPECT_EQ(2u, stream.write("ab", 2));
    EXPECT_EQ(4, stream.trySeekRead(0, 1));
    EXPECT_EQ(2u, stream.read(out, 2));
    EXPECT_EQ("45", std::string(out, 2));
    EXPECT_EQ(2u, stream.write("cd", 2));
    EXPECT_TRUE(stream.close());
  }
  EXPECT_EQ("01ab45cd89", ReadFile(path));
}

TEST_F(FileDataStreamTest, WrittenBytesReadBackInCreateMode) {
  FileDataStream stream(Wide(dir.file("new.bin")).c_str(), L"wb+", 4096);
  ASSERT_TRUE(stream.openWrite());
  EXPECT_TRUE(stream.open());  // already open: answers so, does not reopen
  EXPECT_EQ(10u, stream.write("0123456789", 10));
  // The write left the position at 10, so reading back needs this seek.
  EXPECT_EQ(0, stream.seekRead(0, 0));
  EXPECT_TRUE(stream.canRead());
  char out[10] = {};
  EXPECT_EQ(10u, stream.read(out, 10));
  EXPECT_EQ("0123456789", std::string(out, 10));
}

struct ForwardCase {
  const char* name;
  int call;  // 0 seekRead, 1 trySeekRead, 2 seekWrite, 3 trySeekWrite
  std::int64_t distance;
  // 0 counts from the start, 1 from the current position, 2 from the end.
  int origin;
  // A refused seek answers the position it left unchanged, which is 4 throughout this table.
  std::int64_t expected;
};

// Each call made at position 4 of a ten-byte file. The refusing forms must
// reach their own refusing counterparts: a clamping seek would move to the
// end where a refusal was asked for, and a reading seek would refuse a
// writing target past the end.
TEST_F(FileDataStreamTest, SeeksReachTheirOwnCounterparts) {
  // Reading targets are limited to 0 through 10, writing targets only from below. From position 4,
  // a distance of -20 aims at -16: the clamping read goes to 0, the refusing one stays at 4. A
  // write seek of 2 from the end lands on 12.
  const ForwardCase cases[] = {
      {"clamping read past the end", 0, 20, 0, 10},
      {"clamping read before the start", 0, -20, 1, 0},
      {"refusing read past the end", 1, 20, 0, 4},
      {"refusing read before the start", 1, -20, 1, 4},
      {"refusing read inside", 1, 3, 1, 7},
      {"clamping write before the start", 2, -5, 0, 0},
      {"clamping write past the end", 2, 20, 0, 20},
      {"refusing write before the start", 3, -5, 0, 4},
      {"refusing write past the end", 3, 20, 0, 20},
      {"refusing write from the end", 3, 2, 2, 12},
  };
  const std::string path = TenByteFile();
  FileDataStream stream(Wide(path).c_str(), L"rb+", 4096);
  ASSERT_TRUE(stream.open());
  for (const ForwardCase& c : cases) {
    // Each case moves the position, possibly to 20, so it is put back to 4 before the next.
    ASSERT_EQ(4, stream.seekRead(4, 0));
    std::int64_t answer = 0;
    switch (c.call) {
      case 0: answer = stream.seekRead(c.distance, c.origin); break;
      case 1: answer = stream.trySeekRead(c.distance, c.origin); break;
      case 2: answer = stream.seekWrite(c.distance, c.origin); break;
      default: answer = stream.trySeekWrite(c.distance, c.origin); break;
    }
    EXPECT_EQ(c.expected, answer) << c.name;
  }
  EXPECT_TRUE(stream.close());
  EXPECT_EQ("0123456789", ReadFile(path));  // seeks alone write nothing
}

TEST_F(FileDataStreamTest, WritingPastTheEndLeavesAZeroGap) {
  const std::string path = TenByteFile();
  {
    FileDataStream stream(Wide(path).c_str(), L"rb+", 4096);
    ASSERT_TRUE(stream.openWrite());
    // Four past the end of ten bytes is 14. The X lands there, offsets 10 to 13 become zeros, and
    // the file grows to 15 bytes.
    EXPECT_EQ(14, stream.seekWrite(4, 2));
    EXPECT_EQ(1u, stream.write("X", 1));
    EXPECT_TRUE(stream.closeWrite());
  }
  EXPECT_EQ(std::string("0123456789") + std::string(4, '\0') + "X", ReadFile(path));
}

// Positions are 64-bit: a file is made sparse past 4 GiB and its end found.
TEST_F(FileDataStreamTest, PositionsPastFourGigabytes) {
  // The cast comes before the shift because 5 << 30 does not fit a 32-bit int. The position is
  // 5368709123; cut to 32 bits it would come out as 1073741827.
  const std::int64_t far = (std::int64_t{5} << 30) + 3;
  FileDataStream stream(Wide(dir.file("sparse.bin")).c_str(), L"wb+", 4096);
  ASSERT_TRUE(stream.openWrite());
  ASSERT_EQ(far, stream.seekWrite(far, 0));
  ASSERT_EQ(1u, stream.write("Z", 1));
  // The single byte at far puts the end at far + 1; one step back from there must land on that
  // byte.
  EXPECT_EQ(far + 1, stream.seekRead(0, 2));
  EXPECT_EQ(far, stream.seekRead(-1, 1));
  char out = 0;
  EXPECT_TRUE(stream.readExact(&out, 1));
  EXPECT_EQ('Z', out);
  EXPECT_EQ(far - 10, stream.trySeekRead(far - 10, 0));
  EXPECT_TRUE(stream.close());
}

TEST_F(FileDataStreamTest, ReadExactRefusesMoreThanIsLeft) {
  FileDataStream stream(Wide(TenByteFile()).c_str(), L"rb", 4096);
  ASSERT_TRUE(stream.openRead());
  stream.seekRead(5, 0);
  char out[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  // Eight bytes are asked for and five are left, so nothing is copied and the position stays at 5,
  // where a plain read still gets those five.
  EXPECT_FALSE(stream.readExact(out, 8));
  EXPECT_EQ(std::string(8, '-'), std::string(out, 8));
  EXPECT_EQ(5, stream.trySeekRead(0, 1));
  EXPECT_EQ(5u, stream.read(out, 8));
  EXPECT_EQ("56789", std::string(out, 5));
}

TEST_F(FileDataStreamTest, CloseReportsAFailedFlush) {
  if (!boost::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FileDataStream stream(L"/dev/full", L"wb+", 4096);
  ASSERT_TRUE(stream.openWrite());
  stream.write("abc", 3);  // buffered: the device refuses only at the flush
  // The earlier write may have reported success, so the answer of the close has to carry the loss.
  EXPECT_FALSE(stream.closeWrite());
}

}  // namespace
