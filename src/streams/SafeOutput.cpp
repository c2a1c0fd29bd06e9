#include "streams/SafeOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#endif

namespace Norva {

namespace fs = boost::filesystem;

namespace {

// More links in a row than this and the name leads nowhere (the system's own
// limit is of the same order).
constexpr int kMaximumLinksFollowed = 40;
constexpr int kNameAttempts = 8;
// The most bytes handed to one system write; Windows takes an unsigned int.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

std::error_code LastSystemError() { return std::error_code(errno, std::generic_category()); }

std::error_code FromBoost(const boost::system::error_code& error) {
  if (!error) return std::error_code();
  return std::error_code(error.value(), error.category() == boost::system::generic_category()
                                            ? std::generic_category()
                                            : std::system_category());
}

// What a replaced file was, to be given to the file that takes its place.
struct Kept {
  unsigned long links = 1;
#if !defined(_WIN32)
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
#endif
};

#if defined(_WIN32)

int OpenForWriting(const fs::path& path, bool truncate) {
  return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0));
}
int OpenForReading(const fs::path& path) { return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int CreateExclusively(const fs::path& path, bool) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long WriteSome(int descriptor, const char* bytes, std::size_t count) {
  return _write(descriptor, bytes, static_cast<unsigned int>(count));
}
long ReadSome(int descriptor, char* bytes, std::size_t count) {
  return _read(descriptor, bytes, static_cast<unsigned int>(count));
}
int CloseFile(int descriptor) { return _close(descriptor); }
bool Truncate(int descriptor) { return _chsize_s(descriptor, 0) == 0; }
bool SeekTo(int descriptor, std::uint64_t position) {
  return position <= static_cast<std::uint64_t>(INT64_MAX) &&
         _lseeki64(descriptor, static_cast<__int64>(position), SEEK_SET) != -1;
}

bool Describe(int, const fs::path& path, Kept& kept) {
  boost::system::error_code error;
  const std::uintmax_t links = fs::hard_link_count(path, error);
  kept.links = error ? 1 : static_cast<unsigned long>(links);
  return true;
}

enum class Restored { kAll, kOwnerLost, kFailed };
// Windows files carry no POSIX owner or bits; the read-only attribute would
// have refused the probe before.
Restored Restore(int, const Kept&) { return Restored::kAll; }

#else

#if defined(O_CLOEXEC)
constexpr int kNoInherit = O_CLOEXEC;
#else
constexpr int kNoInherit = 0;
#endif

int OpenForWriting(const fs::path& path, bool truncate) {
  return ::open(path.c_str(), O_WRONLY | O_NOCTTY | kNoInherit | (truncate ? O_TRUNC : 0));
}
int OpenForReading(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_NOCTTY | kNoInherit); }
// A replacement starts private and gets the old file's bits once its owner
// is settled; a new file gets the bits of any new file.
int CreateExclusively(const fs::path& path, bool privateBits) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | kNoInherit, privateBits ? 0600 : 0666);
}
long WriteSome(int descriptor, const char* bytes, std::size_t count) {
  return static_cast<long>(::write(descriptor, bytes, count));
}
long ReadSome(int descriptor, char* bytes, std::size_t count) {
  return static_cast<long>(::read(descriptor, bytes, count));
}
int CloseFile(int descriptor) { return ::close(descriptor); }
bool Truncate(int descriptor) { return ::ftruncate(descriptor, 0) == 0; }
// A position that the file offset cannot hold (32-bit systems) is refused.
bool SeekTo(int descriptor, std::uint64_t position) {
  const off_t offset = static_cast<off_t>(position);
  return offset >= 0 && static_cast<std::uint64_t>(offset) == position && ::lseek(descriptor, offset, SEEK_SET) != -1;
}

bool Describe(int descriptor, const fs::path&, Kept& kept) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return false;
  kept.links = static_cast<unsigned long>(status.st_nlink);
  kept.mode = status.st_mode;
  kept.owner = status.st_uid;
  kept.group = status.st_gid;
  return true;
}

enum class Restored { kAll, kOwnerLost, kFailed };
// Owner first: changing it clears the set-id bits. Where the owner cannot be
// restored, those bits are not given to a file of another owner.
Restored Restore(int descriptor, const Kept& kept) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return Restored::kFailed;
  bool ownerKept = true;
  if ((status.st_uid != kept.owner || status.st_gid != kept.group) &&
      ::fchown(descriptor, kept.owner, kept.group) != 0) {
    ownerKept = false;
  }
  const mode_t bits = kept.mode & (ownerKept ? 07777 : 01777);
  if (::fchmod(descriptor, bits) != 0) return Restored::kFailed;
  return ownerKept ? Restored::kAll : Restored::kOwnerLost;
}

#endif

#if defined(__linux__) && defined(O_TMPFILE)

// The name through which an open file can be given a name of its own with
// linkat(AT_SYMLINK_FOLLOW), or opened again. linkat(AT_EMPTY_PATH) would
// need no /proc, but most kernels grant it only to a process that may read
// any file (CAP_DAC_READ_SEARCH).
std::string DescriptorPath(int descriptor) {
  char text[40];
  std::snprintf(text, sizeof text, "/proc/self/fd/%d", descriptor);
  return text;
}

// A new file in folder with no name at all, so that a process killed before
// Commit leaves nothing behind. -1, errno set, when the folder takes no new
// file; -2 when the file system (or the kernel) has no unnamed files, or no
// /proc to name one through: a named file then does instead.
int CreateUnnamed(const fs::path& folder, bool privateBits) {
  const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_NOCTTY | kNoInherit, privateBits ? 0600 : 0666);
  if (descriptor < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? -2 : -1;
  struct stat status;
  if (::stat(DescriptorPath(descriptor).c_str(), &status) != 0) {
    ::close(descriptor);
    return -2;
  }
  return descriptor;
}

// Gives the unnamed file open as descriptor the name `name`; false, errno
// set (EEXIST for a name already taken), when it cannot.
bool LinkUnnamed(int descriptor, const fs::path& name) {
  return ::linkat(AT_FDCWD, DescriptorPath(descriptor).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

#endif

bool WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const long written = WriteSome(descriptor, bytes, std::min(count, kLargestWrite));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the whole file at source into descriptor.
bool CopyInto(const fs::path& source, int descriptor) {
  const int input = OpenForReading(source);
  if (input < 0) return false;
  char piece[65536];
  bool copied = true;
  for (;;) {
    const long got = ReadSome(input, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && !WriteAll(descriptor, piece, static_cast<std::size_t>(got)))) copied = false;
    if (got <= 0 || !copied) break;
  }
  const int saved = errno;
  CloseFile(input);
  errno = saved;
  return copied;
}

// Where a write through `path` would land: its links followed one by one, so
// that a link to a file that does not exist yet still leads to that file.
// Empty when the chain does not end.
fs::path FollowLinks(fs::path path) {
  boost::system::error_code error;
  for (int hop = 0; hop < kMaximumLinksFollowed; ++hop) {
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path link = fs::read_symlink(path, error);
    if (error) return fs::path();
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return fs::path();
}

fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

struct SafeOutput::Plan {
  Route route = Route::kRefused;
  fs::path finalTarget;
  std::error_code error;
};

SafeOutput::SafeOutput(fs::path target, Policy policy) : target_(std::move(target)), policy_(policy) {}

SafeOutput::~SafeOutput() {
  if (!committed_) Discard();
}

SafeOutput::Plan SafeOutput::Decide(const fs::path& target, const Policy& policy) {
  Plan plan;
  plan.finalTarget = target;
  if (target.empty()) {
    plan.error = std::make_error_code(std::errc::invalid_argument);
    return plan;
  }
  boost::system::error_code error;
  fs::file_status status = fs::symlink_status(target, error);
  if (status.type() == fs::status_error) {
    plan.error = FromBoost(error);
    return plan;
  }
  if (fs::is_symlink(status)) {
    if (policy.links == Links::kReplace) {
      if (policy.existing == Existing::kRefuse) {
        plan.error = std::make_error_code(std::errc::file_exists);
      } else {
        plan.route = Route::kReplaceLink;
      }
      return plan;
    }
    // A link to a device is opened through the link as it stands; only a
    // regular file or none is looked for at the chain's end. (/dev/stdout
    // may lead to a pipe, whose link text names no file at all.)
    status = fs::status(target, error);
    if (status.type() == fs::status_error) {
      plan.error = FromBoost(error);
      return plan;
    }
    if (fs::is_regular_file(status) || !fs::exists(status)) {
      plan.finalTarget = FollowLinks(target);
      if (plan.finalTarget.empty()) {
        plan.error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return plan;
      }
    }
  }
  if (!fs::exists(status)) {
    plan.route = Route::kCreate;
  } else if (fs::is_directory(status)) {
    plan.error = std::make_error_code(std::errc::is_a_directory);
  } else if (!fs::is_regular_file(status)) {
    plan.route = Route::kInPlace;
  } else if (policy.existing == Existing::kRefuse) {
    plan.error = std::make_error_code(std::errc::file_exists);
  } else {
    plan.route = Route::kReplace;
  }
  return plan;
}

std::error_code SafeOutput::Refusal(const fs::path& target, const Policy& policy) {
  const Plan plan = Decide(target, policy);
  return plan.error;
}

bool SafeOutput::Open() { return Prepare(true, nullptr); }

bool SafeOutput::OpenPath() { return Prepare(false, nullptr); }

bool SafeOutput::OpenWith(const fs::path& finished) {
  if (!Prepare(true, &finished)) return false;
  if (inPlace_ && !CopyInto(finished, descriptor_)) return Fail(LastSystemError());
  return true;
}

bool SafeOutput::Prepare(bool writesThroughDescriptor, const fs::path* finished) {
  if (opened_ || committed_) return Fail(std::make_error_code(std::errc::operation_not_permitted));
  const Plan plan = Decide(target_, policy_);
  if (plan.error) return Fail(plan.error);
  finalTarget_ = plan.finalTarget;
  route_ = plan.route;

  bool inPlace = false;
  switch (plan.route) {
    case Route::kRefused:
      return Fail(std::make_error_code(std::errc::operation_not_permitted));
    case Route::kInPlace:
      inPlace = true;
      break;
    case Route::kCreate:
      if (!MakeNewFile(FolderOf(finalTarget_), false, finished)) return false;
      break;
    case Route::kReplaceLink:
      // The link takes the new file's name; its own bits mean nothing.
      if (!MakeNewFile(FolderOf(target_), false, finished)) return false;
      break;
    case Route::kReplace: {
      // Renaming would get around a file that refuses writing (read-only,
      // locked, immutable, a running program): ask the file itself first,
      // without changing it.
      const int old = OpenForWriting(finalTarget_, false);
      if (old < 0) return Fail(LastSystemError());
      Kept kept;
      if (!Describe(old, finalTarget_, kept)) {
        const std::error_code error = LastSystemError();
        CloseFile(old);
        return Fail(error);
      }
      const bool fallBack = policy_.fallback == Fallback::kWriteInPlace;
      // Replaced, the other names of the file would keep its old bytes.
      inPlace = fallBack && kept.links > 1;
      if (!inPlace && !MakeNewFile(FolderOf(finalTarget_), true, finished)) {
        if (!fallBack) {
          CloseFile(old);
          return false;
        }
        inPlace = true;  // the folder takes no new file, the file itself takes bytes
        error_.clear();
      }
      if (!inPlace) {
        const Restored restored = Restore(descriptor_, kept);
        if (restored == Restored::kFailed || (restored == Restored::kOwnerLost && fallBack)) {
          const std::error_code error = LastSystemError();
          Discard();
          if (restored == Restored::kFailed) {
            CloseFile(old);
            return Fail(error);
          }
          inPlace = true;
        }
      }
      if (inPlace && writesThroughDescriptor) {
        if (!Truncate(old)) {
          const std::error_code error = LastSystemError();
          CloseFile(old);
          return Fail(error);
        }
        descriptor_ = old;
      } else {
        CloseFile(old);
      }
      break;
    }
  }

  if (inPlace) {
    inPlace_ = true;
    writePath_ = plan.route == Route::kInPlace ? target_ : finalTarget_;
    if (writesThroughDescriptor && descriptor_ < 0) {
      descriptor_ = OpenForWriting(writePath_, false);
      if (descriptor_ < 0) return Fail(LastSystemError());
    }
  } else {
    writePath_ = newFile_;
    // The caller's stream opens the new file by its name; an unnamed file
    // lives only while it is open, and is opened again through /proc.
    if (!writesThroughDescriptor && !unnamed_) CloseDescriptor();
  }
  opened_ = true;
  return true;
}

bool SafeOutput::MakeNewFile(const fs::path& folder, bool privateBits, const fs::path* finished) {
  if (finished != nullptr) {
    // The finished file is the new file; it is opened only for its owner
    // and bits.
    descriptor_ = OpenForWriting(*finished, false);
    if (descriptor_ < 0) return Fail(LastSystemError());
    newFile_ = *finished;
    madeNewFile_ = false;
    return true;
  }
#if defined(__linux__) && defined(O_TMPFILE)
  const int unnamed = CreateUnnamed(folder, privateBits);
  if (unnamed == -1) return Fail(LastSystemError());
  if (unnamed >= 0) {
    descriptor_ = unnamed;
    unnamed_ = true;
    newFile_ = DescriptorPath(unnamed);
    return true;
  }
#endif
  // A name nobody can have prepared: 64 random bits from the system's
  // source, and a create that refuses any name already there.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Each call gets an error code of its own: Boost answers an empty name
    // when handed one that is already set.
    boost::system::error_code naming;
    const fs::path name = fs::unique_path(".norva-%%%%%%%%%%%%%%%%.tmp", naming);
    if (naming || name.empty()) return Fail(FromBoost(naming));
    const fs::path candidate = folder / name;
    descriptor_ = CreateExclusively(candidate, privateBits);
    if (descriptor_ >= 0) {
      newFile_ = candidate;
      madeNewFile_ = true;
      return true;
    }
    if (errno != EEXIST) return Fail(LastSystemError());
  }
  return Fail(std::make_error_code(std::errc::file_exists));
}

bool SafeOutput::Write(const void* bytes, std::size_t count) {
  if (descriptor_ < 0) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  if (!WriteAll(descriptor_, static_cast<const char*>(bytes), count)) return Fail(LastSystemError());
  return true;
}

bool SafeOutput::Seek(std::uint64_t position) {
  if (descriptor_ < 0) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  if (!SeekTo(descriptor_, position)) return Fail(LastSystemError());
  return true;
}

bool SafeOutput::Commit() {
  if (!opened_ || committed_) return false;
#if defined(__linux__) && defined(O_TMPFILE)
  if (unnamed_) return CommitUnnamed();
#endif
  if (descriptor_ >= 0) {
    // Buffered bytes of a network file system reach the file at the close,
    // which may still fail.
    const int closed = CloseFile(descriptor_);
    descriptor_ = -1;
    if (closed != 0) {
      const std::error_code error = LastSystemError();
      Discard();
      return Fail(error);
    }
  }
  if (inPlace_) {
    committed_ = true;
    return true;
  }
  boost::system::error_code error;
  if (policy_.existing == Existing::kRefuse) {
    // A hard link is the one call that refuses an existing name at the
    // moment of the move; where the file system has none, the check before
    // the rename has to do.
    fs::create_hard_link(newFile_, finalTarget_, error);
    if (!error) {
      fs::remove(newFile_, error);  // a name left behind here is only a second name of the file
      newFile_.clear();
      committed_ = true;
      return true;
    }
    boost::system::error_code probing;
    if (error == boost::system::errc::file_exists || fs::exists(fs::symlink_status(finalTarget_, probing))) {
      Discard();
      return Fail(std::make_error_code(std::errc::file_exists));
    }
    error.clear();
  }
  // Replaces the name in one step (MoveFileExW with replacement on Windows).
  fs::rename(newFile_, finalTarget_, error);
  if (error) {
    Discard();
    return Fail(FromBoost(error));
  }
  newFile_.clear();
  committed_ = true;
  return true;
}

#if defined(__linux__) && defined(O_TMPFILE)

bool SafeOutput::CommitUnnamed() {
  // Late write errors (a network or user-space file system) come with a
  // close; a copy of the descriptor is closed for them, since the file
  // vanishes with its last descriptor.
  const int copy = ::dup(descriptor_);
  if (copy < 0 || ::close(copy) != 0) {
    const std::error_code error = LastSystemError();
    Discard();
    return Fail(error);
  }
  if (route_ == Route::kCreate) {
    // The link refuses a name taken since Decide at the moment it is made,
    // as Existing::kRefuse wants; under kReplace such a file is replaced
    // below like any other.
    if (LinkUnnamed(descriptor_, finalTarget_)) return Named();
    if (errno != EEXIST) {
      const std::error_code error = LastSystemError();
      Discard();
      return Fail(error);
    }
    if (policy_.existing == Existing::kRefuse) {
      Discard();
      return Fail(std::make_error_code(std::errc::file_exists));
    }
  }
  // A link cannot take a name that is in use, and removing the old file
  // first would leave, for a moment, no file at all: a process killed then
  // loses it. So the file gets a fresh private name and is renamed over the
  // target, the one call that swaps a name in a single step. A kill between
  // the two calls leaves that name, the one window in which one is left.
  const fs::path folder = FolderOf(finalTarget_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    boost::system::error_code naming;
    const fs::path name = fs::unique_path(".norva-%%%%%%%%%%%%%%%%.tmp", naming);
    if (naming || name.empty()) {
      Discard();
      return Fail(FromBoost(naming));
    }
    const fs::path candidate = folder / name;
    if (!LinkUnnamed(descriptor_, candidate)) {
      if (errno == EEXIST) continue;
      const std::error_code error = LastSystemError();
      Discard();
      return Fail(error);
    }
    if (::rename(candidate.c_str(), finalTarget_.c_str()) != 0) {
      const std::error_code error = LastSystemError();
      ::unlink(candidate.c_str());
      Discard();
      return Fail(error);
    }
    return Named();
  }
  Discard();
  return Fail(std::make_error_code(std::errc::file_exists));
}

bool SafeOutput::Named() {
  // The bytes reached the file at the closed copy; the file has its name.
  CloseDescriptor();
  newFile_.clear();
  committed_ = true;
  return true;
}

#endif

bool SafeOutput::Fail(std::error_code error) {
  error_ = error ? error : std::make_error_code(std::errc::io_error);
  return false;
}

void SafeOutput::CloseDescriptor() {
  if (descriptor_ < 0) return;
  CloseFile(descriptor_);
  descriptor_ = -1;
}

void SafeOutput::Discard() {
  // Closed before removal: Windows keeps an open file's name.
  CloseDescriptor();  // an unnamed file goes with it
  unnamed_ = false;
  if (newFile_.empty()) return;
  boost::system::error_code ignored;
  if (madeNewFile_) fs::remove(newFile_, ignored);
  newFile_.clear();
}

}  // namespace Norva
