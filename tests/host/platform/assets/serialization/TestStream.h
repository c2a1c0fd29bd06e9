// A small in-memory IDataStream for the serializer tests, and owners of host
// objects so that a failed assertion still releases what a test made.
//
// The stream grows the way the plug-in's memory stream does (exactly, on
// every write that reaches its capacity, and on a writing seek past it) and
// counts those growths and the bytes it hands out, so that tests can see how
// a blob is written and how much of it is read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "corvane/platform/assets/AssetApi.h"
#include "support/Owned.h"

namespace hostserialtest {

namespace assets = corvane::platform::assets;
namespace io = corvane::platform::core::io;

using testsupport::Owned;
using InstancePtr = Owned<assets::IAssetInstance>;
using SerializerPtr = Owned<assets::IAssetSerializer>;
using DeserializerPtr = Owned<assets::IAssetDeserializer>;

class TestStream : public io::IDataStream {
 public:
  TestStream() = default;
  explicit TestStream(std::string bytes) : data_(std::move(bytes)), capacity_(data_.size()) {}

  // A stream that cannot seek its writing side, as a pipe: the position is
  // unknown (-1) and stays where the writes leave it.
  void refuseWritingSeeks() { seeking_ = Seeking::kNone; }
  // A stream that writes at its end wherever its position was put, as a
  // file opened to append, though its seeks answer as if they moved.
  void writeAtTheEnd() { seeking_ = Seeking::kAppendAnyway; }

  const std::string& bytes() const { return data_; }
  int growths() const { return growths_; }
  int writes() const { return writes_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

  bool openRead() override { return true; }
  bool closeRead() override { return true; }
  bool canRead() override { return position_ < size(); }
  unsigned int read(void* buffer, unsigned int count) override {
    if (!canRead() || buffer == nullptr || count == 0) return 0;
    const auto k = static_cast<unsigned int>(std::min<std::int64_t>(count, size() - position_));
    std::memcpy(buffer, data_.data() + position_, k);
    position_ += k;
    bytesRead_ += k;
    return k;
  }
  bool readExact(void* buffer, unsigned int count) override {
    if (!canRead() || buffer == nullptr || count == 0 || size() - position_ < count) return false;
    read(buffer, count);
    return true;
  }
  std::int64_t seekRead(std::int64_t distance, int origin) override {
    std::int64_t target = Target(distance, origin);
    position_ = std::max<std::int64_t>(0, std::min(target, size()));
    return position_;
  }
  std::int64_t trySeekRead(std::int64_t distance, int origin) override {
    if (origin < 0 || origin > 2) return position_;
    std::int64_t target = Target(distance, origin);
    if (target >= 0 && target <= size()) position_ = target;
    return position_;
  }

  bool openWrite() override { return open(); }
  bool closeWrite() override { return true; }
  bool canWrite() override { return true; }
  unsigned int write(const void* buffer, unsigned int count) override {
    ++writes_;
    if (seeking_ == Seeking::kAppendAnyway) position_ = size();
    const std::int64_t end = position_ + count;
    if (end >= capacity_) Grow(end + 1);
    if (static_cast<std::size_t>(end) > data_.size()) data_.resize(static_cast<std::size_t>(end));
    if (count > 0) std::memcpy(&data_[static_cast<std::size_t>(position_)], buffer, count);
    position_ = end;
    return count;
  }
  bool writerAux(std::uint32_t, std::uint32_t) override { return true; }
  std::int64_t seekWrite(std::int64_t distance, int origin) override {
    if (seeking_ == Seeking::kNone) return -1;
    if (origin < 0 || origin > 2) return position_;
    std::int64_t target = std::max<std::int64_t>(0, Target(distance, origin));
    if (target > capacity_) Grow(target);
    position_ = target;
    return position_;
  }
  std::int64_t trySeekWrite(std::int64_t distance, int origin) override {
    if (seeking_ == Seeking::kNone) return -1;
    if (origin < 0 || origin > 2 || Target(distance, origin) < 0) return position_;
    return seekWrite(distance, origin);
  }

  // Like the plug-in's stream: a fresh 65536-byte buffer.
  bool open() override {
    data_.clear();
    capacity_ = 65536;
    position_ = 0;
    return true;
  }
  bool close() override { return true; }
  bool streamAux() override { return true; }

 private:
  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t Target(std::int64_t distance, int origin) const {
    return distance + (origin == 1 ? position_ : origin == 2 ? size() : 0);
  }
  void Grow(std::int64_t capacity) {
    ++growths_;
    capacity_ = capacity;
  }

  enum class Seeking { kBoth, kNone, kAppendAnyway };

  std::string data_;
  Seeking seeking_ = Seeking::kBoth;
  std::int64_t capacity_ = 0;
  std::int64_t position_ = 0;
  int growths_ = 0;
  int writes_ = 0;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace hostserialtest
