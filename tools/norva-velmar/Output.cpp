#include "Output.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Failure.h"
#include "Interrupt.h"

namespace velmar {

namespace {

// Sixteen hex digits that no other run (nor an earlier call of this one) is
// likely to pick.
std::string RandomPart() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t value = generator();
  std::string text;
  for (int i = 0; i < 16; ++i, value >>= 4) text += kDigits[value & 0xF];
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& cause) { throw Failure(Quoted(path) + ": " + cause); }

[[noreturn]] void Fail(const fs::path& path, const std::string& what, const std::error_code& error) {
  Fail(path, what + " (" + error.message() + ")");
}

// Renames source onto target. Without replace, a hard link is the one call
// that refuses an existing target at the moment of the move; where the file
// system has no hard links, the check before the rename has to do.
void Place(const fs::path& source, const fs::path& target, bool replace) {
  std::error_code error;
  if (replace) {
    // A link of that name has no bits worth keeping: it is replaced itself.
    std::error_code statusError;
    const fs::file_status old = fs::symlink_status(target, statusError);
    if (!statusError && fs::is_regular_file(old)) fs::permissions(source, old.permissions(), error);
    error.clear();
    fs::rename(source, target, error);
    if (error) Fail(target, "cannot be written", error);
    return;
  }
  fs::create_hard_link(source, target, error);
  if (!error) {
    fs::remove(source, error);  // a name left behind here is only a second name of the file
    return;
  }
  if (error == std::errc::file_exists || Exists(target)) Fail(target, "already exists; give --force to replace it");
  error.clear();
  fs::rename(source, target, error);
  if (error) Fail(target, "cannot be written", error);
}

// A fresh name beside the target, gone when the object ends: renamed away,
// or removed (a failed write, or the second name a hard link left).
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target)
      : path_(target.parent_path() / PathFromUtf8("." + Utf8FromPath(target.filename()) + "." + RandomPart() +
                                                  ".tmp")),
        cleanup_(InterruptCleanup::File(path_)) {}
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  InterruptCleanup cleanup_;
};

}  // namespace

void RequireFree(const fs::path& target, bool replace) {
  if (!replace && Exists(target)) Fail(target, "already exists; give --force to replace it");
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes, bool replace) {
  RequireFree(target, replace);
  TemporaryFile temporary(target);
  {
    errno = 0;
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out && errno != 0) Fail(target, "cannot be written", std::error_code(errno, std::generic_category()));
    if (!out) Fail(target, "cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fail(target, "cannot be written (the device may be full)");
  }
  Place(temporary.path(), target, replace);
}

OutputFolder::OutputFolder(const fs::path& folder, bool force) : folder_(folder), force_(force) {
  if (folder.empty()) throw Failure("the output folder is empty");
  // Made first and looked at after: a check before the make would fail a run
  // whose folder another run makes in between.
  std::error_code error;
  fs::create_directories(folder, error);
  std::error_code statusError;
  if (!fs::is_directory(folder, statusError)) {
    if (Exists(folder)) Fail(folder, "is not a folder");
    Fail(folder, "cannot be made", error ? error : statusError);
  }
#if !defined(_WIN32)
  // The folder named on the command line is the user's: a link there is
  // followed, once.
  descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) Fail(folder, "cannot be opened", std::error_code(errno, std::generic_category()));
#endif
}

OutputFolder::~OutputFolder() {
#if !defined(_WIN32)
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

fs::path OutputFolder::Target(const std::string& name) const { return folder_ / PathFromUtf8(name); }

void OutputFolder::RequireFree(const std::string& name) const { velmar::RequireFree(Target(name), force_); }

#if defined(_WIN32)

StagingFolder::StagingFolder(const OutputFolder& output) : output_(output) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name_ = ".norva-velmar-" + RandomPart();
    path_ = output.Target(name_);
    std::error_code error;
    if (fs::create_directory(path_, error)) return;
    path_.clear();
    // Without an error the name was taken by another run: try another one.
    if (error) Fail(output.path(), "cannot be written", error);
  }
  path_.clear();
  Fail(output.path(), "cannot be written (no fresh name for a temporary folder)");
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void StagingFolder::MoveInto(const std::string& name) const {
  const fs::path target = output_.Target(name);
  RequireFree(target, output_.force());
  Place(path_ / PathFromUtf8(name), target, output_.force());
}

void StagingFolder::MoveAllInto(const std::vector<std::string>& names) const {
  for (const std::string& name : names) MoveInto(name);
}

#else

namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

StagingFolder::StagingFolder(const OutputFolder& output) : output_(output) {
  const int parent = output.descriptor();
  for (int attempt = 0; attempt < 8 && descriptor_ < 0; ++attempt) {
    const std::string candidate = ".norva-velmar-" + RandomPart();
    // mkdir makes a new folder or fails, as mkdtemp does.
    if (::mkdirat(parent, candidate.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // taken by another run: try another name
      Fail(output.path(), "cannot be written", LastError());
    }
    name_ = candidate;
    // Swapped for a link before it was opened, it is refused. A folder put
    // in its place is inside DIR, where whoever put it may write anyway.
    descriptor_ = ::openat(parent, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor_ < 0) Fail(output.path(), "cannot be written (its temporary folder was replaced while the run made it)");
  }
  if (descriptor_ < 0) Fail(output.path(), "cannot be written (no fresh name for a temporary folder)");
  path_ = output.Target(name_);
  cleanup_.emplace(InterruptCleanup::Folder(parent, name_, descriptor_));
}

StagingFolder::~StagingFolder() {
  cleanup_.reset();
  if (descriptor_ < 0) return;
  // Emptied through its own handle: were the name a link by now, nothing
  // it leads to is touched.
  const int listing = ::dup(descriptor_);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr && listing >= 0) ::close(listing);
  for (dirent* entry = entries != nullptr ? ::readdir(entries) : nullptr; entry != nullptr;
       entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(descriptor_, name.c_str(), 0) != 0) ::unlinkat(descriptor_, name.c_str(), AT_REMOVEDIR);
  }
  if (entries != nullptr) ::closedir(entries);
  ::close(descriptor_);
  // A link or someone else's folder put in its place is not emptied; an
  // empty folder of that name is removed, a link is refused.
  ::unlinkat(output_.descriptor(), name_.c_str(), AT_REMOVEDIR);
}

void StagingFolder::MoveInto(const std::string& name) const {
  const fs::path target = output_.Target(name);
  const int into = output_.descriptor();
  if (output_.force()) {
    // A link of that name has no bits worth keeping: it is replaced itself.
    struct stat old;
    if (::fstatat(into, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
      ::fchmodat(descriptor_, name.c_str(), old.st_mode & 07777, 0);
    }
    if (::renameat(descriptor_, name.c_str(), into, name.c_str()) != 0) Fail(target, "cannot be written", LastError());
    return;
  }
  // A hard link refuses an existing target at the moment of the move; where
  // the file system has no hard links, the check before the rename has to do.
  if (::linkat(descriptor_, name.c_str(), into, name.c_str(), 0) == 0) {
    ::unlinkat(descriptor_, name.c_str(), 0);  // a name left here is only a second name of the file
    return;
  }
  if (errno == EEXIST) Fail(target, "already exists; give --force to replace it");
  RequireFree(target, false);
  if (::renameat(descriptor_, name.c_str(), into, name.c_str()) != 0) Fail(target, "cannot be written", LastError());
}

void StagingFolder::MoveAllInto(const std::vector<std::string>& names) const {
  const int into = output_.descriptor();
  struct Moved {
    std::string name;
    bool keptOld;
  };
  std::vector<Moved> moved;
  moved.reserve(names.size());  // so that only a move can throw below
  try {
    for (const std::string& name : names) {
      // What the move replaces is kept under a second name in the staging
      // folder (no staged name starts with a dot), to be put back should a
      // later move fail. Where no hard link can be made, it cannot be.
      const std::string old = ".old-" + name;
      struct stat status;
      const bool keptOld = output_.force() &&
                           ::fstatat(into, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                           !S_ISDIR(status.st_mode) && ::linkat(into, name.c_str(), descriptor_, old.c_str(), 0) == 0;
      moved.push_back({name, keptOld});
      MoveInto(name);
    }
  } catch (...) {
    moved.pop_back();  // the one that failed replaced nothing
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      if (it->keptOld) {
        ::renameat(descriptor_, (".old-" + it->name).c_str(), into, it->name.c_str());
      } else {
        ::unlinkat(into, it->name.c_str(), 0);
      }
    }
    throw;
  }
}

#endif

}  // namespace velmar
