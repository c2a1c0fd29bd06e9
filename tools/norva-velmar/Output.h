// Where the tool writes, by the rules of the library's own saves
// (src/streams/SafeOutput.h). A regular file appears whole or not at all:
// its bytes go to a fresh file beside the target, which is then renamed
// onto the target, so a failed run leaves no partial file and never
// replaces a good one with a broken one. A device, a pipe or a socket is
// written in place and stays what it is. A file that already exists is
// replaced only when the caller allows it.
//
// An output file named on the command line is written through a link of
// that name to the file it leads to; a name inside an output folder is never
// followed, so that nothing lands outside the folder: a link there is
// replaced itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Interrupt.h"
#include "Paths.h"
#include "corvane/platform/core/DataStream.h"

namespace velmar {

// Told the bytes written so far, for a progress line.
using WriteProgress = std::function<void(std::uint64_t written)>;

// Writes bytes to target, the output file of the command line, as described
// above. With replace false an existing regular file is a Failure and stays
// as it was. A replaced file keeps its permission bits, and its owner where
// the process may set it. Failure names the target and the cause.
void WriteFile(const fs::path& target, std::string_view bytes, bool replace, const WriteProgress& progress = {});

// A stream that the serializer only writes into, the base of the tool's
// outputs: the reading side refuses every call, and opening or closing it
// opens or closes the writing side.
class WriteOnlyStream : public corvane::platform::core::io::IDataStream {
 public:
  bool openRead() override { return false; }
  bool closeRead() override { return false; }
  bool canRead() override { return false; }
  unsigned int read(void*, unsigned int) override { return 0; }
  bool readExact(void*, unsigned int) override { return false; }
  std::int64_t seekRead(std::int64_t, int) override { return -1; }
  std::int64_t trySeekRead(std::int64_t, int) override { return -1; }
  bool open() override { return openWrite(); }
  bool close() override { return closeWrite(); }
  bool streamAux() override { return true; }
  bool writerAux(std::uint32_t, std::uint32_t) override { return true; }
  std::int64_t trySeekWrite(std::int64_t distance, int origin) override { return seekWrite(distance, origin); }
};

// The same for bytes that write puts into the stream it is given, so that
// a blob is streamed to its file instead of being held whole. The stream
// can seek where the target is replaced by a new file, and cannot (answers
// -1) where a device or a pipe is written in place. write throws Failure
// for its own faults; one that comes of the file taking no more bytes is
// reported as the target's. progress is told the furthest byte written.
using StreamWriter = std::function<void(corvane::platform::core::io::IDataStream& stream)>;
void WriteFileFrom(const fs::path& target, bool replace, const StreamWriter& write, const WriteProgress& progress = {});

// Failure when WriteFile would refuse target (a file that exists with
// replace false, a folder): checked before the work starts, so that a
// refused run does none of it.
void RequireFree(const fs::path& target, bool replace);

// The folder of one run's output: made when missing, written only directly
// inside, and never overwriting a file without --force. It is opened once;
// on POSIX systems the staging folder's steps go relative to that handle
// (see StagingFolder).
class OutputFolder {
 public:
  // Makes the folder (and its parents) when missing; one that exists, also
  // one that another run makes at the same moment, is taken. Failure when it
  // cannot be made or names something that is not a folder.
  OutputFolder(const fs::path& folder, bool force);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const fs::path& path() const { return folder_; }
  bool force() const { return force_; }
  // The path of name (a single plain file name) inside the folder.
  fs::path Target(const std::string& name) const;
  // Failure when name exists in the folder and --force was not given; used
  // before anything is written, so that a refused run writes nothing.
  void RequireFree(const std::string& name) const;
  // Writes bytes as the file name; answers its path.
  fs::path Write(const std::string& name, std::string_view bytes) const;
  // Moves the finished file source (inside the folder, as the staging
  // folder's files are) to name; answers its path.
  fs::path MoveInto(const fs::path& source, const std::string& name) const;
  // The open folder (POSIX); -1 on Windows.
  int descriptor() const { return descriptor_; }

 private:
  fs::path folder_;
  bool force_;
  int descriptor_ = -1;
};

// A fresh folder of the run's own inside the output folder (same file
// system, so its files can be renamed into place), removed with whatever it
// still holds when the object ends, or when SIGINT or SIGTERM ends the run.
// Whoever can write the output folder can rename this one and put a link in
// its place; so on POSIX systems it is made exclusively, owner-only, opened
// once without following a link, and every later step (the moves, the
// removal) goes relative to the two open folders, never through the path.
// Windows has no such calls: there the steps go by path.
class StagingFolder {
 public:
  explicit StagingFolder(const OutputFolder& output);
  // The same, trying the name `first` (from FreshName) before any other, so
  // that a path can be handed out before the folder is made; path() says
  // which name it took.
  StagingFolder(const OutputFolder& output, const std::string& first);
  // A name of the staging folders' form that no other run is likely to pick.
  static std::string FreshName();
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Where the reader is to write: the host opens it once, without
  // following a link, too.
  const fs::path& path() const { return path_; }

  // Writes bytes as the staged file name (a single plain name, not yet
  // staged in this run, and not starting with a dot). Failure names the
  // target in the output folder, since that is the file the run is for.
  void Write(const std::string& name, std::string_view bytes) const;
  // Writes bytes as the staged file at relative, plain names joined by '/'
  // ("library/maps/image-0.png"), making the folders on the way. On POSIX
  // systems each step goes through the handle of the folder before it.
  // Failure names the staged path.
  void WriteNested(const std::string& relative, std::string_view bytes) const;
  // Puts the staged folder `staged` (a single plain name) in the output
  // folder as name. What name held before is moved into the staging folder
  // first, to be removed with it, and put back should the move fail; it is
  // replaced only with --force. Answers the target; Failure names it.
  fs::path MoveFolderInto(const std::string& staged, const std::string& name) const;
  // Moves the staged file name (a single plain name) into the output folder
  // under the same name, by the output folder's rules; answers the target.
  // Failure names the target.
  fs::path MoveInto(const std::string& name) const;
  // Moves every one of names so, all or none: when one fails, those moved
  // before it are taken out again and the files they replaced put back.
  // Failure names the target that failed.
  void MoveAllInto(const std::vector<std::string>& names) const;

 private:
  // With --force, keeps the file that name's move will replace under a
  // second name in the staging folder (a hard link, so that the target is
  // never missing); false when there is none or none can be made.
  bool KeepReplaced(const std::string& name) const;
  // Undoes name's move: the kept file goes back, or the moved one goes.
  void TakeBack(const std::string& name, bool kept) const;
  const OutputFolder& output_;
  std::string name_;
  fs::path path_;
  int descriptor_ = -1;
  std::optional<InterruptCleanup> cleanup_;  // POSIX: removed on SIGINT and SIGTERM
};

}  // namespace velmar
