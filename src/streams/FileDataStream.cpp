/*
 * Passes stream calls on to a platform stream that the constructor builds in storage from the
 * pooled heap. Each call first checks that this stream exists, and the check short-circuits, so a
 * wrapper without one answers with a fixed failure value. Reading calls go to the platform class
 * directly, while most writing calls go through its writing interface.
 */
#include "streams/FileDataStream.h"

namespace Norva {

namespace io = corvane::platform::core::io;
using corvane::platform::core::string::WideString;
using corvane::platform::core::memory::PooledHeap;

FileDataStream::FileDataStream(const wchar_t* path, const wchar_t* mode, unsigned int bufferSize)
    : platformStream_(nullptr) {
  // Storage and construction are separate steps so that a null block can be seen before any
  // constructor runs; platformStream_ then stays null.
  void* block = PooledHeap::malloc(sizeof(io::FileDataStream));
  if (block == nullptr) return;
  try {
    platformStream_ = new (block) io::FileDataStream(WideString(path), WideString(mode),
                                                     bufferSize);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, and platformStream_ is
    // still null, so the block is handed back here by hand before the exception goes on.
    io::FileDataStream::operator delete(block);
    throw;
  }
}

// The platform stream's deleting destructor hands its storage back to the heap.
FileDataStream::~FileDataStream() { delete platformStream_; }

bool FileDataStream::openRead() { return platformStream_ != nullptr && platformStream_->openRead(); }
bool FileDataStream::closeRead() { return platformStream_ != nullptr && platformStream_->closeRead(); }
bool FileDataStream::canRead() { return platformStream_ != nullptr && platformStream_->canRead(); }

unsigned int FileDataStream::read(void* buffer, unsigned int count) {
  return platformStream_ != nullptr ? platformStream_->read(buffer, count) : 0;
}

bool FileDataStream::readExact(void* buffer, unsigned int count) {
  return platformStream_ != nullptr && platformStream_->readExact(buffer, count);
}

bool FileDataStream::detachFromRead(io::IDataAttachment* attachment) {
  return platformStream_ != nullptr && platformStream_->detachFromRead(attachment);
}

bool FileDataStream::reattachToRead(io::IDataAttachment* attachment) {
  return platformStream_ != nullptr && platformStream_->reattachToRead(attachment);
}

// Without a platform stream the answer is -1 and not 0, because 0 is a valid position, the start
// of the file.
std::int64_t FileDataStream::seekRead(std::int64_t distance, int origin) {
  return platformStream_ != nullptr ? platformStream_->seekRead(distance, origin) : -1;
}

// Each refusing seek goes to its own refusing counterpart: the clamping form
// would move where a refusal was asked for, and the reading side must not
// stand in for the writing side.
std::int64_t FileDataStream::trySeekRead(std::int64_t distance, int origin) {
  return platformStream_ != nullptr ? platformStream_->trySeekRead(distance, origin) : -1;
}

bool FileDataStream::open() { return platformStream_ != nullptr && platformStream_->open(); }
bool FileDataStream::close() { return platformStream_ != nullptr && platformStream_->close(); }
bool FileDataStream::streamAux() { return platformStream_ != nullptr && platformStream_->streamAux(); }

// The null check is the one inside open(). That call is virtual, so a subclass that overrides
// open() changes this one too.
bool FileDataStream::openWrite() { return open(); }

// The cast makes the lookup of closeWrite start in the writing interface instead of the platform
// class; the writing calls below do the same.
bool FileDataStream::closeWrite() {
  return platformStream_ != nullptr && static_cast<io::IDataWriteStream*>(platformStream_)->closeWrite();
}

bool FileDataStream::canWrite() {
  return platformStream_ != nullptr && static_cast<io::IDataWriteStream*>(platformStream_)->canWrite();
}

unsigned int FileDataStream::write(const void* buffer, unsigned int count) {
  return platformStream_ != nullptr ? static_cast<io::IDataWriteStream*>(platformStream_)->write(buffer, count) : 0;
}

bool FileDataStream::writerAux(std::uint32_t first, std::uint32_t second) {
  return platformStream_ != nullptr && static_cast<io::IDataWriteStream*>(platformStream_)->writerAux(first, second);
}

std::int64_t FileDataStream::seekWrite(std::int64_t distance, int origin) {
  return platformStream_ != nullptr ? static_cast<io::IDataWriteStream*>(platformStream_)->seekWrite(distance, origin)
                                    : -1;
}

std::int64_t FileDataStream::trySeekWrite(std::int64_t distance, int origin) {
  return platformStream_ != nullptr
             ? static_cast<io::IDataWriteStream*>(platformStream_)->trySeekWrite(distance, origin)
             : -1;
}

}  // namespace Norva
