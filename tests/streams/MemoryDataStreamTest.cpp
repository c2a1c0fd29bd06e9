#include "streams/MemoryDataStream.h"

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Norva::MemoryDataStream;
using corvane::platform::core::io::IDataReadStream;
using corvane::platform::core::io::IDataWriteStream;

const char kTen[] = "0123456789";

// An opened stream holding the ten bytes "0123456789", standing at `position`.
class TenBytes : public ::testing::Test {
 protected:
  TenBytes() {
    stream.open();
    stream.write(kTen, 10);
  }
  MemoryDataStream stream;
};

TEST(MemoryDataStreamTest, NewStreamHoldsNothing) {
  MemoryDataStream stream;
  char byte = 'x';
  EXPECT_FALSE(stream.canRead());
  EXPECT_EQ(0u, stream.read(&byte, 1));
  EXPECT_FALSE(stream.readExact(&byte, 1));
  EXPECT_EQ(0, stream.seekRead(5, 0));
  EXPECT_EQ(0, stream.trySeekRead(0, 2));
  EXPECT_EQ('x', byte);
  EXPECT_EQ(nullptr, stream.Data());
  EXPECT_EQ(0, stream.Capacity());
}

TEST_F(TenBytes, WriteLeavesThePositionAtTheEnd) {
  EXPECT_EQ(10, stream.Position());
  EXPECT_EQ(10, stream.Size());
  EXPECT_EQ(65536, stream.Capacity());
  EXPECT_FALSE(stream.canRead());
  // openRead does not rewind.
  EXPECT_TRUE(stream.openRead());
  EXPECT_EQ(10, stream.Position());

  EXPECT_EQ(0, stream.seekRead(0, 0));
  char out[4] = {};
  EXPECT_EQ(4u, stream.read(out, 4));
  EXPECT_EQ(std::string("0123"), std::string(out, 4));
  EXPECT_EQ(4, stream.Position());
}

TEST_F(TenBytes, ReadStopsAtTheEndOfTheData) {
  stream.seekRead(7, 0);
  char out[8] = {};
  EXPECT_EQ(3u, stream.read(out, 8));
  EXPECT_EQ(std::string("789"), std::string(out, 3));
  EXPECT_EQ(0u, stream.read(out, 8));
}

TEST_F(TenBytes, ReadRefusesANullBufferOrZeroCount) {
  stream.seekRead(0, 0);
  char out = 0;
  EXPECT_EQ(0u, stream.read(nullptr, 4));
  EXPECT_EQ(0u, stream.read(&out, 0));
  EXPECT_FALSE(stream.readExact(nullptr, 4));
  EXPECT_FALSE(stream.readExact(&out, 0));
  EXPECT_EQ(0, stream.Position());
}

TEST_F(TenBytes, ReadExactCopiesAllOrNothing) {
  stream.seekRead(5, 0);
  char out[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  EXPECT_FALSE(stream.readExact(out, 8));
  EXPECT_EQ(5, stream.Position());
  EXPECT_EQ(std::string(8, '-'), std::string(out, 8));
  EXPECT_TRUE(stream.readExact(out, 5));
  EXPECT_EQ(std::string("56789"), std::string(out, 5));
  EXPECT_EQ(10, stream.Position());
}

struct SeekCase {
  std::int64_t distance;
  int origin;
  std::int64_t expected;
};

// Made in sequence: each starts where the previous one left the position.
TEST_F(TenBytes, SeekReadClampsIntoTheData) {
  const SeekCase cases[] = {
      {-3, 2, 7},   // from the end
      {20, 1, 10},  // past the end: clamped
      {-20, 1, 0},  // before the start: clamped
      {4, 7, 4},    // an unknown origin counts from the start
  };
  for (const SeekCase& c : cases) {
    EXPECT_EQ(c.expected, stream.seekRead(c.distance, c.origin)) << c.distance << "," << c.origin;
    EXPECT_EQ(c.expected, stream.Position());
  }
}

// Each made at position 4.
TEST_F(TenBytes, TrySeekReadRefusesTargetsOutsideTheData) {
  const SeekCase cases[] = {
      {10, 0, 4},   // the end is not reachable from the start
      {9, 0, 9},    //
      {0, 0, 0},    //
      {-1, 0, 4},   //
      {-5, 1, 4},   // before the start
      {5, 1, 9},    //
      {6, 1, 4},    // reaches the end from the current position: refused
      {0, 2, 10},   // the end from the end
      {-9, 2, 1},   //
      {-10, 2, 4},  // position 0 is not reachable from the end
      {1, 2, 4},    //
      {1, 3, 4},    // unknown origin
  };
  for (const SeekCase& c : cases) {
    stream.seekRead(4, 0);
    EXPECT_EQ(c.expected, stream.trySeekRead(c.distance, c.origin)) << c.distance << "," << c.origin;
    EXPECT_EQ(c.expected, stream.Position());
  }
}

// Distances at the limits of 64 bits neither overflow nor wrap around.
TEST_F(TenBytes, ExtremeDistancesAreClampedOrRefused) {
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t least = std::numeric_limits<std::int64_t>::min();
  stream.seekRead(4, 0);
  EXPECT_EQ(10, stream.seekRead(most, 1));
  EXPECT_EQ(10, stream.seekRead(most, 2));
  EXPECT_EQ(0, stream.seekRead(least, 2));
  stream.seekRead(4, 0);
  EXPECT_EQ(4, stream.trySeekRead(most, 1));
  EXPECT_EQ(4, stream.trySeekRead(least, 1));
  EXPECT_EQ(4, stream.trySeekRead(least, 2));
  EXPECT_EQ(4, stream.trySeekWrite(least, 1));
  EXPECT_EQ(0, stream.seekWrite(least, 2));
  stream.seekRead(4, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A target no memory can hold is an allocation failure; nothing changes.
  // (AddressSanitizer and ThreadSanitizer report such a request instead of
  // failing it.)
  EXPECT_THROW(stream.seekWrite(most, 1), std::bad_alloc);
  EXPECT_THROW(stream.trySeekWrite(most, 0), std::bad_alloc);
#endif
  EXPECT_EQ(4, stream.Position());
  EXPECT_EQ(10, stream.Size());
  EXPECT_EQ(65536, stream.Capacity());
}

TEST(MemoryDataStreamTest, TrySeekReadFromTheEndOfAnEmptyStreamStays) {
  MemoryDataStream stream;
  stream.open();
  EXPECT_EQ(0, stream.trySeekRead(0, 2));
  EXPECT_EQ(0, stream.trySeekRead(0, 0));
}

struct WriteSeekCase {
  const char* name;
  bool refusing;
  std::int64_t distance;
  int origin;
  std::int64_t expected;
};

// Each made at position 4 of ten bytes.
TEST_F(TenBytes, WriteSeeksDifferOnlyBelowZero) {
  const WriteSeekCase cases[] = {
      {"start, negative", false, -5, 0, 0},    {"start, negative", true, -5, 0, 4},
      {"end, negative", false, -20, 2, 0},     {"end, negative", true, -20, 2, 4},
      {"current, negative", false, -5, 1, 0},  {"current, negative", true, -5, 1, 4},
      {"past the end", false, 20, 0, 20},      {"past the end", true, 20, 0, 20},
      {"end", false, 0, 2, 10},                {"end", true, 3, 2, 13},
      {"forward", false, 2, 1, 6},             {"forward", true, 2, 1, 6},
      {"unknown origin", false, 1, 5, 4},      {"unknown origin", true, 1, 5, 4},
  };
  for (const WriteSeekCase& c : cases) {
    stream.seekRead(4, 0);
    const std::int64_t answer =
        c.refusing ? stream.trySeekWrite(c.distance, c.origin) : stream.seekWrite(c.distance, c.origin);
    EXPECT_EQ(c.expected, answer) << c.name << (c.refusing ? " (refusing)" : " (clamping)");
    EXPECT_EQ(c.expected, stream.Position()) << c.name;
    EXPECT_EQ(10, stream.Size()) << c.name;
  }
}

TEST(MemoryDataStreamTest, GrowthIsExact) {
  MemoryDataStream stream;
  stream.open();
  stream.seekWrite(65535, 0);
  EXPECT_EQ(65536, stream.Capacity());
  const char one = 1;
  EXPECT_EQ(1u, stream.write(&one, 1));
  EXPECT_EQ(65537, stream.Capacity());
  EXPECT_EQ(65536, stream.Size());

  MemoryDataStream large;
  large.open();
  const std::vector<unsigned char> bytes(70000, 0xAB);
  EXPECT_EQ(70000u, large.write(bytes.data(), 70000));
  EXPECT_EQ(70001, large.Capacity());
  EXPECT_EQ(70000, large.Size());
}

TEST(MemoryDataStreamTest, ZeroByteWriteToAFreshStreamAllocatesOneByte) {
  MemoryDataStream stream;
  const char byte = 0;
  EXPECT_EQ(0u, stream.write(&byte, 0));
  EXPECT_EQ(1, stream.Capacity());
  EXPECT_EQ(0, stream.Size());
}

TEST(MemoryDataStreamTest, WriteWithoutOpenGrowsFromNothing) {
  MemoryDataStream stream;
  EXPECT_EQ(10u, stream.write(kTen, 10));
  EXPECT_EQ(11, stream.Capacity());
  EXPECT_EQ(10, stream.Size());
  stream.seekRead(0, 0);
  char out[10] = {};
  EXPECT_TRUE(stream.readExact(out, 10));
  EXPECT_EQ(std::string(kTen, 10), std::string(out, 10));
}

TEST(MemoryDataStreamTest, GrowthKeepsEarlierBytes) {
  MemoryDataStream stream;
  stream.open();
  std::string expected;
  for (int piece = 0; piece < 40; ++piece) {
    const std::string bytes(3000 + piece, static_cast<char>('a' + piece % 26));
    stream.write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    expected += bytes;
  }
  ASSERT_EQ(static_cast<std::int64_t>(expected.size()), stream.Size());
  EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(stream.Data()), expected.size()));
}

TEST(MemoryDataStreamTest, SeekWritePastTheCapacityGrowsToTheTarget) {
  MemoryDataStream stream;
  stream.open();
  EXPECT_EQ(100000, stream.seekWrite(100000, 0));
  EXPECT_EQ(100000, stream.Capacity());
  EXPECT_EQ(0, stream.Size());
  const char one = 1;
  stream.write(&one, 1);
  EXPECT_EQ(100001, stream.Size());
  EXPECT_EQ(100001, stream.Position());
}

// Bytes that no write put there must be zero: they end up in blobs and files.
TEST(MemoryDataStreamTest, GapsLeftBySeeksReadAsZero) {
  struct GapCase {
    const char* name;
    std::int64_t gapEnd;
  };
  const GapCase cases[] = {
      {"inside the opening buffer", 1000},
      {"at the opening capacity", 65536},
      {"past the opening capacity", 200000},
  };
  const char marker = 'M';
  for (const GapCase& c : cases) {
    // Dirty the heap first so that stale bytes would show.
    { std::vector<unsigned char> dirt(300000, 0xCC); }
    MemoryDataStream stream;
    stream.open();
    stream.write(kTen, 10);
    stream.seekWrite(c.gapEnd, 0);
    stream.write(&marker, 1);
    ASSERT_EQ(c.gapEnd + 1, stream.Size()) << c.name;
    const unsigned char* data = stream.Data();
    EXPECT_EQ(std::string(kTen, 10), std::string(reinterpret_cast<const char*>(data), 10)) << c.name;
    std::int64_t nonZero = 0;
    for (std::int64_t i = 10; i < c.gapEnd; ++i) nonZero += data[i] != 0;
    EXPECT_EQ(0, nonZero) << c.name;
    EXPECT_EQ(marker, static_cast<char>(data[c.gapEnd])) << c.name;
  }
}

// The receiver of TakeBuffer owns the whole allocation, not only the data:
// none of it may be stale heap memory, or it could reach a blob or a file.
TEST(MemoryDataStreamTest, TakeBufferHandsOverNoStaleBytes) {
  struct StaleCase {
    const char* name;
    unsigned int written;  // bytes written after open
    std::int64_t seekTo;   // a write-seek afterwards, without a write (0: none)
  };
  const StaleCase cases[] = {
      {"the opening buffer, partly written", 10, 0},
      {"growth that no write reached", 10, 100000},
      {"growth by a write", 70000, 0},
  };
  const std::vector<unsigned char> bytes(70000, 0xAB);
  for (const StaleCase& c : cases) {
    // Dirty blocks of the sizes the stream will ask for, so that stale bytes
    // would show.
    { std::vector<unsigned char> dirt(65536, 0xCC), more(100000, 0xCC), most(70001, 0xCC); }
    MemoryDataStream stream;
    stream.open();
    stream.write(bytes.data(), c.written);
    if (c.seekTo > 0) stream.seekWrite(c.seekTo, 0);
    const std::int64_t capacity = stream.Capacity();
    unsigned int length = 0;
    unsigned char* handed = nullptr;
    stream.TakeBuffer(length, handed);
    ASSERT_NE(nullptr, handed) << c.name;
    EXPECT_EQ(c.written, length) << c.name;
    std::int64_t stale = 0;
    for (std::int64_t i = length; i < capacity; ++i) stale += handed[i] != 0;
    EXPECT_EQ(0, stale) << c.name << ": of " << capacity - length << " bytes past the data";
    EXPECT_EQ(std::string(c.written, '\xAB'), std::string(reinterpret_cast<char*>(handed), length)) << c.name;
    delete[] handed;
  }
}

TEST_F(TenBytes, NullSourceWriteChangesNothing) {
  stream.seekWrite(65536, 0);
  EXPECT_EQ(0u, stream.write(nullptr, 5));
  EXPECT_EQ(65536, stream.Position());
  EXPECT_EQ(10, stream.Size());
  EXPECT_EQ(65536, stream.Capacity());

  MemoryDataStream fresh;
  EXPECT_EQ(0u, fresh.write(nullptr, 5));
  EXPECT_EQ(nullptr, fresh.Data());
  EXPECT_EQ(0, fresh.Capacity());
}

TEST_F(TenBytes, WriteOverExistingDataKeepsTheFurthestEnd) {
  stream.seekWrite(2, 0);
  stream.write("ab", 2);
  EXPECT_EQ(4, stream.Position());
  EXPECT_EQ(10, stream.Size());
  EXPECT_EQ(std::string("01ab456789"), std::string(reinterpret_cast<const char*>(stream.Data()), 10));
}

TEST_F(TenBytes, OpenStartsOver) {
  EXPECT_TRUE(stream.open());
  EXPECT_EQ(0, stream.Size());
  EXPECT_EQ(0, stream.Position());
  EXPECT_EQ(65536, stream.Capacity());
  EXPECT_TRUE(stream.openWrite());
  EXPECT_EQ(0, stream.Size());
}

TEST_F(TenBytes, TakeBufferHandsOverTheData) {
  unsigned int length = 0;
  unsigned char* bytes = nullptr;
  EXPECT_TRUE(stream.TakeBuffer(length, bytes));
  ASSERT_NE(nullptr, bytes);
  EXPECT_EQ(10u, length);
  EXPECT_EQ(std::string(kTen, 10), std::string(reinterpret_cast<char*>(bytes), 10));
  EXPECT_EQ(nullptr, stream.Data());
  EXPECT_EQ(0, stream.Capacity());
  EXPECT_EQ(0, stream.Size());
  EXPECT_EQ(0, stream.Position());
  EXPECT_FALSE(stream.canRead());
  delete[] bytes;  // the stream's destructor must not release it again
}

TEST(MemoryDataStreamTest, TakeBufferOfAnEmptyStreamGivesNull) {
  MemoryDataStream stream;
  unsigned int length = 7;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&length);
  EXPECT_TRUE(stream.TakeBuffer(length, bytes));
  EXPECT_EQ(0u, length);
  EXPECT_EQ(nullptr, bytes);
}

// TakeBuffer hands over only what this check lets through; a blob of 4 GiB
// or more must not reach the caller as its length modulo 4 GiB.
TEST(MemoryDataStreamTest, BlobLengthsFromFourGibibytesOnAreRefused) {
  const std::int64_t fourGiB = std::int64_t{1} << 32;
  struct Case {
    std::int64_t size;
    bool counted;
  };
  const Case cases[] = {
      {0, true},           {10, true}, {fourGiB - 1, true}, {fourGiB, false}, {fourGiB + 10, false},
      {INT64_MAX, false}, {-1, false},
  };
  for (const Case& c : cases) {
    unsigned int length = 7;
    EXPECT_EQ(Norva::ToBlobLength(c.size, length), c.counted) << c.size;
    EXPECT_EQ(length, c.counted ? static_cast<unsigned int>(c.size) : 7u) << c.size;
  }
}

// The writing side is a second interface table at another address; calls
// through either reach the same buffer and position.
TEST(MemoryDataStreamTest, BothInterfaceSidesShareOneStream) {
  MemoryDataStream stream;
  IDataWriteStream* writer = &stream;
  IDataReadStream* reader = &stream;
  ASSERT_NE(static_cast<void*>(writer), static_cast<void*>(reader));
  writer->openWrite();
  writer->write(kTen, 10);
  EXPECT_EQ(10, reader->trySeekRead(0, 2));
  EXPECT_EQ(3, writer->seekWrite(3, 0));
  char out[2] = {};
  EXPECT_EQ(2u, reader->read(out, 2));
  EXPECT_EQ(std::string("34"), std::string(out, 2));
  EXPECT_EQ(5, stream.Position());
}

TEST(MemoryDataStreamTest, AnswersOfTheFixedOperations) {
  MemoryDataStream stream;
  EXPECT_TRUE(stream.close());
  EXPECT_TRUE(stream.closeRead());
  EXPECT_TRUE(stream.closeWrite());
  EXPECT_TRUE(stream.canWrite());
  EXPECT_TRUE(stream.streamAux());
  EXPECT_TRUE(stream.writerAux(1, 2));
  EXPECT_EQ(nullptr, stream.Data());
}

}  // namespace
