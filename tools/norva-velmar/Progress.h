// A progress line for long work: shown on stderr only when stderr is a
// terminal, and only once the work has taken about a second, so that short
// runs and scripts see nothing. Rewritten in place with a carriage return
// and wiped when the work ends.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace velmar {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // what: the work, as in "unpacking files". terminal: whether out is a
  // terminal. clock: the time source (tests give their own).
  Progress(std::ostream& out, bool terminal, std::string what, unsigned long long total,
           Clock clock = &std::chrono::steady_clock::now);
  // Wipes the line if one was shown.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Records that `done` of the total are finished.
  void Update(unsigned long long done);

 private:
  std::ostream& out_;
  bool terminal_;
  std::string what_;
  unsigned long long total_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_;
  std::size_t width_ = 0;
};

// True when the process's stderr is a terminal.
bool StderrIsTerminal();

}  // namespace velmar
