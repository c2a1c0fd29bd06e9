#include "assets/LibraryPaths.h"

#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <vector>

#include "Utf.h"
#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

#if defined(_WIN32)
constexpr bool kAlwaysCanonical = true;
#else
constexpr bool kAlwaysCanonical = false;
#endif

// A component that Windows could read as a step up: "..", "...", ". .",
// ".. " (trailing dots and spaces are dropped there).
bool IsDotsAndSpaces(const std::string& component) {
  if (component.empty() || component == ".") return false;
  for (char c : component) {
    if (c != '.' && c != ' ') return false;
  }
  return true;
}

std::string WithNativeSeparators(std::string text) {
#if !defined(_WIN32)
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
#endif
  return text;
}

// True when `inner` is `outer` or lies below it; both canonical.
bool IsWithin(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of the folder
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

bool IsContainedRelativePath(const std::string& relative) {
  if (relative.empty() || IsSeparator(relative.front())) return false;
  std::string component;
  for (char c : relative) {
    if (c == '\0' || c == ':') return false;
    if (IsSeparator(c)) {
      if (IsDotsAndSpaces(component)) return false;
      component.clear();
    } else {
      component += c;
    }
  }
  return !IsDotsAndSpaces(component);
}

std::string ResolveInFolder(const std::string& folder, const std::string& relative) {
  return SearchFolder(folder).resolve(relative);
}

std::string SearchFolder::resolve(const std::string& relative) const {
  // Text that the platform cannot make a path of (invalid UTF-8 on
  // Windows) names no file.
  try {
    if (folder_.empty() || !IsContainedRelativePath(relative)) return std::string();
    // A trailing separator names a folder: "a.png/" is no file, and the
    // answer would be a path that cannot be opened.
    if (IsSeparator(relative.back())) return std::string();
    std::error_code error;
    const fs::path folderPath = PathFromUtf8(folder_);
    const fs::path* canonical = canonicalForm();
    if (canonical == nullptr) return std::string();

    const std::string nativeRelative = WithNativeSeparators(relative);
    // The path has no ".." component, so only a link below the folder can
    // lead out of it. Look at each step once; the costly canonical form of
    // the file is needed only when a step is a link, or anything else that
    // is neither a plain folder nor a plain file. On Windows junctions and
    // other reparse points do not all show as links, so there every path
    // takes the canonical test.
    fs::path candidate = folderPath;
    fs::file_status status;
    bool throughLink = kAlwaysCanonical;
    for (const fs::path& step : PathFromUtf8(nativeRelative)) {
      if (step.empty() || step == ".") continue;
      candidate /= step;
      status = fs::symlink_status(candidate, error);
      if (error) return std::string();
      if (!fs::is_directory(status) && !fs::is_regular_file(status)) throughLink = true;
    }
    if (throughLink) {
      if (!fs::is_regular_file(candidate, error) || error) return std::string();
      const fs::path real = fs::canonical(candidate, error);
      if (error || !IsWithin(*canonical, real)) return std::string();
    } else if (!fs::is_regular_file(status)) {
      return std::string();
    }

    std::string joined = folder_;
    if (!IsSeparator(joined.back())) joined += static_cast<char>(fs::path::preferred_separator);
    return joined + nativeRelative;
  } catch (const std::system_error&) {
    return std::string();
  }
}

const fs::path* SearchFolder::canonicalForm() const {
  if (canonical_->known.load(std::memory_order_acquire)) return &canonical_->path;
  std::lock_guard<std::mutex> lock(canonical_->mutex);
  if (!canonical_->known.load(std::memory_order_relaxed)) {
    std::error_code error;
    fs::path base = fs::canonical(PathFromUtf8(folder_), error);
    if (error) return nullptr;
    canonical_->path = std::move(base);
    canonical_->known.store(true, std::memory_order_release);
  }
  return &canonical_->path;
}

// On Windows the standard conversions throw on text that is not UTF-8 (or a
// name that is not UTF-16), which a hostile library or blob can carry; the
// host's own conversions put U+FFFD in its place, naming a file that does not
// exist rather than ending the process.
fs::path PathFromUtf8(const std::string& text) {
#if defined(_WIN32)
  return fs::path(hostutf::Utf8ToWide(text));
#else
  return fs::u8path(text);
#endif
}

std::string Utf8FromPath(const fs::path& path) {
#if defined(_WIN32)
  return hostutf::WideToUtf8(path.native());
#else
  return path.u8string();
#endif
}

namespace {

// The private folder of the process, ended at unload. Every file that this
// process extracted there is removed then, and the folder with them when
// nothing else is left in it: nobody was told the folder's name, so no
// caller could have chosen to keep them, and a folder of the system's
// temporary folder must not grow with every run. Anything else found there
// stays, with the folder.
class PrivateFolder {
 public:
  static PrivateFolder& Process() {
    static PrivateFolder folder;
    return folder;
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder() {
    std::error_code error;
    for (const fs::path& file : extracted_) {
      // A file renamed over ours is removed with the name; a folder is not.
      if (!fs::is_directory(fs::symlink_status(file, error))) fs::remove(file, error);
    }
    for (const fs::path& folder : folders_) {
      if (!fs::is_directory(fs::symlink_status(folder, error))) continue;
      // Removes the folder only when it is empty.
      fs::remove(folder, error);
    }
  }

  std::string path();
  void record(const fs::path& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    extracted_.insert(file);
  }

 private:
  PrivateFolder() = default;

  // Readers and libraries of any thread come here: one folder is made, and
  // it is checked and remade under the lock.
  std::mutex mutex_;
  fs::path current_;
  // Every folder made, the current one last: one that vanished may be back.
  std::vector<fs::path> folders_;
  std::set<fs::path> extracted_;
};

std::string PrivateFolder::path() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code error;
  if (!current_.empty() && fs::is_directory(fs::symlink_status(current_, error))) return Utf8FromPath(current_);
  // First use, or the folder is gone (a cleaner of the temporary folder)
  // or its name now holds a link: a new one is made.
  const fs::path temp = fs::temp_directory_path(error);
  if (error) return std::string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path made = temp / ("corvane-assets-" + NewGuid());
    // Only a folder made here is taken: one that already exists may have
    // been prepared by someone else.
    if (fs::create_directory(made, error) && !error) {
      fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
      current_ = made;
      folders_.push_back(made);
      return Utf8FromPath(current_);
    }
  }
  return std::string();
}

}  // namespace

std::string PrivateExtractionFolder() {
  try {
    return PrivateFolder::Process().path();
  } catch (const std::system_error&) {
    return std::string();
  }
}

void RecordPrivateExtraction(const fs::path& file) {
  try {
    PrivateFolder::Process().record(file);
  } catch (const std::bad_alloc&) {
    // Unrecorded, the file merely outlives the process, as it used to.
  } catch (const std::system_error&) {
  }
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
