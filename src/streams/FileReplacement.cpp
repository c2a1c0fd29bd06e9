#include "streams/FileReplacement.h"

#include <string>

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

namespace Norva {

namespace fs = boost::filesystem;

namespace {

// More links in a row than this and the name leads nowhere (the system's own
// limit is of the same order).
constexpr int kMaximumLinksFollowed = 40;
constexpr int kNameAttempts = 8;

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

}  // namespace

FileReplacement::FileReplacement(const UTF16String& target) : target_(target) {}

FileReplacement::~FileReplacement() {
  if (!committed_) Discard();
}

corvane::platform::core::io::IDataStream* FileReplacement::Open() {
  if (stream_ || target_.IsEmpty()) return nullptr;
  boost::system::error_code error;
  finalTarget_ = FollowLinks(ToNativePath(target_));
  if (finalTarget_.empty()) return nullptr;
  const fs::file_status status = fs::status(finalTarget_, error);
  if (status.type() == fs::status_error) return nullptr;

  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe has no folder entry to swap: it takes the bytes as
    // it stands. A folder fails to open here.
    stream_.reset(new FileDataStream(target_.Value(), L"wb+", kFileStreamBufferSize));
    if (stream_->openWrite()) return stream_.get();
    stream_.reset();
    return nullptr;
  }
  if (fs::exists(status)) {
    // Renaming would get around a file that refuses writing (read-only,
    // locked, immutable): ask the file itself first, without changing it.
    FileDataStream probe(target_.Value(), L"rb+", kFileStreamBufferSize);
    if (!probe.openRead()) return nullptr;
    probe.closeRead();
    keepPermissions_ = true;
    permissions_ = status.permissions();
  }

  // A name nobody can have prepared: 64 random bits from the system's source.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Each call gets an error code of its own: Boost answers an empty name
    // when handed one that is already set.
    boost::system::error_code naming;
    const fs::path name = fs::unique_path(".norva-%%%%%%%%%%%%%%%%.tmp", naming);
    if (naming || name.empty()) return nullptr;
    const fs::path candidate = finalTarget_.parent_path() / name;
    boost::system::error_code probing;
    if (fs::exists(fs::symlink_status(candidate, probing))) continue;
    temporary_ = candidate;
    stream_.reset(new FileDataStream(FromNativePath(temporary_).Value(), L"wb+", kFileStreamBufferSize));
    if (stream_->openWrite()) return stream_.get();
    Discard();
    return nullptr;
  }
  return nullptr;
}

bool FileReplacement::Commit() {
  if (!stream_ || committed_) return false;
  // The last buffered bytes reach the file at the close, which may still fail.
  const bool closed = stream_->close();
  if (temporary_.empty()) {
    committed_ = true;
    stream_.reset();
    return closed;
  }
  stream_.reset();
  boost::system::error_code error;
  if (closed && keepPermissions_) fs::permissions(temporary_, permissions_, error);
  if (!closed || error) {
    Discard();
    return false;
  }
  // Replaces the name in one step (MoveFileExW with replacement on Windows).
  fs::rename(temporary_, finalTarget_, error);
  if (error) {
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

void FileReplacement::Discard() {
  // Closed before removal: Windows keeps an open file's name.
  stream_.reset();
  if (temporary_.empty()) return;
  boost::system::error_code ignored;
  fs::remove(temporary_, ignored);
  temporary_.clear();
}

}  // namespace Norva
