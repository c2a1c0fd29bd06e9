// A growable byte buffer behind the platform stream interface.
//
// The asset reader fills one with a serialized blob and lets the asset API
// read from it; the asset writer lets the asset API write into one and takes
// the bytes away with TakeBuffer. Reading and writing share one position.
//
// Growth is exact: a write that reaches the capacity reallocates to one byte
// past its end and copies the whole old buffer, so writers should write in
// large pieces. No byte that leaves the stream is stale heap memory: data
// bytes that no write put there (the gap that a forward write-seek leaves
// before a later write) read as zero, and TakeBuffer clears the room past the
// data before it hands the buffer over. Allocation failures throw
// std::bad_alloc; everything else is answered. One thread at a time.
#pragma once

#include <cstdint>

#include "corvane/platform/core/DataStream.h"

namespace Norva {

// The length of a blob of `size` bytes as blobs are counted (unsigned int);
// false, leaving length alone, when size is below 0 or 4 GiB or more.
bool ToBlobLength(std::int64_t size, unsigned int& length);

class MemoryDataStream : public corvane::platform::core::io::IDataStream {
 public:
  // Holds no buffer; capacity, size and position are 0.
  MemoryDataStream();
  ~MemoryDataStream() override;

  // Reading side. openRead/closeRead change nothing (openRead does not
  // rewind). read copies up to count bytes from the position; 0 for a null
  // buffer, a zero count or no data left. readExact copies all count bytes or
  // nothing.
  bool openRead() override;
  bool closeRead() override;
  bool canRead() override;
  unsigned int read(void* buffer, unsigned int count) override;
  bool readExact(void* buffer, unsigned int count) override;
  // Clamps the target into [0, size]; an unknown origin counts from the start.
  std::int64_t seekRead(std::int64_t distance, int origin) override;
  // Moves only to a target inside the data (from the end: -size < d <= 0);
  // answers the possibly unchanged position.
  std::int64_t trySeekRead(std::int64_t distance, int origin) override;

  // open and openWrite start over with a fresh 65536-byte buffer.
  bool open() override;
  bool close() override;
  bool streamAux() override;

  bool openWrite() override;
  bool closeWrite() override;
  bool canWrite() override;
  // Copies count bytes at the position, growing the buffer as needed, and
  // answers count. A null buffer with a count above 0 changes nothing and
  // answers 0.
  unsigned int write(const void* buffer, unsigned int count) override;
  bool writerAux(std::uint32_t first, std::uint32_t second) override;
  // May move past the data (growing the buffer to the target); never changes
  // size. A target below 0: seekWrite goes to 0, trySeekWrite stays.
  std::int64_t seekWrite(std::int64_t distance, int origin) override;
  std::int64_t trySeekWrite(std::int64_t distance, int origin) override;

  // Hands the buffer over: bytes receives it (null when none), length the
  // data size; every byte of it past the data is zero. The stream is then
  // empty. The caller releases the bytes with delete[]. False, with length 0,
  // bytes null and the stream unchanged, when the data is 4 GiB or more: its
  // length cannot be counted in an unsigned int.
  bool TakeBuffer(unsigned int& length, unsigned char*& bytes);

  std::int64_t Capacity() const { return capacity_; }
  std::int64_t Size() const { return size_; }
  std::int64_t Position() const { return position_; }
  // The buffer, or null; bytes past Size() are unspecified. Borrowed; valid
  // until the next write or seek.
  const unsigned char* Data() const { return data_; }

 private:
  // Reallocates to exactly newCapacity bytes (only ever larger), keeping the
  // old capacity's bytes; the added ones are not cleared here (write clears
  // a gap once it becomes data, TakeBuffer the rest).
  void Grow(std::int64_t newCapacity);
  // The writing-side target; false for an unknown origin.
  bool WriteTarget(std::int64_t distance, int origin, std::int64_t& target) const;

  unsigned char* data_;
  std::int64_t capacity_;
  std::int64_t size_;
  std::int64_t position_;
};

}  // namespace Norva
