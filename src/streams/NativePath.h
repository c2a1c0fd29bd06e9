// Framework text to Boost.Filesystem paths and back. Narrow paths are UTF-8
// bytes on the platforms other than Windows; going through the framework's
// own conversion keeps the result independent of the process locale.
// Stateless; any thread.
#pragma once

#include <string>

#include <boost/filesystem.hpp>

#include "norvacore/Strings.h"

namespace Norva {

inline boost::filesystem::path ToNativePath(const UTF16String& text) {
#if defined(_WIN32)
  return boost::filesystem::path(std::wstring(text.Value(), text.Length()));
#else
  const UTF8String utf8(text);
  return boost::filesystem::path(std::string(utf8.Value(), utf8.Length()));
#endif
}

inline UTF16String FromNativePath(const boost::filesystem::path& path) {
#if defined(_WIN32)
  return UTF16String(path.wstring());
#else
  return UTF16String(UTF8String(path.string()));
#endif
}

}  // namespace Norva
