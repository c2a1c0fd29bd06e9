#include "corvane/platform/core/DataStream.h"

namespace corvane {
namespace platform {
namespace core {
namespace io {

IDataAttachment::~IDataAttachment() = default;

IDataReader::IDataReader() = default;
IDataReader::~IDataReader() = default;

// The platform keeps at most one attachment per reader; detaching records it,
// reattaching requires the same one.
bool IDataReader::detachFromRead(IDataAttachment* attachment) {
  if (attachment == nullptr) return false;
  attachment_ = attachment;
  return true;
}

bool IDataReader::reattachToRead(IDataAttachment* attachment) {
  if (attachment == nullptr || attachment != attachment_) return false;
  attachment_ = nullptr;
  return true;
}

IDataReadStream::~IDataReadStream() = default;
IDataWriter::~IDataWriter() = default;
IDataWriteStream::~IDataWriteStream() = default;
IDataStream::IDataStream() = default;
IDataStream::~IDataStream() = default;

}  // namespace io
}  // namespace core
}  // namespace platform
}  // namespace corvane
