// Writes one file so that a write that fails half way (a full disk, a quota,
// a throwing serializer) never leaves a broken file in its place. The one
// implementation of this for the library's saves and for the tool's outputs.
// What happens depends on what the target is:
//
// - No file yet, or a regular file: the bytes go to a fresh file of a
//   private name in the target's folder, which takes the target's name in
//   one rename once every byte is written and the file is closed. Until then,
//   and whenever anything fails, the target keeps its old bytes, and no file
//   of this object's is left behind. On Linux the fresh file has no name at
//   all until Commit (O_TMPFILE, named with linkat through /proc), so that
//   not even a process killed outright leaves it; where the file system has
//   no such files, or /proc is missing, it is a named one as elsewhere. A replaced file's permission bits pass
//   to the new one, and its owner and group where the process may set them;
//   a new file gets the bits that any new file gets.
// - A device, a pipe or a socket: written in place, as it stands. It has no
//   bytes to lose, and a regular file taking its name would cut off whatever
//   reads it.
// - A symbolic link: followed (Links::kFollow), so that the file it leads to
//   is replaced (or made) and the link stays; or replaced itself
//   (Links::kReplace), for names inside a folder where following a link
//   would write outside it.
// - A folder: refused.
//
// A regular file whose replacement cannot keep what it was (it has other
// hard links, its owner or group cannot be restored, or its folder takes no
// new file) is written in place instead under Fallback::kWriteInPlace, as
// the library's saves always did; under Fallback::kReplaceAnyway it is
// replaced all the same, or refused when no new file can be made beside it.
//
// Nothing is forced to the disk: this survives a failed write, not a power
// cut. One thread at a time per object; distinct targets may be written from
// several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

#include <boost/filesystem/path.hpp>

namespace Norva {

class SafeOutput {
 public:
  enum class Existing {
    kReplace,  // an existing regular file is replaced
    kRefuse,   // an existing regular file is refused (file_exists), at the moment the new one takes its name
  };
  enum class Links { kFollow, kReplace };
  enum class Fallback { kWriteInPlace, kReplaceAnyway };
  struct Policy {
    Existing existing = Existing::kReplace;
    Links links = Links::kFollow;
    Fallback fallback = Fallback::kWriteInPlace;
  };

  SafeOutput(boost::filesystem::path target, Policy policy);
  // Closes what is open and removes the new file unless Commit put it in place.
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // What Open would refuse, found without opening or writing anything:
  // file_exists for a file that Existing::kRefuse keeps, is_a_directory for
  // a folder, too_many_symbolic_link_levels for a chain of links that does
  // not end; no error otherwise. For checks made before long work.
  static std::error_code Refusal(const boost::filesystem::path& target, const Policy& policy);

  // Decides how the target is written and opens the file that takes the
  // bytes, which Write then writes. False, with error() set, when the target
  // cannot be written; nothing has changed then.
  bool Open();
  // The same for a caller that writes WritePath() through a stream of its
  // own: nothing is opened that the caller's stream would open again.
  bool OpenPath();
  // The same for bytes that are already in the closed file `finished`, on
  // the target's file system: it becomes the new file and is renamed into
  // place, or its bytes are copied when the target is written in place.
  // Commit follows. Where it is not renamed, finished is left as it is.
  bool OpenWith(const boost::filesystem::path& finished);
  // The file the bytes go to: the new file, or the target itself when it is
  // written in place. Valid after a successful Open or OpenPath.
  const boost::filesystem::path& WritePath() const { return writePath_; }
  // Whether the target is written in place rather than replaced.
  bool InPlace() const { return inPlace_; }
  // The name of the new file in the target's folder while it has one and is
  // this object's to remove, for a handler that removes it when the process
  // is interrupted; empty when writing in place, for an unnamed file
  // (Linux), for OpenWith, and after Commit or a failure.
  const boost::filesystem::path& TemporaryName() const { return madeNewFile_ ? newFile_ : noName_; }

  // Writes count bytes to the file that Open opened. False when the system
  // refused them (error() says why).
  bool Write(const void* bytes, std::size_t count);

  // Moves where Write writes next to position bytes from the start, for a
  // caller that writes a part of the file again once it knows it (a blob's
  // index). False, with error() set, when the system refuses (a pipe).
  // Meant for a new file: a device written in place may answer anything.
  bool Seek(std::uint64_t position);

  // Closes the file and puts it in place. False when the close or the
  // rename failed (error() says why); a replaced target then holds its old
  // bytes. For OpenPath, the caller's stream must be closed first.
  bool Commit();

  const std::error_code& error() const { return error_; }

 private:
  enum class Route { kRefused, kCreate, kReplace, kReplaceLink, kInPlace };
  struct Plan;
  static Plan Decide(const boost::filesystem::path& target, const Policy& policy);
  bool Prepare(bool writesThroughDescriptor, const boost::filesystem::path* finished);
  bool MakeNewFile(const boost::filesystem::path& folder, bool privateBits, const boost::filesystem::path* finished);
  bool CommitUnnamed();
  bool Named();
  bool Fail(std::error_code error);
  void CloseDescriptor();
  void Discard();

  boost::filesystem::path target_;
  Policy policy_;
  boost::filesystem::path finalTarget_;  // where the bytes end: the target with its links followed
  boost::filesystem::path writePath_;
  boost::filesystem::path newFile_;      // empty when writing in place; /proc's name of an unnamed file
  boost::filesystem::path noName_;
  bool madeNewFile_ = false;             // newFile_ is this object's, to remove when not put in place
  bool unnamed_ = false;                 // descriptor_ is a file without a name, named at Commit
  Route route_ = Route::kRefused;
  int descriptor_ = -1;
  bool inPlace_ = false;
  bool opened_ = false;
  bool committed_ = false;
  std::error_code error_;
};

}  // namespace Norva
