// The JSON syntax of library files, checked in one pass over the text with
// no tree built, and what is wrong with text that breaks it, told the way a
// person fixes it: "expected ',' or '}' after an object member", "trailing
// comma before ']'". Text that passes may then be read in place, value by
// value, without checking again.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// Arrays and objects open at once, at most.
constexpr std::size_t kMaximumJsonDepth = 1000;

// Checks the JSON value that begins at or after `start` (bytes up to the
// space are white space). True with `value` at its first byte and `end`
// past it; what follows it is not looked at. False with `offset` at the
// byte where the first fault shows and `message` saying what was wrong:
// no value at all, the text ending inside it, nesting beyond
// kMaximumJsonDepth, or a byte that the grammar does not allow there.
//
// Numbers are read as the C library reads them: an optional minus, digits
// with an optional point (digits on at least one side of it), an optional
// exponent; so "01" and "1." are numbers.
bool CheckJsonDocument(const std::string& text, std::size_t start, std::size_t& value, std::size_t& end,
                       std::size_t& offset, std::string& message);

// Past the number that begins at `at`; `at` itself when none does.
std::size_t JsonNumberEnd(const std::string& text, std::size_t at);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
