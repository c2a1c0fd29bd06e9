// A progress line for long work: shown on stderr only when stderr is a
// terminal, and only once the work has taken about a second, so that short
// runs and scripts see nothing. Rewritten in place with a carriage return
// and wiped when the work ends. The line shows what is done of the whole and
// the share of it: "reading assets 120/500 (24%)", or in bytes, "writing the
// blob 512.0 MB/1.3 GB (41%)".
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace velmar {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // What done and total count.
  enum class Unit { kItems, kBytes };
  // A total not known until the work ends (a blob streamed as it is made):
  // the line shows what is done alone, "writing the blob 512.0 MB".
  static constexpr unsigned long long kUnknownTotal = ~0ULL;

  // what: the work, as in "unpacking files". terminal: whether out is a
  // terminal. clock: the time source (tests give their own).
  Progress(std::ostream& out, bool terminal, std::string what, unsigned long long total,
           Clock clock = &std::chrono::steady_clock::now, Unit unit = Unit::kItems);
  // Wipes the line if one was shown.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Records that `done` of the total are finished.
  void Update(unsigned long long done);
  // The total, for work whose size is known only once it has begun.
  void SetTotal(unsigned long long total) { total_ = total; }

 private:
  std::ostream& out_;
  bool terminal_;
  std::string what_;
  unsigned long long total_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point shown_;
  Unit unit_;
  std::size_t width_ = 0;
};

// A byte count for people: "512 B", "3.4 kB", "1.3 GB" (powers of 1000).
std::string ByteCount(unsigned long long bytes);

// True when the process's stderr, or its stdout, is a terminal.
bool StderrIsTerminal();
bool StdoutIsTerminal();

}  // namespace velmar
