// The library's saves through the platform file stream, by the rules of
// SafeOutput (SafeOutput.h): the new bytes go to a fresh file beside the
// target, which takes the target's name only once it is whole; a device or
// a pipe is written in place; a link is followed. Where the replacement
// cannot keep what the old file was (other hard links, an owner that cannot
// be restored, a folder that takes no new file) the file is written in place,
// as these saves always were.
//
// One thread at a time; distinct targets may be replaced from several threads.
#pragma once

#include <memory>

#include "corvane/platform/core/DataStream.h"
#include "norvacore/Strings.h"
#include "streams/FileDataStream.h"
#include "streams/SafeOutput.h"

namespace Norva {

class FileReplacement {
 public:
  explicit FileReplacement(const UTF16String& target);
  // Removes the new file unless Commit put it in place.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The stream that takes the new bytes, opened for writing; null when the
  // target cannot be written. Owned by this object.
  corvane::platform::core::io::IDataStream* Open();

  // Closes the stream and puts the new file in place of the target. False
  // when a write or the close failed or the rename was refused; a replaced
  // target then holds its old bytes.
  bool Commit();

 private:
  bool emptyTarget_;
  SafeOutput output_;
  std::unique_ptr<FileDataStream> stream_;
};

}  // namespace Norva
