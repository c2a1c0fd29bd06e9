// The platform file stream: an IDataStream over one file, on the C library's
// stdio. The mode string is stdio's ("rb", "rb+", "wb+", ...); reading and
// writing share one position; positions are 64-bit. The file is opened by
// open/openRead/openWrite (once; later calls answer whether it is open) and
// closed by close/closeRead/closeWrite or the destructor. A path that cannot be
// opened still constructs: every operation then answers false, 0 or -1.
// Storage comes from PooledHeap; delete returns it there.
#pragma once

#include <cstdio>
#include <string>

#include "corvane/platform/core/DataStream.h"
#include "corvane/platform/core/String.h"

namespace corvane {
namespace platform {
namespace core {
namespace io {

class CORVANE_PLATFORM_API FileDataStream : public IDataStream {
 public:
  FileDataStream(const string::WideString& path, const string::WideString& mode, unsigned int bufferSize);
  ~FileDataStream() override;

  static void* operator new(std::size_t size);
  static void operator delete(void* block);
  static void* operator new(std::size_t, void* place) { return place; }
  static void operator delete(void*, void*) {}

  bool openRead() override;
  bool closeRead() override;
  bool canRead() override;
  unsigned int read(void* buffer, unsigned int count) override;
  bool readExact(void* buffer, unsigned int count) override;
  std::int64_t seekRead(std::int64_t distance, int origin) override;
  std::int64_t trySeekRead(std::int64_t distance, int origin) override;
  bool open() override;
  bool close() override;
  bool streamAux() override;

  bool openWrite() override;
  bool closeWrite() override;
  bool canWrite() override;
  unsigned int write(const void* buffer, unsigned int count) override;
  bool writerAux(std::uint32_t first, std::uint32_t second) override;
  std::int64_t seekWrite(std::int64_t distance, int origin) override;
  std::int64_t trySeekWrite(std::int64_t distance, int origin) override;

 private:
  std::string path_;  // UTF-8
  std::string mode_;
  unsigned int bufferSize_;
  std::FILE* file_ = nullptr;
  // stdio needs a flush or seek between reading and writing; this records
  // which of the two came last (0 neither, 1 read, 2 write).
  int lastDirection_ = 0;
};

}  // namespace io

namespace memory {

// The platform's heap for stream storage.
class CORVANE_PLATFORM_API PooledHeap {
 public:
  // Null when no memory is left (or when a test made the heap refuse).
  static void* malloc(std::size_t size);
  static void free(void* block);
  // Test seam: while set, malloc answers null.
  static void setRefuseAllocations(bool refuse);
};

}  // namespace memory
}  // namespace core
}  // namespace platform
}  // namespace corvane
