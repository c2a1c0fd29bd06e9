#include "norva/VelmarAssetIO.h"

#include "streams/FileDataStream.h"
#include "streams/FileReplacement.h"

namespace Norva {

VelmarAssetIO::VelmarAssetIO() = default;
VelmarAssetIO::~VelmarAssetIO() = default;
VelmarAssetIO& VelmarAssetIO::operator=(const VelmarAssetIO&) { return *this; }

// Read access is all that loading needs: asking for update access would
// refuse files on read-only installs and shares.
bool VelmarAssetIO::LoadFileIntoBlob(const UTF16String& path, unsigned int size, unsigned char* buffer) {
  FileDataStream stream(path.Value(), L"rb", kFileStreamBufferSize);
  if (!stream.openRead()) return false;
  unsigned int got = 0;
  while (got < size) {
    const unsigned int piece = stream.read(buffer + got, size - got);
    if (piece == 0) break;
    got += piece;
  }
  stream.closeRead();
  return got == size;
}

bool VelmarAssetIO::SaveBlobToFile(unsigned int size, unsigned char* buffer, const UTF16String& path) {
  // The old file stays whole until every new byte is on disk.
  FileReplacement replacement(path);
  corvane::platform::core::io::IDataStream* stream = replacement.Open();
  if (stream == nullptr) return false;
  unsigned int written = 0;
  while (written < size) {
    const unsigned int piece = stream->write(buffer + written, size - written);
    if (piece == 0) break;
    written += piece;
  }
  return written == size && replacement.Commit();
}

}  // namespace Norva
