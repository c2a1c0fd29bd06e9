/*
 * Converts framework text to Boost paths and back, branching at compile time: wide strings on
 * Windows, UTF-8 bytes elsewhere.
 */
#include "streams/NativePath.h"

#include <string>

namespace Norva {

boost::filesystem::path ToNativePath(const UTF16String& text) {
#if defined(_WIN32)
  return boost::filesystem::path(std::wstring(text.Value(), text.Length()));
#else
  // Held in a local so one conversion supplies both pointer and length.
  const UTF8String utf8(text);
  return boost::filesystem::path(std::string(utf8.Value(), utf8.Length()));
#endif
}

UTF16String FromNativePath(const boost::filesystem::path& path) {
#if defined(_WIN32)
  return UTF16String(path.wstring());
#else
  return UTF16String(UTF8String(path.string()));
#endif
}

}  // namespace Norva
