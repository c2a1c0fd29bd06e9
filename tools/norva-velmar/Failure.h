// The one way the tool's work fails: a message that names the file and the
// cause, printed on stderr, with exit code 1. Arguments that do not go
// together fail as a usage error instead.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace velmar
