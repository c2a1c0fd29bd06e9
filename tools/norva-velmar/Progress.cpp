/*
 * Draws a counter line over itself, keeping the widest width drawn so far both to blank leftovers
 * of a longer line and to know whether there is anything to wipe at the end. Update passes three
 * gates in turn: terminal, quiet time and redraw interval.
 */
#include "Progress.h"

#include <cstdio>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmar {

namespace {

constexpr std::chrono::milliseconds kQuietTime{1000};
// The line is redrawn at most this often.
constexpr std::chrono::milliseconds kRedrawTime{200};

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, std::string what, unsigned long long total, Clock clock)
    : out_(out), terminal_(terminal), what_(std::move(what)), total_(total), clock_(std::move(clock)) {
  if (terminal_) start_ = clock_();
}

Progress::~Progress() {
  if (width_ > 0) out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

void Progress::Update(unsigned long long done) {
  if (!terminal_) return;
  const auto now = clock_();
  if (now - start_ < kQuietTime) return;
  // The first line skips this wait, and so does one that reaches the total: 10/10 is drawn even 50
  // ms after 9/10.
  if (width_ > 0 && now - shown_ < kRedrawTime && done < total_) return;
  shown_ = now;
  const std::string line =
      "norva-velmar: " + what_ + " " + std::to_string(done) + "/" + std::to_string(total_);
  out_ << '\r' << line;
  if (line.size() < width_) out_ << std::string(width_ - line.size(), ' ');
  out_ << std::flush;
  if (line.size() > width_) width_ = line.size();
}

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace velmar
