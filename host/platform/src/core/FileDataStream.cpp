// The platform file stream on stdio, and the pooled heap that stores it.
//
// stdio keeps one file position for reading and writing, which is what the
// interface promises. It requires a flush or a seek between a write and a
// following read, and a seek between a read and a following write; the
// stream inserts a no-op seek whenever the direction changes.
#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif

#include "corvane/platform/core/FileDataStream.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "Utf.h"

namespace corvane {
namespace platform {
namespace core {

namespace {

enum Direction { kNone = 0, kReading = 1, kWriting = 2 };

std::int64_t Tell(std::FILE* file) {
#if defined(_WIN32)
  return _ftelli64(file);
#else
  return static_cast<std::int64_t>(ftello(file));
#endif
}

bool SeekTo(std::FILE* file, std::int64_t position, int whence) {
#if defined(_WIN32)
  return _fseeki64(file, position, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(position), whence) == 0;
#endif
}

// What the stdio mode string lets the stream do.
bool ModeReads(const std::string& mode) {
  return !mode.empty() && (mode[0] == 'r' || mode.find('+') != std::string::npos);
}
bool ModeWrites(const std::string& mode) {
  return !mode.empty() && (mode[0] == 'w' || mode[0] == 'a' || mode.find('+') != std::string::npos);
}

std::atomic<bool> gRefuseAllocations{false};

// base + distance, held at the limits instead of overflowing.
std::int64_t Offset(std::int64_t base, std::int64_t distance) {
  if (distance > 0 && base > INT64_MAX - distance) return INT64_MAX;
  if (distance < 0 && base < INT64_MIN - distance) return INT64_MIN;
  return base + distance;
}

// Where the file ends; false when stdio cannot tell. Leaves the position
// at the end.
bool FindEnd(std::FILE* file, std::int64_t& end) {
  if (!SeekTo(file, 0, SEEK_END)) return false;
  end = Tell(file);
  return true;
}

// Where a regular file ends, from its status and without moving: a reader
// that positions itself before every record would otherwise seek to the
// end and back (and stdio refill its buffer) each time. Not while written
// bytes may wait in the buffer, which the status does not count yet.
bool EndInPlace(std::FILE* file, int lastDirection, std::int64_t& end) {
  if (lastDirection == kWriting) return false;
#if defined(_WIN32)
  struct _stat64 status;
  if (::_fstat64(::_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
  struct stat status;
  if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return false;
#endif
  end = static_cast<std::int64_t>(status.st_size);
  return true;
}

// The seek origins: 0 the start, 1 the current position, 2 the end.
bool IsOrigin(int origin) { return origin == 0 || origin == 1 || origin == 2; }

// The position `distance` away from the origin, before any limit. An
// unknown origin counts from the start.
std::int64_t Target(int origin, std::int64_t distance, std::int64_t here, std::int64_t end) {
  if (origin == 1) return Offset(here, distance);
  if (origin == 2) return Offset(end, distance);
  return distance;
}

// Moves to `position`, forgets the last direction (a seek lets stdio switch
// between reading and writing) and answers where the file now is.
std::int64_t MoveTo(std::FILE* file, std::int64_t position, int& lastDirection) {
  SeekTo(file, position, SEEK_SET);
  lastDirection = kNone;
  return Tell(file);
}

// Reading positions stay inside the data: a target outside it goes to the
// nearer limit, or, for a `strict` seek, leaves the position where it was
// (as does an unknown origin, which a plain seek takes as the start).
std::int64_t SeekReading(std::FILE* file, std::int64_t distance, int origin, bool strict, int& lastDirection) {
  if (file == nullptr) return -1;
  const std::int64_t here = Tell(file);
  if (strict && !IsOrigin(origin)) return here;
  std::int64_t end = 0;
  const bool inPlace = EndInPlace(file, lastDirection, end);
  if (!inPlace && !FindEnd(file, end)) return -1;
  std::int64_t target = Target(origin, distance, here, end);
  if (target < 0 || target > end) target = strict ? here : (target < 0 ? 0 : end);
  // Staying where it is while reading needs no seek; one at the end of the
  // file is still made, since only a seek clears the end flag.
  if (inPlace && target == here && std::feof(file) == 0) return here;
  return MoveTo(file, target, lastDirection);
}

// Writing positions may pass the end (the gap reads as zero bytes once
// something is written after it); a target before the start goes to the
// start, or, for a `strict` seek, leaves the position where it was.
std::int64_t SeekWriting(std::FILE* file, std::int64_t distance, int origin, bool strict, int& lastDirection) {
  if (file == nullptr) return -1;
  const std::int64_t here = Tell(file);
  if (!IsOrigin(origin)) return here;
  std::int64_t end = 0;
  if (origin == 2 && !FindEnd(file, end)) return -1;
  const std::int64_t target = Target(origin, distance, here, end);
  return MoveTo(file, target >= 0 ? target : (strict ? here : 0), lastDirection);
}

}  // namespace

namespace io {

FileDataStream::FileDataStream(const string::WideString& path, const string::WideString& mode,
                               unsigned int bufferSize)
    : path_(hostutf::WideToUtf8(path.string())), mode_(hostutf::WideToUtf8(mode.string())), bufferSize_(bufferSize) {}

FileDataStream::~FileDataStream() {
  if (file_ != nullptr) std::fclose(file_);
}

void* FileDataStream::operator new(std::size_t size) {
  void* block = memory::PooledHeap::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FileDataStream::operator delete(void* block) { memory::PooledHeap::free(block); }

bool FileDataStream::open() {
  if (file_ != nullptr) return true;
  if (path_.empty() || mode_.empty()) return false;
#if defined(_WIN32)
  file_ = _wfopen(hostutf::Utf8ToWide(path_).c_str(), hostutf::Utf8ToWide(mode_).c_str());
#else
  file_ = std::fopen(path_.c_str(), mode_.c_str());
#endif
  if (file_ == nullptr) return false;
  if (bufferSize_ > 0) std::setvbuf(file_, nullptr, _IOFBF, bufferSize_);
  lastDirection_ = kNone;
  return true;
}

bool FileDataStream::close() {
  if (file_ == nullptr) return false;
  // fclose flushes; a write that only failed at the flush is reported here.
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  lastDirection_ = kNone;
  return closed && !failed;
}

bool FileDataStream::streamAux() { return file_ != nullptr; }

bool FileDataStream::openRead() { return ModeReads(mode_) && open(); }
bool FileDataStream::closeRead() { return close(); }

bool FileDataStream::canRead() {
  if (file_ == nullptr || !ModeReads(mode_)) return false;
  const std::int64_t here = trySeekRead(0, 1);
  const std::int64_t end = seekRead(0, 2);
  seekRead(here, 0);
  return here >= 0 && here < end;
}

unsigned int FileDataStream::read(void* buffer, unsigned int count) {
  if (file_ == nullptr || buffer == nullptr || count == 0 || !ModeReads(mode_)) return 0;
  if (lastDirection_ == kWriting) SeekTo(file_, 0, SEEK_CUR);
  lastDirection_ = kReading;
  // A short read at the end leaves the end flag set until the next seek;
  // error flags stay, so that close can still report a failed write.
  return static_cast<unsigned int>(std::fread(buffer, 1, count, file_));
}

bool FileDataStream::readExact(void* buffer, unsigned int count) {
  if (file_ == nullptr || buffer == nullptr || count == 0 || !ModeReads(mode_)) return false;
  // A short read before left the end flag set, which only a seek clears.
  if (std::feof(file_) != 0) trySeekRead(0, 1);
  const std::int64_t here = Tell(file_);
  std::int64_t end = 0;
  if (!EndInPlace(file_, lastDirection_, end)) {
    end = seekRead(0, 2);
    seekRead(here, 0);
  }
  if (here < 0 || end - here < static_cast<std::int64_t>(count)) return false;
  if (read(buffer, count) == count) return true;
  seekRead(here, 0);
  return false;
}

// Both sides share the file's one position.
std::int64_t FileDataStream::seekRead(std::int64_t distance, int origin) {
  return SeekReading(file_, distance, origin, false, lastDirection_);
}

std::int64_t FileDataStream::trySeekRead(std::int64_t distance, int origin) {
  return SeekReading(file_, distance, origin, true, lastDirection_);
}

bool FileDataStream::openWrite() { return ModeWrites(mode_) && open(); }
bool FileDataStream::closeWrite() { return close(); }
bool FileDataStream::canWrite() { return file_ != nullptr && ModeWrites(mode_); }

unsigned int FileDataStream::write(const void* buffer, unsigned int count) {
  if (file_ == nullptr || buffer == nullptr || count == 0 || !ModeWrites(mode_)) return 0;
  if (lastDirection_ == kReading) SeekTo(file_, 0, SEEK_CUR);
  lastDirection_ = kWriting;
  return static_cast<unsigned int>(std::fwrite(buffer, 1, count, file_));
}

bool FileDataStream::writerAux(std::uint32_t, std::uint32_t) { return file_ != nullptr; }

std::int64_t FileDataStream::seekWrite(std::int64_t distance, int origin) {
  return SeekWriting(file_, distance, origin, false, lastDirection_);
}

std::int64_t FileDataStream::trySeekWrite(std::int64_t distance, int origin) {
  return SeekWriting(file_, distance, origin, true, lastDirection_);
}

}  // namespace io

namespace memory {

void* PooledHeap::malloc(std::size_t size) {
  if (gRefuseAllocations.load()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void PooledHeap::free(void* block) { std::free(block); }

void PooledHeap::setRefuseAllocations(bool refuse) { gRefuseAllocations.store(refuse); }

}  // namespace memory
}  // namespace core
}  // namespace platform
}  // namespace corvane
