// Paths as the tool meets them: UTF-8 text on the command line and in
// messages, native paths for the file system, framework text for the
// library. Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>

#include "norvacore/Strings.h"

namespace velmar {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const fs::path& path);
Norva::UTF16String LibraryText(const fs::path& path);

// "-" names the standard input as a path to read and the standard output as
// a file to write.
bool IsStandardStream(const fs::path& path);

// The path quoted for a message.
std::string Quoted(const fs::path& path);

}  // namespace velmar
