#include "assets/ExtractedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "assets/LibraryPaths.h"
#include "assets/Model.h"
#include "assets/SafeFileName.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace fs = std::filesystem;

namespace {

// Copies go through a buffer of this size.
constexpr std::size_t kCopyPieceSize = 1u << 20;
// A write call is never handed more than this, so that the count fits.
constexpr std::size_t kMaximumWrite = 1u << 30;
constexpr int kNameAttempts = 8;

// ---------------------------------------------------------------------------
// The seam: a new file made exclusively (never through an existing name or a
// link), raw writes, close, and a rename that replaces the target entry.

#if defined(_WIN32)
// Windows has no calls relative to an open folder: the steps go by path.
int OpenFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(folder, error)) ? 0 : -1;
}
void CloseFolder(int) {}
int CreateExclusively(const ExtractionFolder& folder, const std::string& name) {
  return ::_wopen((folder.path() / PathFromUtf8(name)).c_str(),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long WriteSome(int descriptor, const char* bytes, std::size_t length) {
  return ::_write(descriptor, bytes, static_cast<unsigned int>(length));
}
bool CloseFile(int descriptor) { return ::_close(descriptor) == 0; }
int OpenRegularFile(const fs::path& path) {
  const int descriptor = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  struct _stat64 status;
  if (descriptor >= 0 && (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)) {
    ::_close(descriptor);
    return -1;
  }
  return descriptor;
}
long ReadSome(int descriptor, char* bytes, std::size_t length) {
  return ::_read(descriptor, bytes, static_cast<unsigned int>(length));
}
bool ReplaceName(const ExtractionFolder& folder, const std::string& from, const std::string& to) {
  return ::MoveFileExW((folder.path() / PathFromUtf8(from)).c_str(), (folder.path() / PathFromUtf8(to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
}
void RemoveName(const ExtractionFolder& folder, const std::string& name) {
  std::error_code ignored;
  fs::remove(folder.path() / PathFromUtf8(name), ignored);
}
// Whether name may be replaced: missing, a file or a link.
bool Replaceable(const ExtractionFolder& folder, const std::string& name) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder.path() / PathFromUtf8(name), error);
  return !fs::exists(status) || fs::is_regular_file(status) || fs::is_symlink(status);
}
#else
// The folder itself is not followed when it is a link; its parents are.
int OpenFolder(const fs::path& folder) {
  int descriptor = -1;
  do {
    descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
void CloseFolder(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}
int CreateExclusively(const ExtractionFolder& folder, const std::string& name) {
  int descriptor = -1;
  do {
    descriptor =
        ::openat(folder.descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}
long WriteSome(int descriptor, const char* bytes, std::size_t length) {
  long written = -1;
  do {
    written = static_cast<long>(::write(descriptor, bytes, length));
  } while (written < 0 && errno == EINTR);
  return written;
}
bool ReplaceName(const ExtractionFolder& folder, const std::string& from, const std::string& to) {
  return ::renameat(folder.descriptor(), from.c_str(), folder.descriptor(), to.c_str()) == 0;
}
void RemoveName(const ExtractionFolder& folder, const std::string& name) {
  ::unlinkat(folder.descriptor(), name.c_str(), 0);
}
bool Replaceable(const ExtractionFolder& folder, const std::string& name) {
  struct stat status;
  if (::fstatat(folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode);
}
// A failed close may mean bytes that never reached the file.
bool CloseFile(int descriptor) { return ::close(descriptor) == 0; }
#if defined(__linux__) && defined(O_TMPFILE)
#define CORVANE_UNNAMED_FILES 1
// The name through which an open file is given a name with
// linkat(AT_SYMLINK_FOLLOW), where linkat(AT_EMPTY_PATH) is refused: older
// kernels grant that only to a process that may read any file, newer ones
// also for a file the caller opened itself. The look-up through /proc costs
// about as much as the link.
std::string DescriptorPath(int descriptor) {
  char text[40];
  std::snprintf(text, sizeof text, "/proc/self/fd/%d", descriptor);
  return text;
}
// A new file in the folder with no name at all: nothing planted can be it,
// and a process killed before the commit leaves nothing behind. -1 (errno
// set) when the folder takes no new file; -2 when the file system has no
// unnamed files, or there is no /proc to name one through (looked at once).
int CreateUnnamed(const ExtractionFolder& folder) {
  static std::atomic<int> named{-1};  // whether /proc names open files: -1 not known yet
  if (named.load(std::memory_order_relaxed) == 0) return -2;
  int descriptor = -1;
  do {
    descriptor = ::openat(folder.descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -2 : -1;
  if (named.load(std::memory_order_relaxed) < 0) {
    struct stat status;
    named.store(::stat(DescriptorPath(descriptor).c_str(), &status) == 0 ? 1 : 0, std::memory_order_relaxed);
    if (named.load(std::memory_order_relaxed) == 0) {
      ::close(descriptor);
      return -2;
    }
  }
  return descriptor;
}
// Gives the unnamed file a name in the folder; a link never takes a name in
// use (EEXIST), whatever is there.
bool LinkUnnamed(int descriptor, const ExtractionFolder& folder, const std::string& name) {
  static std::atomic<bool> emptyPathRefused{false};
  if (!emptyPathRefused.load(std::memory_order_relaxed)) {
    if (::linkat(descriptor, "", folder.descriptor(), name.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Refused, the kernel answers as for a missing file.
    if (errno != ENOENT && errno != EPERM) return false;
    emptyPathRefused.store(true, std::memory_order_relaxed);
  }
  return ::linkat(AT_FDCWD, DescriptorPath(descriptor).c_str(), folder.descriptor(), name.c_str(), AT_SYMLINK_FOLLOW) ==
         0;
}
#endif
// Opened without waiting (a pipe would block until a writer came), then
// kept only when it is a regular file, for which the flag changes nothing.
int OpenRegularFile(const fs::path& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  struct stat status;
  if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}
long ReadSome(int descriptor, char* bytes, std::size_t length) {
  long got = -1;
  do {
    got = static_cast<long>(::read(descriptor, bytes, length));
  } while (got < 0 && errno == EINTR);
  return got;
}
#endif

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string text) {
  for (char& c : text) c = FoldCase(c);
  return text;
}

// `name` with "-<number>" before its extension. SafeFileName never puts
// anything but the extension after the hash, so the form is new to it.
std::string Numbered(const std::string& name, int number) {
  const std::size_t hash = name.rfind('~');
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (hash != std::string::npos && dot < hash)) dot = name.size();
  return name.substr(0, dot) + "-" + std::to_string(number) + name.substr(dot);
}

// The names given in each folder of this process. Folder keys and names are
// compared without case: where the file system heeds case this can only
// number a name that needed none, never merge two.
class GivenNames {
 public:
  std::string nameFor(const std::string& folder, const std::string& uri) {
    std::lock_guard<std::mutex> lock(mutex_);
    Folder& given = folders_[Folded(folder)];
    auto known = given.nameOfUri.find(uri);
    if (known != given.nameOfUri.end()) return known->second;
    const std::string first = SafeFileName(uri);
    std::string name = first;
    for (int number = 2; given.taken.count(Folded(name)) != 0; ++number) name = Numbered(first, number);
    given.taken.insert(Folded(name));
    given.nameOfUri.emplace(uri, name);
    return name;
  }

 private:
  // Hashed: a blob of many files names them all in one folder, under long
  // names that share their beginnings.
  struct Folder {
    std::unordered_map<std::string, std::string> nameOfUri;  // by the URI's bytes
    std::unordered_set<std::string> taken;                   // without case
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Folder> folders_;
};

}  // namespace

std::string ExtractionFolderKey(const fs::path& folder) {
  std::error_code error;
  fs::path key = fs::canonical(folder, error);
  if (error) key = fs::absolute(folder, error).lexically_normal();
  return Utf8FromPath(key);
}

std::string ExtractionNameForKey(const std::string& folderKey, const std::string& uri) {
  static GivenNames given;
  return given.nameFor(folderKey, uri);
}

std::string ExtractionName(const fs::path& folder, const std::string& uri) {
  return ExtractionNameForKey(ExtractionFolderKey(folder), uri);
}

ExtractionFolder::ExtractionFolder(const fs::path& folder) : path_(folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  descriptor_ = OpenFolder(folder);
  open_ = descriptor_ >= 0;
#if defined(_WIN32)
  descriptor_ = -1;
#endif
}

ExtractionFolder::~ExtractionFolder() { CloseFolder(descriptor_); }

bool ExtractionFolder::isOpen() const { return open_; }

ExtractedFile::ExtractedFile(const ExtractionFolder& folder, const std::string& name)
    : folder_(folder), name_(name), target_(folder.path() / PathFromUtf8(name)) {}

ExtractedFile::~ExtractedFile() {
  if (!committed_) discard();
}

bool ExtractedFile::open() {
  if (descriptor_ >= 0 || committed_ || !folder_.isOpen()) return false;
#if defined(CORVANE_UNNAMED_FILES)
  const int unnamed = CreateUnnamed(folder_);
  if (unnamed >= 0) {
    descriptor_ = unnamed;
    unnamed_ = true;
    return true;
  }
  if (unnamed == -1) return false;
#endif
  if (!Replaceable(folder_, name_)) return false;
  // The private name starts with a dot, which no extracted name does.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = ".corvane-" + NewGuid() + ".part";
    descriptor_ = CreateExclusively(folder_, candidate);
    if (descriptor_ >= 0) {
      private_ = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool ExtractedFile::write(const char* bytes, std::size_t length) {
  if (descriptor_ < 0) return false;
  while (length > 0) {
    const long written = WriteSome(descriptor_, bytes, std::min(length, kMaximumWrite));
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ExtractedFile::copyFrom(const fs::path& source) {
  RegularFileReader in(source);
  if (!in.isOpen()) return false;
  std::vector<char> piece(kCopyPieceSize);
  for (std::size_t got = in.read(piece.data(), piece.size()); got > 0; got = in.read(piece.data(), piece.size())) {
    if (!write(piece.data(), got)) return false;
  }
  return !in.failed();
}

bool ExtractedFile::commit() {
  if (descriptor_ < 0 || committed_) return false;
#if defined(CORVANE_UNNAMED_FILES)
  if (unnamed_) return commitUnnamed();
#endif
  return commitPrivate();
}

// The file, written under its private name, is closed and renamed onto its
// name.
bool ExtractedFile::commitPrivate() {
  const bool closed = CloseFile(descriptor_);
  descriptor_ = -1;
  if (!closed || !ReplaceName(folder_, private_, name_)) {
    discard();
    return false;
  }
  private_.clear();
  committed_ = true;
  return true;
}

#if defined(CORVANE_UNNAMED_FILES)
// The usual case, a name nobody holds, takes one link. A name in use (an
// older file, a link) is replaced as the named private file would replace
// it: the file gets a fresh private name too and is renamed over the target.
bool ExtractedFile::commitUnnamed() {
  if (LinkUnnamed(descriptor_, folder_, name_)) {
    // Late write errors come with the close; the name given a moment ago
    // then goes again, and nothing older was replaced.
    const bool closed = CloseFile(descriptor_);
    descriptor_ = -1;
    if (!closed) {
      RemoveName(folder_, name_);
      return false;
    }
    committed_ = true;
    return true;
  }
  if (errno != EEXIST || !Replaceable(folder_, name_)) return false;
  // Closed before the old file goes, so that a failed close replaces
  // nothing; the private name keeps the file meanwhile.
  for (int attempt = 0; attempt < kNameAttempts && private_.empty(); ++attempt) {
    const std::string candidate = ".corvane-" + NewGuid() + ".part";
    if (LinkUnnamed(descriptor_, folder_, candidate)) {
      private_ = candidate;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  if (private_.empty()) return false;
  return commitPrivate();
}
#endif

void ExtractedFile::discard() {
  if (descriptor_ >= 0) CloseFile(descriptor_);
  descriptor_ = -1;
  if (private_.empty()) return;
  RemoveName(folder_, private_);
  private_.clear();
}

RegularFileReader::RegularFileReader(const fs::path& path) : descriptor_(OpenRegularFile(path)) {}

RegularFileReader::~RegularFileReader() {
  if (descriptor_ >= 0) CloseFile(descriptor_);
}

std::size_t RegularFileReader::read(char* bytes, std::size_t length) {
  if (descriptor_ < 0 || length == 0) return 0;
  const long got = ReadSome(descriptor_, bytes, std::min(length, kMaximumWrite));
  if (got < 0) failed_ = true;
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool RegularFileReader::readExact(char* bytes, std::size_t length) {
  while (length > 0) {
    const std::size_t got = read(bytes, length);
    if (got == 0) return false;
    bytes += got;
    length -= got;
  }
  return true;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane

