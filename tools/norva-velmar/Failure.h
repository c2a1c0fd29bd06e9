// The one way the tool's work fails: a message that names the file and the
// cause, printed on stderr, with exit code 1. Arguments that do not go
// together fail as a usage error instead.
#pragma once

#include <stdexcept>
#include <string>

#include "norva/LastError.h"

namespace velmar {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// Arguments that parse but do not go together: a usage error, exit code 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// cause, followed by why the library's last call failed when it said why.
inline std::string WithLibraryReason(const std::string& cause) {
  const Norva::ErrorInfo reason = Norva::LastError();
  if (reason.code == Norva::ErrorCode::kNone || reason.message.empty()) return cause;
  return cause + ": " + reason.message;
}

}  // namespace velmar
