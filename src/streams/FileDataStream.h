// The plug-in's file stream: a thin owner of one platform file stream, to
// which every operation is forwarded with its arguments and answer unchanged.
//
// The platform stream's storage comes from the platform's pooled heap. When
// that heap gives no memory the stream still constructs, holds no platform
// stream and answers false, 0 or -1 to everything. Exceptions from the
// platform stream's constructor pass on (its storage has been returned).
// One thread at a time.
#pragma once

#include <cstdint>

#include "corvane/platform/core/DataStream.h"
#include "corvane/platform/core/FileDataStream.h"

namespace Norva {

// The buffer size with which the asset reader, writer and blob I/O open their
// file streams.
constexpr unsigned int kFileStreamBufferSize = 4096;

class FileDataStream : public corvane::platform::core::io::IDataStream {
 public:
  // mode is stdio's: "rb" to read, "wb+" to create or replace.
  FileDataStream(const wchar_t* path, const wchar_t* mode, unsigned int bufferSize);
  ~FileDataStream() override;

  bool openRead() override;
  bool closeRead() override;
  bool canRead() override;
  unsigned int read(void* buffer, unsigned int count) override;
  bool readExact(void* buffer, unsigned int count) override;
  bool detachFromRead(corvane::platform::core::io::IDataAttachment* attachment) override;
  bool reattachToRead(corvane::platform::core::io::IDataAttachment* attachment) override;
  std::int64_t seekRead(std::int64_t distance, int origin) override;
  std::int64_t trySeekRead(std::int64_t distance, int origin) override;
  bool open() override;
  bool close() override;
  bool streamAux() override;

  // Opens through open(), like the other two open calls.
  bool openWrite() override;
  bool closeWrite() override;
  bool canWrite() override;
  unsigned int write(const void* buffer, unsigned int count) override;
  bool writerAux(std::uint32_t first, std::uint32_t second) override;
  std::int64_t seekWrite(std::int64_t distance, int origin) override;
  std::int64_t trySeekWrite(std::int64_t distance, int origin) override;

  // Whether the platform heap gave storage for the platform stream.
  bool HasPlatformStream() const { return platformStream_ != nullptr; }

 private:
  corvane::platform::core::io::FileDataStream* platformStream_;
};

}  // namespace Norva
