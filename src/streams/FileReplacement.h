// Replaces a file as a whole. The new bytes go to a fresh file of a private
// name in the target's folder; only when every one of them has been written
// and the file closed does it take the target's name, in one rename. Until
// then, and whenever anything fails, the target keeps its old bytes, and a
// failed replacement leaves no file of its own behind. This survives a write
// that stops half way (a full disk, a quota, a throwing serializer), not a
// power cut: the platform stream offers no way to force bytes to the disk.
//
// - The replaced file's permission bits are kept; a new file gets the bits
//   that any new file gets.
// - A link as the target is followed: the file it leads to is replaced, the
//   link stays. Other hard links of a replaced file keep its old bytes.
// - A target that exists but is no regular file (a device, a pipe) cannot be
//   replaced; it is written in place as it stands, as before.
// - A target that cannot be opened for writing, or a folder that takes no new
//   file, fails before anything is written.
//
// One thread at a time; distinct targets may be replaced from several threads.
#pragma once

#include <memory>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "corvane/platform/core/DataStream.h"
#include "norvacore/Strings.h"
#include "streams/FileDataStream.h"
#include "streams/NativePath.h"

namespace Norva {

class FileReplacement {
 public:
  explicit FileReplacement(const UTF16String& target);
  // Removes the new file unless Commit put it in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The stream that takes the new bytes, opened for writing; null when the
  // target cannot be replaced (see above). Owned by this object.
  corvane::platform::core::io::IDataStream* Open();

  // Closes the stream and puts the new file in place of the target. False
  // when a write or the close failed or the rename was refused; the target
  // then holds its old bytes.
  bool Commit();

 private:
  void Discard();

  UTF16String target_;
  boost::filesystem::path finalTarget_;  // the target with its links followed
  boost::filesystem::path temporary_;    // empty when writing in place
  std::unique_ptr<FileDataStream> stream_;
  bool keepPermissions_ = false;
  boost::filesystem::perms permissions_ = boost::filesystem::no_perms;
  bool committed_ = false;
};

}  // namespace Norva
