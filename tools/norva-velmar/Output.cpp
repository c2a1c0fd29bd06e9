#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Failure.h"
#include "streams/SafeOutput.h"

namespace velmar {

namespace {

using Norva::SafeOutput;

// Bytes handed to one write, so that a progress line can follow a large blob.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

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

// The second name, in the staging folder, of a file that a move replaces;
// no staged name starts with a dot.
std::string KeptName(const std::string& name) { return ".old-" + name; }

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

boost::filesystem::path Native(const fs::path& path) { return boost::filesystem::path(path.native()); }

// The command line's output file is written through a link; a name in an
// output folder replaces one.
SafeOutput::Policy PolicyFor(bool replace, bool inFolder) {
  SafeOutput::Policy policy;
  policy.existing = replace ? SafeOutput::Existing::kReplace : SafeOutput::Existing::kRefuse;
  policy.links = inFolder ? SafeOutput::Links::kReplace : SafeOutput::Links::kFollow;
  // The tool promises whole files: a replacement that cannot be made fails
  // rather than writing the old file in place.
  policy.fallback = SafeOutput::Fallback::kReplaceAnyway;
  return policy;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& cause) { throw Failure(Quoted(path) + ": " + cause); }

[[noreturn]] void Fail(const fs::path& path, const std::error_code& error) {
  if (error == std::errc::file_exists) Fail(path, "already exists; give --force to replace it");
  if (error == std::errc::is_a_directory) Fail(path, "is a folder");
  if (error == std::errc::too_many_symbolic_link_levels) Fail(path, "is a link that leads nowhere (too many links)");
  Fail(path, "cannot be written (" + error.message() + ")");
}

void Require(const fs::path& target, const SafeOutput::Policy& policy) {
  const std::error_code refusal = SafeOutput::Refusal(Native(target), policy);
  if (refusal) Fail(target, refusal);
}

void Write(const fs::path& target, std::string_view bytes, const SafeOutput::Policy& policy,
           const WriteProgress& progress) {
  SafeOutput output(Native(target), policy);
  if (!output.Open()) Fail(target, output.error());
  // A new file with a name (elsewhere than on Linux, or a file system with
  // no unnamed files) goes on SIGINT and SIGTERM; once Commit renamed it,
  // no file has that name any more.
  std::optional<InterruptCleanup> cleanup;
#if !defined(_WIN32)
  if (!output.TemporaryName().empty()) cleanup.emplace(InterruptCleanup::File(output.TemporaryName().string()));
#endif
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t piece = std::min(kWritePiece, bytes.size() - done);
    if (!output.Write(bytes.data() + done, piece)) Fail(target, output.error());
    done += piece;
    if (progress) progress(done);
  }
  if (!output.Commit()) Fail(target, output.error());
}

// Bytes gathered before they go to the file: the packed files come in
// pieces of their own size, most of them far smaller.
constexpr std::size_t kStreamBuffer = std::size_t{1} << 20;

// The stream that a writer is given: into the safe output's file, gathered
// into large writes, telling progress how far it has written. It seeks
// where the output is a new file; a device or a pipe, written in place,
// answers -1 to every seek, as a stream that cannot go back.
class OutputStream final : public WriteOnlyStream {
 public:
  OutputStream(SafeOutput& output, const WriteProgress& progress)
      : output_(output), seeks_(!output.InPlace()), progress_(progress) {
    buffer_.reserve(kStreamBuffer);
  }

  // Whether a write to the file failed (output.error() says why).
  bool failed() const { return failed_; }

  bool openWrite() override { return !failed_; }
  bool closeWrite() override { return Flush(); }
  bool canWrite() override { return !failed_; }
  unsigned int write(const void* bytes, unsigned int count) override {
    const char* data = static_cast<const char*>(bytes);
    if (failed_ || (buffer_.size() + count > kStreamBuffer && !Flush())) return 0;
    if (count >= kStreamBuffer) {
      if (!output_.Write(data, count)) {
        failed_ = true;
        return 0;
      }
    } else {
      buffer_.insert(buffer_.end(), data, data + count);
    }
    position_ += count;
    if (position_ > furthest_) {
      furthest_ = position_;
      if (progress_) progress_(static_cast<std::uint64_t>(furthest_));
    }
    return count;
  }
  std::int64_t seekWrite(std::int64_t distance, int origin) override {
    if (!seeks_) return -1;
    std::int64_t target = distance;
    if (origin == 1) target += position_;
    if (origin == 2) target += furthest_;
    if (origin < 0 || origin > 2 || target < 0 || target == position_) return position_;
    if (!Flush() || !output_.Seek(static_cast<std::uint64_t>(target))) return -1;
    position_ = target;
    return position_;
  }

 private:
  bool Flush() {
    if (failed_) return false;
    if (buffer_.empty()) return true;
    if (!output_.Write(buffer_.data(), buffer_.size())) {
      failed_ = true;
      return false;
    }
    buffer_.clear();
    return true;
  }

  SafeOutput& output_;
  bool seeks_;
  const WriteProgress& progress_;
  std::vector<char> buffer_;
  bool failed_ = false;
  std::int64_t position_ = 0;
  std::int64_t furthest_ = 0;
};

}  // namespace

void WriteFileFrom(const fs::path& target, bool replace, const StreamWriter& write, const WriteProgress& progress) {
  SafeOutput output(Native(target), PolicyFor(replace, false));
  if (!output.Open()) Fail(target, output.error());
  std::optional<InterruptCleanup> cleanup;
#if !defined(_WIN32)
  if (!output.TemporaryName().empty()) cleanup.emplace(InterruptCleanup::File(output.TemporaryName().string()));
#endif
  OutputStream stream(output, progress);
  try {
    write(stream);
  } catch (const Failure&) {
    // A writer that failed because the file took no more bytes (a full
    // disk, a size limit) fails for that cause.
    if (stream.failed()) Fail(target, output.error());
    throw;
  }
  if (!stream.close()) Fail(target, output.error());
  if (!output.Commit()) Fail(target, output.error());
}

void RequireFree(const fs::path& target, bool replace) { Require(target, PolicyFor(replace, false)); }

void WriteFile(const fs::path& target, std::string_view bytes, bool replace, const WriteProgress& progress) {
  Write(target, bytes, PolicyFor(replace, false), progress);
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
    Fail(folder, "cannot be made (" + (error ? error : statusError).message() + ")");
  }
#if !defined(_WIN32)
  // The folder named on the command line is the user's: a link there is
  // followed, once.
  descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) Fail(folder, "cannot be opened (" + std::error_code(errno, std::generic_category()).message() + ")");
#endif
}

OutputFolder::~OutputFolder() {
#if !defined(_WIN32)
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

fs::path OutputFolder::Target(const std::string& name) const { return folder_ / PathFromUtf8(name); }

void OutputFolder::RequireFree(const std::string& name) const { Require(Target(name), PolicyFor(force_, true)); }

fs::path OutputFolder::Write(const std::string& name, std::string_view bytes) const {
  const fs::path target = Target(name);
  velmar::Write(target, bytes, PolicyFor(force_, true), WriteProgress());
  return target;
}

fs::path OutputFolder::MoveInto(const fs::path& source, const std::string& name) const {
  const fs::path target = Target(name);
  SafeOutput output(Native(target), PolicyFor(force_, true));
  if (!output.OpenWith(Native(source)) || !output.Commit()) Fail(target, output.error());
  return target;
}

std::string StagingFolder::FreshName() { return ".norva-velmar-" + RandomPart(); }

StagingFolder::StagingFolder(const OutputFolder& output) : StagingFolder(output, FreshName()) {}

#if defined(_WIN32)

StagingFolder::StagingFolder(const OutputFolder& output, const std::string& first) : output_(output) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    name_ = attempt == 0 ? first : FreshName();
    path_ = output.Target(name_);
    std::error_code error;
    if (fs::create_directory(path_, error)) return;
    path_.clear();
    // Without an error the name was taken by another run: try another one.
    if (error) Fail(output.path(), error);
  }
  path_.clear();
  Fail(output.path(), "cannot be written (no fresh name for a temporary folder)");
}

StagingFolder::~StagingFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

void StagingFolder::Write(const std::string& name, std::string_view bytes) const {
  SafeOutput output(Native(path_ / PathFromUtf8(name)), PolicyFor(false, true));
  if (!output.Open() || !output.Write(bytes.data(), bytes.size()) || !output.Commit()) {
    Fail(output_.Target(name), output.error());
  }
}

void StagingFolder::WriteNested(const std::string& relative, std::string_view bytes) const {
  const fs::path file = path_ / PathFromUtf8(relative);
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) Fail(file.parent_path(), error);
  SafeOutput output(Native(file), PolicyFor(false, true));
  if (!output.Open() || !output.Write(bytes.data(), bytes.size()) || !output.Commit()) Fail(file, output.error());
}

fs::path StagingFolder::MoveFolderInto(const std::string& staged, const std::string& name) const {
  const fs::path target = output_.Target(name);
  const fs::path kept = path_ / ".replaced";
  std::error_code error;
  const bool exists = Exists(target);
  if (exists && !output_.force()) Fail(target, std::make_error_code(std::errc::file_exists));
  if (exists) {
    fs::rename(target, kept, error);
    if (error) Fail(target, "cannot be replaced (" + error.message() + ")");
  }
  fs::rename(path_ / PathFromUtf8(staged), target, error);
  if (error) {
    std::error_code ignored;
    if (exists) fs::rename(kept, target, ignored);
    Fail(target, error);
  }
  return target;
}

fs::path StagingFolder::MoveInto(const std::string& name) const {
  return output_.MoveInto(path_ / PathFromUtf8(name), name);
}

bool StagingFolder::KeepReplaced(const std::string& name) const {
  std::error_code error;
  if (!output_.force() || !fs::is_regular_file(fs::symlink_status(output_.Target(name), error))) return false;
  fs::create_hard_link(output_.Target(name), path_ / PathFromUtf8(KeptName(name)), error);
  return !error;
}

void StagingFolder::TakeBack(const std::string& name, bool kept) const {
  std::error_code ignored;
  if (kept) {
    fs::rename(path_ / PathFromUtf8(KeptName(name)), output_.Target(name), ignored);
  } else {
    fs::remove(output_.Target(name), ignored);
  }
}

#else

namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

// Removes `name` inside the folder open as `parent`, with all it holds,
// through handles alone: a link met on the way is removed itself, never
// followed. Folders nested deeper than any run makes are left.
void RemoveTreeAt(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT || depth > 64) return;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  DIR* entries = ::fdopendir(folder);
  if (entries == nullptr) {
    ::close(folder);
    return;
  }
  std::vector<std::string> names;
  for (dirent* entry = ::readdir(entries); entry != nullptr; entry = ::readdir(entries)) {
    const std::string entryName = entry->d_name;
    if (entryName != "." && entryName != "..") names.push_back(entryName);
  }
  for (const std::string& entryName : names) RemoveTreeAt(::dirfd(entries), entryName.c_str(), depth + 1);
  ::closedir(entries);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

StagingFolder::StagingFolder(const OutputFolder& output, const std::string& first) : output_(output) {
  const int parent = output.descriptor();
  for (int attempt = 0; attempt < 8 && descriptor_ < 0; ++attempt) {
    const std::string candidate = attempt == 0 ? first : FreshName();
    // mkdir makes a new folder or fails, as mkdtemp does.
    if (::mkdirat(parent, candidate.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;  // taken by another run: try another name
      Fail(output.path(), LastError());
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
  // it leads to is touched. What a run put there may be a folder tree (a
  // library that import-gltf replaced).
  const int listing = ::dup(descriptor_);
  DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (entries == nullptr && listing >= 0) ::close(listing);
  std::vector<std::string> names;
  for (dirent* entry = entries != nullptr ? ::readdir(entries) : nullptr; entry != nullptr;
       entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (entries != nullptr) ::closedir(entries);
  for (const std::string& name : names) RemoveTreeAt(descriptor_, name.c_str(), 0);
  ::close(descriptor_);
  // A link or someone else's folder put in its place is not emptied; an
  // empty folder of that name is removed, a link is refused.
  ::unlinkat(output_.descriptor(), name_.c_str(), AT_REMOVEDIR);
}

namespace {

// Writes bytes as the new file name inside the open folder; Failure names
// shown.
void WriteNewFileAt(int folder, const char* name, std::string_view bytes, const fs::path& shown) {
  const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (file < 0) Fail(shown, LastError());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = ::write(file, bytes.data() + done, std::min(kWritePiece, bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const std::error_code error = written == 0 ? std::make_error_code(std::errc::io_error) : LastError();
      ::close(file);
      Fail(shown, error);
    }
    done += static_cast<std::size_t>(written);
  }
  if (::close(file) != 0) Fail(shown, LastError());
}

}  // namespace

void StagingFolder::Write(const std::string& name, std::string_view bytes) const {
  // The folder is the run's own and fresh: a plain exclusive create through
  // its handle will do. A file that fails half way goes with the folder.
  WriteNewFileAt(descriptor_, name.c_str(), bytes, output_.Target(name));
}

void StagingFolder::WriteNested(const std::string& relative, std::string_view bytes) const {
  const fs::path shown = path_ / PathFromUtf8(relative);
  // Each folder on the way is made (or taken, when an earlier file made it)
  // and opened without following a link, so that a folder renamed and
  // replaced by a link meanwhile leads the write nowhere else.
  int folder = descriptor_;
  std::size_t start = 0;
  try {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', start)) {
      const std::string part = relative.substr(start, slash - start);
      start = slash + 1;
      if (part.empty()) continue;
      if (::mkdirat(folder, part.c_str(), 0777) != 0 && errno != EEXIST) Fail(shown, LastError());
      const int next = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0) Fail(shown, LastError());
      if (folder != descriptor_) ::close(folder);
      folder = next;
    }
    WriteNewFileAt(folder, relative.c_str() + start, bytes, shown);
  } catch (...) {
    if (folder != descriptor_) ::close(folder);
    throw;
  }
  if (folder != descriptor_) ::close(folder);
}

fs::path StagingFolder::MoveFolderInto(const std::string& staged, const std::string& name) const {
  const fs::path target = output_.Target(name);
  const int into = output_.descriptor();
  static const char kKept[] = ".replaced";  // no staged name starts with a dot
  struct stat status;
  const bool exists = ::fstatat(into, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !output_.force()) Fail(target, std::make_error_code(std::errc::file_exists));
  if (exists && ::renameat(into, name.c_str(), descriptor_, kKept) != 0) {
    Fail(target, "cannot be replaced (" + LastError().message() + ")");
  }
  if (::renameat(descriptor_, staged.c_str(), into, name.c_str()) != 0) {
    const std::error_code error = LastError();
    if (exists) ::renameat(descriptor_, kKept, into, name.c_str());
    Fail(target, error);
  }
  return target;
}

fs::path StagingFolder::MoveInto(const std::string& name) const {
  const fs::path target = output_.Target(name);
  const int into = output_.descriptor();
  if (output_.force()) {
    // A replaced file's owner and bits pass to the new one, the owner
    // first (changing it clears the set-id bits), and those bits only to a
    // file of the same owner. A link of that name has no bits worth
    // keeping: it is replaced itself.
    struct stat old;
    if (::fstatat(into, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
      struct stat staged;
      bool ownerKept = ::fstatat(descriptor_, name.c_str(), &staged, AT_SYMLINK_NOFOLLOW) == 0 &&
                       staged.st_uid == old.st_uid && staged.st_gid == old.st_gid;
      if (!ownerKept) ownerKept = ::fchownat(descriptor_, name.c_str(), old.st_uid, old.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
      ::fchmodat(descriptor_, name.c_str(), old.st_mode & (ownerKept ? 07777 : 01777), 0);
    }
    if (::renameat(descriptor_, name.c_str(), into, name.c_str()) != 0) Fail(target, LastError());
    return target;
  }
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  // One call that refuses an existing target at the moment of the move. A
  // file system (or kernel) without it says so, and the link below serves.
  if (::renameat2(descriptor_, name.c_str(), into, name.c_str(), RENAME_NOREPLACE) == 0) return target;
  if (errno != EINVAL && errno != ENOSYS) Fail(target, LastError());
#endif
  // A hard link refuses an existing target at the moment of the move; where
  // the file system has no hard links, the check before the rename has to do.
  if (::linkat(descriptor_, name.c_str(), into, name.c_str(), 0) == 0) {
    ::unlinkat(descriptor_, name.c_str(), 0);  // a name left here is only a second name of the file
    return target;
  }
  if (errno == EEXIST) Fail(target, LastError());
  output_.RequireFree(name);
  if (::renameat(descriptor_, name.c_str(), into, name.c_str()) != 0) Fail(target, LastError());
  return target;
}

bool StagingFolder::KeepReplaced(const std::string& name) const {
  struct stat status;
  const int into = output_.descriptor();
  return output_.force() && ::fstatat(into, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         !S_ISDIR(status.st_mode) && ::linkat(into, name.c_str(), descriptor_, KeptName(name).c_str(), 0) == 0;
}

void StagingFolder::TakeBack(const std::string& name, bool kept) const {
  const int into = output_.descriptor();
  if (kept) {
    ::renameat(descriptor_, KeptName(name).c_str(), into, name.c_str());
  } else {
    ::unlinkat(into, name.c_str(), 0);
  }
}

#endif

void StagingFolder::MoveAllInto(const std::vector<std::string>& names) const {
  struct Moved {
    std::string name;
    bool kept;
  };
  std::vector<Moved> moved;
  moved.reserve(names.size());  // so that only a move can throw below
  try {
    for (const std::string& name : names) {
      moved.push_back({name, KeepReplaced(name)});
      MoveInto(name);
    }
  } catch (...) {
    moved.pop_back();  // the one that failed replaced nothing
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) TakeBack(it->name, it->kept);
    throw;
  }
}

}  // namespace velmar
