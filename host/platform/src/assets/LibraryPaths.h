// Path rules shared by the manager's settings and the libraries: how a
// relative path that comes from asset data is found inside a folder without
// ever leaving it, and where files go when a caller names no folder.
//
// Paths are UTF-8 text throughout; both "/" and "\" separate components,
// since asset data written on Windows uses backslashes.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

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

// A folder that relative paths are resolved in again and again (the
// settings' search folders). Its canonical form is worked out on the first
// lookup that finds the folder and then kept, since every lookup needs it and
// it costs a walk of the whole path. Should the folder later be replaced by a
// link elsewhere, files there fail the containment test against the kept
// form: a stale form refuses, it never admits. Lookups through one folder
// may run on several threads at once; the form is kept once.
class SearchFolder {
 public:
  explicit SearchFolder(std::string folder) : folder_(std::move(folder)) {}

  const std::string& text() const { return folder_; }
  // As ResolveInFolder(text(), relative).
  std::string resolve(const std::string& relative) const;

 private:
  // Set once under the lock, then only read.
  struct CanonicalForm {
    std::mutex mutex;
    std::atomic<bool> known{false};
    std::filesystem::path path;
  };
  // The kept canonical form, worked out when not yet known; null when the
  // folder cannot be found now.
  const std::filesystem::path* canonicalForm() const;

  std::string folder_;
  std::unique_ptr<CanonicalForm> canonical_ = std::make_unique<CanonicalForm>();
};

// UTF-8 text to a filesystem path and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

// A folder of this process below the system's temporary folder, for files
// extracted without a folder of the caller's (by libraries and the
// deserializer alike). Made on first use under a name nobody could have
// prepared, as a new folder (never one that already exists), readable by
// the owner only; a new one is made should it vanish or turn into a link.
// Empty when it cannot be made. Threads that ask at once get one folder. At
// unload every file recorded with RecordPrivateExtraction is removed, then
// the folder when nothing else is left in it.
std::string PrivateExtractionFolder();

// Records a file that this process extracted into the private folder, for
// removal at unload. Any thread.
void RecordPrivateExtraction(const std::filesystem::path& file);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
