#include "Paths.h"
#include "TerminalText.h"

namespace velmar {

fs::path PathFromUtf8(const std::string& text) {
#if defined(_WIN32)
  return fs::path(std::wstring(Norva::UTF16String(Norva::UTF8String(text)).Value()));
#else
  // Narrow paths are bytes here; no locale is involved.
  return fs::path(text);
#endif
}

std::string Utf8FromPath(const fs::path& path) {
#if defined(_WIN32)
  return Norva::UTF8String(Norva::UTF16String(path.wstring())).Value();
#else
  return path.string();
#endif
}

// Starts from Utf8FromPath, so the difference between platforms stays in that one place.
Norva::UTF16String LibraryText(const fs::path& path) { return Norva::UTF16String(Norva::UTF8String(Utf8FromPath(path))); }

bool IsStandardStream(const fs::path& path) { return path == "-"; }

// Printable, not Escaped: a Windows path keeps its backslashes as they are.
std::string Quoted(const fs::path& path) { return "\"" + Printable(Utf8FromPath(path)) + "\""; }

}  // namespace velmar
