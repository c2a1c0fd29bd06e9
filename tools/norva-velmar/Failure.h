// The one way the tool's work fails: a message that names the file and the
// cause, printed on stderr, with exit code 1.
#pragma once

#include <stdexcept>
#include <string>

namespace velmar {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velmar
