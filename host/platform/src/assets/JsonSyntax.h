// What is wrong with text that the JSON parser refused, told the way a
// person fixes it: "expected ',' or '}' after an object member", "trailing
// comma before ']'". Read only after a refusal, so a good file costs nothing.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// The first fault of the JSON text from `start` on, as the library file's
// parser reads it (bytes up to the space are white space; a number is any
// run of digits, signs, points and exponents that holds a digit): true with
// `offset` at the byte where the fault shows and `message` saying what was
// expected there. False when the text holds no fault of this kind (it ends
// too early, nests too deep or is valid), with both left as they were.
bool FindJsonSyntaxFault(const std::string& text, std::size_t start, std::size_t& offset, std::string& message);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
