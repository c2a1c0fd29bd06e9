// The kind of fault behind a file that would not open, for LastError().
#pragma once

#include <boost/filesystem/operations.hpp>

#include "norva/LastError.h"
#include "norvacore/Strings.h"
#include "streams/NativePath.h"

namespace Norva {

// kNotFound when nothing is at path, kIO when something is but it would not
// open (or the system cannot tell: a folder on the way is not readable).
inline ErrorCode FileOpenFault(const UTF16String& path) {
  boost::system::error_code error;
  const boost::filesystem::file_status status = boost::filesystem::status(ToNativePath(path), error);
  return status.type() == boost::filesystem::file_not_found ? ErrorCode::kNotFound : ErrorCode::kIO;
}

}  // namespace Norva
