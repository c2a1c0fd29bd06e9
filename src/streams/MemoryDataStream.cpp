#include "streams/MemoryDataStream.h"

#include <climits>
#include <cstring>
#include <limits>
#include <new>

#include "norvacore/Utilities.h"

namespace Norva {

namespace {

const std::int64_t kOpenCapacity = 65536;

// memcpy_sf counts in unsigned int; larger copies go in pieces.
void CopyBytes(unsigned char* destination, const unsigned char* source, std::int64_t count) {
  while (count > 0) {
    const unsigned int piece = count > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(count);
    SafeString::memcpy_sf(destination, piece, source, piece);
    destination += piece;
    source += piece;
    count -= piece;
  }
}

// base + distance, held at the limits instead of overflowing: a distance far
// out of range is then refused or clamped like any other.
std::int64_t Offset(std::int64_t base, std::int64_t distance) {
  if (distance > 0 && base > std::numeric_limits<std::int64_t>::max() - distance) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (distance < 0 && base < std::numeric_limits<std::int64_t>::min() - distance) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return base + distance;
}

}  // namespace

MemoryDataStream::MemoryDataStream() : data_(nullptr), capacity_(0), size_(0), position_(0) {}

MemoryDataStream::~MemoryDataStream() { delete[] data_; }

bool MemoryDataStream::openRead() { return true; }
bool MemoryDataStream::closeRead() { return true; }
bool MemoryDataStream::canRead() { return position_ < size_; }

unsigned int MemoryDataStream::read(void* buffer, unsigned int count) {
  if (!canRead() || count == 0 || buffer == nullptr) return 0;
  const std::int64_t left = size_ - position_;
  const unsigned int taken = left < count ? static_cast<unsigned int>(left) : count;
  SafeString::memcpy_sf(buffer, taken, data_ + position_, taken);
  position_ += taken;
  return taken;
}

bool MemoryDataStream::readExact(void* buffer, unsigned int count) {
  if (!canRead() || count == 0 || buffer == nullptr) return false;
  if (size_ - position_ < static_cast<std::int64_t>(count)) return false;
  read(buffer, count);
  return true;
}

std::int64_t MemoryDataStream::seekRead(std::int64_t distance, int origin) {
  std::int64_t target = distance;
  if (origin == 1) target = Offset(position_, distance);
  if (origin == 2) target = Offset(size_, distance);
  if (target < 0) target = 0;
  if (target > size_) target = size_;
  position_ = target;
  return position_;
}

std::int64_t MemoryDataStream::trySeekRead(std::int64_t distance, int origin) {
  switch (origin) {
    case 0:
      if (distance >= 0 && distance < size_) position_ = distance;
      break;
    case 1: {
      const std::int64_t target = Offset(position_, distance);
      if (target >= 0 && target < size_) position_ = target;
      break;
    }
    case 2:
      // The end itself is reachable, position 0 is not (from the end).
      if (distance > -size_ && distance <= 0) position_ = size_ + distance;
      break;
    default:
      break;
  }
  return position_;
}

bool MemoryDataStream::open() {
  delete[] data_;
  data_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  position_ = 0;
  data_ = new unsigned char[kOpenCapacity];
  capacity_ = kOpenCapacity;
  return true;
}

bool MemoryDataStream::close() { return true; }
bool MemoryDataStream::streamAux() { return true; }
bool MemoryDataStream::openWrite() { return open(); }
bool MemoryDataStream::closeWrite() { return true; }
bool MemoryDataStream::canWrite() { return true; }
bool MemoryDataStream::writerAux(std::uint32_t, std::uint32_t) { return true; }

unsigned int MemoryDataStream::write(const void* buffer, unsigned int count) {
  // Copying from null would read through it; the write is refused whole.
  if (buffer == nullptr && count > 0) return 0;
  const std::int64_t end = position_ + count;
  if (end >= capacity_) Grow(end + 1);
  // Bytes that a forward write-seek skipped become data now: clear them, so
  // that no stale heap memory reaches a blob. Clearing here rather than at
  // growth keeps a reserving seek from touching the whole buffer twice.
  if (position_ > size_) std::memset(data_ + size_, 0, static_cast<std::size_t>(position_ - size_));
  if (count > 0) SafeString::memcpy_sf(data_ + position_, count, buffer, count);
  position_ = end;
  if (end > size_) size_ = end;
  return count;
}

bool MemoryDataStream::WriteTarget(std::int64_t distance, int origin, std::int64_t& target) const {
  switch (origin) {
    case 0:
      target = distance;
      return true;
    case 1:
      target = Offset(position_, distance);
      return true;
    case 2:
      target = Offset(size_, distance);
      return true;
    default:
      return false;
  }
}

std::int64_t MemoryDataStream::seekWrite(std::int64_t distance, int origin) {
  std::int64_t target = 0;
  if (!WriteTarget(distance, origin, target)) return position_;
  if (target < 0) target = 0;
  if (target > capacity_) Grow(target);
  position_ = target;
  return position_;
}

std::int64_t MemoryDataStream::trySeekWrite(std::int64_t distance, int origin) {
  std::int64_t target = 0;
  if (!WriteTarget(distance, origin, target) || target < 0) return position_;
  if (target > capacity_) Grow(target);
  position_ = target;
  return position_;
}

void MemoryDataStream::Grow(std::int64_t newCapacity) {
  if (newCapacity <= capacity_) return;
  // A capacity that the address space cannot hold is an allocation failure,
  // not a truncated size.
  if (static_cast<std::uint64_t>(newCapacity) > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
  unsigned char* grown = new unsigned char[static_cast<std::size_t>(newCapacity)];
  if (data_ != nullptr) CopyBytes(grown, data_, capacity_);
  delete[] data_;
  data_ = grown;
  capacity_ = newCapacity;
}

bool ToBlobLength(std::int64_t size, unsigned int& length) {
  if (size < 0 || static_cast<std::uint64_t>(size) > UINT_MAX) return false;
  length = static_cast<unsigned int>(size);
  return true;
}

bool MemoryDataStream::TakeBuffer(unsigned int& length, unsigned char*& bytes) {
  // A length cut to its low 32 bits would hand over a blob that reads as
  // another, shorter one.
  if (!ToBlobLength(size_, length)) {
    length = 0;
    bytes = nullptr;
    return false;
  }
  // The receiver owns the whole allocation: the room past the data (the rest
  // of the opening buffer, growth that no write reached) is cleared too, so
  // that no stale heap memory leaves with it. Exact growth keeps this small.
  if (data_ != nullptr) std::memset(data_ + size_, 0, static_cast<std::size_t>(capacity_ - size_));
  bytes = data_;
  data_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  position_ = 0;
  return true;
}

}  // namespace Norva
