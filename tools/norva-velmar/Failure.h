// The one way the tool's work fails: a message that names the file and the
// cause, printed on stderr, with exit code 1.
#pragma once

#include <stdexcept>
#include <string>

#include "norva/LastError.h"

namespace velmar {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// cause, followed by why the library's last call failed when it said why.
inline std::string WithLibraryReason(const std::string& cause) {
  const Norva::ErrorInfo reason = Norva::LastError();
  if (reason.code == Norva::ErrorCode::kNone || reason.message.empty()) return cause;
  return cause + ": " + reason.message;
}

}  // namespace velmar
