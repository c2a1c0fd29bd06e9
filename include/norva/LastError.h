// Why the last call of the plug-in API failed, asked on the thread that made
// it.
//
// The calls below answer failure as they always did (false, null, nothing
// appended); each also leaves on its thread a record of why, which
// LastError() reads: VelmarAssetReader::Read and ExtractAssets,
// VelmarAssetWriter::Write, VelmarAssetIO::LoadFileIntoBlob and
// SaveBlobToFile, VelmarUtil::MaterialToJSON and
// RenderStyleWithMaterialToJSON, both CommonToVelmar conversions and
// VelmarToCommonUtil::ToCommonTexture. Each of them clears the record when it
// succeeds. Two answer true and still leave a record when they left
// something out on the way: ExtractAssets (an id or a file it could not
// give) and ToCommonTexture (a texture whose image file is missing). Calls
// not listed leave the record as it was.
//
// A call that meets several faults records the first, and says how many
// more there were.
//
// Threads: each thread has its own record; one thread never sees another's.
// A thread that ends leaves nothing behind that a later thread could read.
#pragma once

#include <string>

#include "norva/Export.h"

namespace Norva {

// The kinds of failure a caller can tell apart. The values are fixed: new
// kinds are added at the end.
enum class ErrorCode : int {
  kNone = 0,             // the last listed call succeeded
  kInvalidArgument = 1,  // a null pointer, or an argument that cannot be used as given
  kNotFound = 2,         // no such file, asset id or image file
  kLibraryNotOpen = 3,   // no asset library manager, or a library the call needs is not open
  kIO = 4,               // a file could not be opened, read, written or replaced
  kFormat = 5,           // data that is not serialized assets that can be read: truncated, corrupt or of another kind
  kLimitExceeded = 6,    // more than the interface can carry (a blob of 4 GiB or more)
  kUnsupported = 7,      // the asset cannot take part in the call (no appearance, no asset definition)
};

struct ErrorInfo {
  ErrorCode code = ErrorCode::kNone;
  // One sentence in UTF-8, naming the file, asset or library concerned;
  // empty for kNone.
  std::string message;
};

// The calling thread's record: a copy, kNone with an empty message after a
// success or before any listed call.
NORVA_API ErrorInfo LastError();

// Forgets the calling thread's record, as a success would.
NORVA_API void ClearLastError();

// A fixed lower-case name of the code, for logs and bindings: "none",
// "invalid_argument", "not_found", "library_not_open", "io", "format",
// "limit_exceeded", "unsupported"; "unknown" for any other value. Static
// text; do not free.
NORVA_API const char* ErrorCodeName(ErrorCode code);

}  // namespace Norva
