// Path rules shared by the manager's settings and the libraries: how a
// relative path that comes from asset data is found inside a folder without
// ever leaving it, and where files go when a caller names no folder.
//
// Paths are UTF-8 text throughout; both "/" and "\" separate components,
// since asset data written on Windows uses backslashes.
#pragma once

#include <filesystem>
#include <string>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// True when `relative` may be looked up below a folder: not empty, no NUL
// byte, no ":" (drive letters, schemes, alternate data streams), not rooted
// ("/x", "\x", "\\server"), and no component made only of dots and spaces
// other than "." (so no "..", nor the forms Windows reads as "..").
bool IsContainedRelativePath(const std::string& relative);

// The path of the regular file that `relative` names below `folder`, or an
// empty string when `relative` is not contained (above), `folder` is empty,
// no such file exists, or the file lies outside the folder once links are
// followed. The answer is `folder` joined with `relative`, separators
// normalized.
std::string ResolveInFolder(const std::string& folder, const std::string& relative);

// UTF-8 text to a filesystem path and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

// A folder of this process below the system's temporary folder, made on
// first use, for files extracted without a folder of the caller's. Empty
// when it cannot be made.
std::string PrivateExtractionFolder();

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
