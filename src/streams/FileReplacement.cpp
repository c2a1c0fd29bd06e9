/*
 * Opens a stream on the path SafeOutput chooses and, at Commit, closes it before SafeOutput moves
 * the file into place.
 */
#include "streams/FileReplacement.h"

#include "streams/NativePath.h"

namespace Norva {

FileReplacement::FileReplacement(const UTF16String& target)
    : emptyTarget_(target.IsEmpty()), output_(ToNativePath(target), SafeOutput::Policy()) {}

FileReplacement::~FileReplacement() = default;

corvane::platform::core::io::IDataStream* FileReplacement::Open() {
  if (stream_ || emptyTarget_) return nullptr;
  if (!output_.OpenPath()) return nullptr;
  stream_.reset(new FileDataStream(FromNativePath(output_.WritePath()).Value(), L"wb+", kFileStreamBufferSize));
  if (stream_->openWrite()) return stream_.get();
  // output_ stays opened, so a later Open fails at OpenPath.
  stream_.reset();
  return nullptr;
}

bool FileReplacement::Commit() {
  if (!stream_) return false;
  // The last buffered bytes reach the file at the close, which may still fail.
  const bool closed = stream_->close();
  stream_.reset();
  // A failed close skips output_.Commit; its destructor then discards any new file.
  return closed && output_.Commit();
}

}  // namespace Norva
