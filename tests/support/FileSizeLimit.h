// Runs a piece of a test in a child process whose files may not grow past a
// limit, the way a full disk or a quota stops a write half way. The child's
// writes past the limit fail (the signal that would end it is ignored), so
// the code under test sees a failing write and must clean up after itself.
// POSIX only; the parent inspects the files afterwards.
#pragma once

#if !defined(_WIN32)

#include <csignal>
#include <cstdint>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The child's exit code: 1 when `body` answered true, 0 when false; -1 when
// the child could not be run or did not end normally.
inline int RunWithFileSizeLimit(std::uint64_t limit, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit bound;
    bound.rlim_cur = static_cast<rlim_t>(limit);
    bound.rlim_max = static_cast<rlim_t>(limit);
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(2);
    ::_exit(body() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testsupport

#endif
