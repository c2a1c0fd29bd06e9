// Whole files moved into and out of caller-owned byte blobs.
//
// VelmarAssetIO holds two static functions and is never instantiated. Callers
// keep serialized assets (the blobs a VelmarAssetWriter makes and a
// VelmarAssetReader reads) in files of their own with them. The caller owns
// the buffer in both directions; neither function allocates or frees it.
//
// Threads: each call opens and closes its own file; calls on different files
// may run on different threads.
#pragma once

#include "norva/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_API VelmarAssetIO {
 public:
  // Reads the first `size` bytes of the file at `path` into `buffer`, which
  // must have room for `size` bytes. The file is opened for reading only.
  // Answers false when the file cannot be opened or holds fewer than `size`
  // bytes; the bytes that could be read are in `buffer` then and the rest of
  // it is left as it was.
  static bool LoadFileIntoBlob(const UTF16String& path, unsigned int size, unsigned char* buffer);

  // Writes `size` bytes of `buffer` to the file at `path`, creating it or
  // replacing its contents. Answers false when the file cannot be created or
  // not every byte was written.
  static bool SaveBlobToFile(unsigned int size, unsigned char* buffer, const UTF16String& path);

  // No state: answers *this.
  VelmarAssetIO& operator=(const VelmarAssetIO&);

 private:
  VelmarAssetIO();
  ~VelmarAssetIO();
};

}  // namespace Norva
