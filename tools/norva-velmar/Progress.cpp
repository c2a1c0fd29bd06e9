#include "Progress.h"

#include <algorithm>
#include <iterator>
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

Progress::Progress(std::ostream& out, bool terminal, std::string what, unsigned long long total, Clock clock,
                   Unit unit)
    : out_(out), terminal_(terminal), what_(std::move(what)), total_(total), clock_(std::move(clock)), unit_(unit) {
  if (terminal_) start_ = clock_();
}

Progress::~Progress() {
  if (width_ > 0) out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

void Progress::Update(unsigned long long done) {
  if (!terminal_) return;
  const auto now = clock_();
  if (now - start_ < kQuietTime) return;
  if (width_ > 0 && now - shown_ < kRedrawTime && done < total_) return;
  shown_ = now;
  const auto count = [this](unsigned long long value) {
    return unit_ == Unit::kBytes ? ByteCount(value) : std::to_string(value);
  };
  // Nothing to do is all done; the share is rounded down, so that 100%
  // means finished.
  unsigned long long share = 100;
  if (done < total_) share = std::min(99ULL, static_cast<unsigned long long>(100.0 * static_cast<double>(done) /
                                                                           static_cast<double>(total_)));
  const std::string line = total_ == kUnknownTotal ? "norva-velmar: " + what_ + " " + count(done)
                                                   : "norva-velmar: " + what_ + " " + count(done) + "/" +
                                                         count(total_) + " (" + std::to_string(share) + "%)";
  out_ << '\r' << line;
  if (line.size() < width_) out_ << std::string(width_ - line.size(), ' ');
  out_ << std::flush;
  if (line.size() > width_) width_ = line.size();
}

std::string ByteCount(unsigned long long bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  // In whole tenths of the unit, rounded half up: integers, so that every
  // build (x87 arithmetic on 32-bit x86 among them) picks the same unit.
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  unsigned long long tenth = 100;  // a tenth of a kB
  std::size_t unit = 0;
  for (;; ++unit, tenth *= 1000) {
    const unsigned long long tenths = bytes / tenth + (bytes % tenth >= (tenth + 1) / 2 ? 1 : 0);
    if (tenths < 10000 || unit + 1 == std::size(kUnits)) {
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
    }
  }
}

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

bool StdoutIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

}  // namespace velmar
