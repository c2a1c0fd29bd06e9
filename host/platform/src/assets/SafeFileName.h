// The one rule by which extractFile (of libraries and of the deserializer)
// names the file it writes for an asset URI. Whatever the URI holds, the
// answer is a single plain file name: no separators, no "." or "..", no
// drive letter, no device name, no leading dot, bounded length. So joining
// it to the extraction folder never leaves that folder.
//
// Different URIs get different names as a rule, also on file systems that
// ignore case (Windows, macOS): only the canonical form "zem:?asset=/<name>"
// with an already plain <name> in lower case keeps that name as it is; every
// other URI ("Wood.png" included) gets a sanitized name carrying "~" and a
// lower-case hash of the whole URI before its extension. A plain name never
// contains "~", so the two forms cannot meet. The hash is cryptographic
// (BLAKE2b, 128 bits), so that two URIs of one name cannot be searched out,
// also not for two processes that share no memory; ExtractionName
// (ExtractedFile.h) still numbers a name that the folder has already given
// to another URI.
//
// Header-only but for the hash, so that host tests can check the rule
// directly.
#pragma once

#include <cstddef>
#include <string>

#include "InternalExport.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace safe_file_name_detail {

constexpr std::size_t kMaximumPlainLength = 120;
constexpr std::size_t kMaximumStemLength = 64;
constexpr std::size_t kMaximumExtensionLength = 10;

inline bool IsPlainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == ' ';
}

inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool HasUpperCase(const std::string& name) {
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without an extension: names
// that open a device instead of a file on Windows.
inline bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string lower;
  for (char c : base) lower += Lower(c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  if (lower.size() == 4 && (lower.compare(0, 3, "com") == 0 || lower.compare(0, 3, "lpt") == 0) &&
      lower[3] >= '1' && lower[3] <= '9') {
    return true;
  }
  return false;
}

inline bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > kMaximumPlainLength) return false;
  if (name.front() == '.' || name.front() == ' ' || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    if (!IsPlainCharacter(c)) return false;
  }
  return !IsDeviceName(name);
}

inline std::string Sanitize(const std::string& text) {
  std::string out;
  for (char c : text) out += (IsPlainCharacter(c) && c != ' ') ? c : '_';
  return out;
}

}  // namespace safe_file_name_detail

// 32 lower-case hex digits: BLAKE2b of text with a 16-byte digest.
CORVANE_PLATFORM_INTERNAL_API std::string NameHash(const std::string& text);

constexpr const char* kAssetUriPrefixSlash = "zem:?asset=/";
constexpr const char* kAssetUriPrefixBackslash = "zem:?asset=\\";

// The name after "zem:?asset=/" or "zem:?asset=\", or empty when the URI has
// neither prefix (or nothing after it).
inline std::string AssetUriName(const std::string& uri) {
  const std::string slash = kAssetUriPrefixSlash;
  const std::string backslash = kAssetUriPrefixBackslash;
  if (uri.compare(0, slash.size(), slash) == 0) return uri.substr(slash.size());
  if (uri.compare(0, backslash.size(), backslash) == 0) return uri.substr(backslash.size());
  return std::string();
}

// The file name under which the file of `uri` is written into an extraction
// folder. Never empty.
inline std::string SafeFileName(const std::string& uri) {
  using namespace safe_file_name_detail;
  const std::string slash = kAssetUriPrefixSlash;
  if (uri.compare(0, slash.size(), slash) == 0) {
    std::string name = uri.substr(slash.size());
    // "Wood.png" and "wood.png" would be one file where case is ignored.
    if (IsPlainName(name) && !HasUpperCase(name)) return name;
  }

  // The last path component of whatever follows the prefix.
  std::string name = AssetUriName(uri);
  if (name.empty()) name = uri;
  std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);

  std::string stem = name;
  std::string extension;
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 <= kMaximumExtensionLength) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  stem = Sanitize(stem);
  extension = Sanitize(extension);
  while (!stem.empty() && (stem.front() == '.' || stem.front() == '_')) stem.erase(0, 1);
  while (!stem.empty() && stem.back() == '.') stem.pop_back();
  if (stem.size() > kMaximumStemLength) stem.resize(kMaximumStemLength);
  if (stem.empty() || IsDeviceName(stem)) stem = "file" + stem;
  while (!extension.empty() && extension.front() == '.') extension.erase(0, 1);

  std::string result = stem + "~" + NameHash(uri);
  if (!extension.empty()) result += "." + extension;
  return result;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
