// Asset URIs: URI values that name a file packed with serialized assets or
// held in an asset library, "zem:?asset=/..." or "zem:?asset=\...". The
// prefix is tested at the first character only.
#pragma once

#include <cstring>
#include <string>

namespace Norva {

inline bool IsAssetUri(const std::string& text) {
  static const char kPrefix[] = "zem:?asset=";
  const std::size_t length = sizeof(kPrefix) - 1;
  if (text.size() <= length || text.compare(0, length, kPrefix) != 0) return false;
  return text[length] == '/' || text[length] == '\\';
}

}  // namespace Norva
