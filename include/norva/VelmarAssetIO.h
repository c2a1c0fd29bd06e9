// Whole files moved into and out of caller-owned byte blobs.
//
// VelmarAssetIO holds two static functions and is never instantiated. Callers
// keep serialized assets (the blobs a VelmarAssetWriter makes and a
// VelmarAssetReader reads) in files of their own with them.
//
// Lifetime: the caller owns the buffer in both directions; neither function
// allocates, keeps or frees it. Each call opens and closes its own file.
//
// Threads: no state and no locks; calls on different files may run on
// different threads at once.
#pragma once

#include "norva/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_API VelmarAssetIO {
 public:
  // Reads the first `size` bytes of the file at `path` into `buffer`; the
  // file is opened for reading only and may be longer. True when all `size`
  // bytes were read (size 0 only needs the file to open). False when the file
  // cannot be opened (buffer untouched) or holds fewer than `size` bytes (the
  // bytes read are in buffer, the rest of it is left as it was).
  // REQUIRES: buffer has room for `size` bytes.
  static bool LoadFileIntoBlob(const UTF16String& path, unsigned int size, unsigned char* buffer);

  // Writes `size` bytes of `buffer` to the file at `path`, creating it or
  // replacing it whole: the bytes go to a new file in the same folder, which
  // takes the name only once all of them are written. True when every byte
  // reached the file. False when the file cannot be written or replaced, no
  // new file can be made in its folder, a write stops short or the closing
  // flush fails; an existing file then keeps its old bytes and no new file is
  // left. A replaced file keeps its permission bits; a link is followed.
  // A device or pipe is written in place.
  // REQUIRES: buffer holds `size` bytes (it may be null when size is 0).
  static bool SaveBlobToFile(unsigned int size, unsigned char* buffer, const UTF16String& path);

  // No state: answers *this.
  VelmarAssetIO& operator=(const VelmarAssetIO&);

 private:
  VelmarAssetIO();
  ~VelmarAssetIO();
};

}  // namespace Norva
