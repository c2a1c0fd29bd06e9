// Byte streams through which the asset API reads and writes.
//
// IDataStream joins a reading side (IDataReadStream over IDataReader) and a
// writing side (IDataWriteStream over IDataWriter); an implementation carries
// two interface tables. The declaration order below is the table order and
// must not change. Positioning origins: 0 start, 1 current, 2 end. A stream is
// used by one thread at a time.
#pragma once

#include <cstdint>

#include "corvane/platform/Export.h"

namespace corvane {
namespace platform {
namespace core {
namespace io {

// Something that a reader can be detached from and reattached to.
class CORVANE_PLATFORM_API IDataAttachment {
 public:
  virtual ~IDataAttachment();
};

class CORVANE_PLATFORM_API IDataReader {
 public:
  virtual ~IDataReader();
  virtual bool openRead() = 0;
  virtual bool closeRead() = 0;
  virtual bool canRead() = 0;
  // Copies up to count bytes; answers the number copied.
  virtual unsigned int read(void* buffer, unsigned int count) = 0;
  // Copies exactly count bytes, or nothing and answers false.
  virtual bool readExact(void* buffer, unsigned int count) = 0;
  // Base implementations keep one attachment; answer false for null.
  virtual bool detachFromRead(IDataAttachment* attachment);
  virtual bool reattachToRead(IDataAttachment* attachment);

 protected:
  IDataReader();

 private:
  IDataAttachment* attachment_ = nullptr;
};

class CORVANE_PLATFORM_API IDataReadStream : public IDataReader {
 public:
  ~IDataReadStream() override;
  // Clamps the target into the data; answers the new position.
  virtual std::int64_t seekRead(std::int64_t distance, int origin) = 0;
  // Refuses a target outside the data; answers the (possibly old) position.
  virtual std::int64_t trySeekRead(std::int64_t distance, int origin) = 0;
};

class CORVANE_PLATFORM_API IDataWriter {
 public:
  virtual ~IDataWriter();
  virtual bool openWrite() = 0;
  virtual bool closeWrite() = 0;
  virtual bool canWrite() = 0;
  // Answers the number of bytes taken.
  virtual unsigned int write(const void* buffer, unsigned int count) = 0;
  virtual bool writerAux(std::uint32_t first, std::uint32_t second) = 0;
};

class CORVANE_PLATFORM_API IDataWriteStream : public IDataWriter {
 public:
  ~IDataWriteStream() override;
  virtual std::int64_t seekWrite(std::int64_t distance, int origin) = 0;
  virtual std::int64_t trySeekWrite(std::int64_t distance, int origin) = 0;
};

class CORVANE_PLATFORM_API IDataStream : public IDataReadStream, public IDataWriteStream {
 public:
  ~IDataStream() override;
  virtual bool open() = 0;
  virtual bool close() = 0;
  virtual bool streamAux() = 0;

 protected:
  IDataStream();
  IDataStream(const IDataStream&) = delete;
  IDataStream& operator=(const IDataStream&) = delete;
};

}  // namespace io
}  // namespace core
}  // namespace platform
}  // namespace corvane
