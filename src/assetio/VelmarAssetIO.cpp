#include "norva/VelmarAssetIO.h"

#include <string>

#include "assetio/FileFaults.h"
#include "errors/ErrorRecord.h"
#include "streams/FileDataStream.h"
#include "streams/FileReplacement.h"

namespace Norva {

VelmarAssetIO::VelmarAssetIO() = default;
VelmarAssetIO::~VelmarAssetIO() = default;
VelmarAssetIO& VelmarAssetIO::operator=(const VelmarAssetIO&) { return *this; }

// Read access is all that loading needs: asking for update access would
// refuse files on read-only installs and shares.
bool VelmarAssetIO::LoadFileIntoBlob(const UTF16String& path, unsigned int size, unsigned char* buffer) {
  CallRecord record;
  if (buffer == nullptr && size > 0) return record.Fail(ErrorCode::kInvalidArgument, "the buffer is null but its size is not 0");
  FileDataStream stream(path.Value(), L"rb", kFileStreamBufferSize);
  if (!stream.openRead()) {
    return record.Fail(FileOpenFault(path), "the file " + Quoted(path) + " cannot be opened for reading");
  }
  unsigned int got = 0;
  while (got < size) {
    const unsigned int piece = stream.read(buffer + got, size - got);
    if (piece == 0) break;
    got += piece;
  }
  stream.closeRead();
  if (got != size) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) + " holds " + std::to_string(got) +
                                           " bytes, fewer than the " + std::to_string(size) + " asked for");
  }
  return true;
}

bool VelmarAssetIO::SaveBlobToFile(unsigned int size, unsigned char* buffer, const UTF16String& path) {
  // The old file stays whole until every new byte is on disk.
  CallRecord record;
  if (buffer == nullptr && size > 0) return record.Fail(ErrorCode::kInvalidArgument, "the buffer is null but its size is not 0");
  FileReplacement replacement(path);
  corvane::platform::core::io::IDataStream* stream = replacement.Open();
  if (stream == nullptr) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) +
                                           " cannot be written (it cannot be opened for writing, or its folder "
                                           "takes no new file)");
  }
  unsigned int written = 0;
  while (written < size) {
    const unsigned int piece = stream->write(buffer + written, size - written);
    if (piece == 0) break;
    written += piece;
  }
  if (written != size) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) + " took " + std::to_string(written) + " of " +
                                           std::to_string(size) + " bytes; it keeps its old bytes");
  }
  if (!replacement.Commit()) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) +
                                           " cannot be replaced (the last write or the rename failed); it keeps "
                                           "its old bytes");
  }
  return true;
}

}  // namespace Norva
