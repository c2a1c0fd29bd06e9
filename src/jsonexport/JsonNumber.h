// The number form of the material document: classic-locale text of a double,
// produced without touching any process-wide state (no setlocale, no global
// stream locale), so exports may run beside code that changed either.
#pragma once

#include <cstddef>

namespace Norva {

// Room for the longest form ("-2.2250738585072014e-308") and a terminator.
constexpr std::size_t kJsonNumberBufferSize = 32;

// Writes the document form of value into buffer, null-terminated, and answers
// its length. A number within the double epsilon of its integer part, inside
// the 32-bit range, takes the six-digit general form when that form reads
// back as the same double; every other number takes the seventeen-digit
// general form. Infinities and NaN become null, which JSON can hold.
std::size_t FormatJsonNumber(double value, char (&buffer)[kJsonNumberBufferSize]);

}  // namespace Norva
