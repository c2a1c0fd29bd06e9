// What a run has made and must not leave behind when SIGINT or SIGTERM ends
// it: the staging folder of unpack and the exports, and the named temporary
// file of a written file where it has one (the safe output's new file has
// no name on Linux, where the file system allows). The handler removes them
// with calls that are safe in a signal handler, then ends the process by
// the same signal. kill -9 leaves a folder or a named file: nothing runs
// then. Windows: no handler is installed; Ctrl+C leaves them there (the
// handler would run on a thread of its own, and the name of a file that the
// run holds open cannot be removed).
#pragma once

#include <string>

#include "Paths.h"

namespace velmar {

// Installs the handler for SIGINT and SIGTERM; main calls it once.
void RemoveOnInterrupt();

// Registers what the handler removes while the object lives.
class InterruptCleanup {
 public:
  // The folder name in the open folder parent, emptied through its own open
  // handle folder first (POSIX).
  static InterruptCleanup Folder(int parent, const std::string& name, int folder);
  // The file of that path (POSIX).
  static InterruptCleanup File(const std::string& path);

  InterruptCleanup(InterruptCleanup&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(InterruptCleanup&&) = delete;
  // Done: the entry is no longer removed.
  ~InterruptCleanup();

 private:
  explicit InterruptCleanup(int slot) : slot_(slot) {}
  int slot_;
};

}  // namespace velmar
