/*
 * Judges whether a file value stays within the library's folders, words the refusal, and finds
 * where the value stands in the library file. An empty string from OutsideFilePathFault means no
 * fault; other results fit the fault argument of OutsideFilePathMessage. ValuePlaces reads the
 * file once, and Of searches that copy.
 */
#include "FilePaths.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <cjson/cJSON.h>

#include "TerminalText.h"

namespace velmar {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Rooted ("/x", "\x", "\\server\share") or with a drive letter ("C:x"),
// on every system: a library file is read the same everywhere.
bool IsAbsolute(const std::string& value) {
  if (!value.empty() && IsSeparator(value.front())) return true;
  const char first = value.empty() ? '\0' : value.front();
  return value.size() >= 2 && value[1] == ':' && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'));
}

// Looks at whole components: "a/../b" is refused although it leads back inside, while "a..b"
// passes.
bool ClimbsOut(const std::string& value) {
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = start;
    while (end < value.size() && !IsSeparator(value[end])) ++end;
    if (value.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

// value as cJSON writes it in a string, quotes included.
std::string JsonString(const std::string& value) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> item(cJSON_CreateString(value.c_str()), &cJSON_Delete);
  if (!item) return std::string();
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(item.get()), &cJSON_free);
  return text ? std::string(text.get()) : std::string();
}

}  // namespace

// allowOutside lifts only the refusal of absolute paths; "../x" is a fault either way.
std::string OutsideFilePathFault(const std::string& value, bool allowOutside) {
  if (IsAbsolute(value)) return allowOutside ? std::string() : "an absolute path";
  if (ClimbsOut(value)) return "a path that leaves the library's folders";
  return std::string();
}

std::string OutsideFilePathMessage(const std::string& id, const std::string& value, const std::string& fault) {
  return "asset " + Escaped(id) + " names the file " + Escaped(value) + ", " + fault +
         "; a library's files are found through its folders (give --allow-outside-files for a library you trust)";
}

ValuePlaces::ValuePlaces(const fs::path& libraryFile) {
  // An unreadable file leaves text_ empty, and Of then finds nothing.
  std::ifstream in(libraryFile, std::ios::binary);
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ValuePlaces::Of(const std::string& id, const std::string& value) const {
  const std::string needle = JsonString(value);
  // Starting at the id avoids an equal value of an earlier asset; the whole text is searched only
  // if that fails.
  std::size_t from = text_.find(JsonString(id));
  if (from == std::string::npos) from = 0;
  std::size_t at = needle.empty() ? std::string::npos : text_.find(needle, from);
  if (at == std::string::npos && from > 0) at = text_.find(needle);
  if (at == std::string::npos) return std::string();
  // Lines and columns as the library's own refusals count them: columns in
  // characters, from 1.
  unsigned int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < at; ++i) {
    // CR LF counts once, at its LF; a lone CR also ends a line.
    if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  unsigned int column = 1;
  for (std::size_t i = lineStart; i < at; ++i) {
    // Skips UTF-8 continuation bytes, so a two-byte "é" moves the column by one.
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
  }
  // The mark's three bytes counted as one character, so a value right after it goes from column 2
  // to 1.
  if (lineStart == 0 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0 && column > 1) --column;  // a byte order mark
  return ":" + std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace velmar
