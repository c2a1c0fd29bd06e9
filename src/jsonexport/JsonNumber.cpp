#include "jsonexport/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace Norva {

namespace {

std::size_t WriteGeneral(double value, int precision, char (&buffer)[kJsonNumberBufferSize]) {
  // to_chars with a precision is the printf %.<precision>g form, bound to no
  // locale; 17 digits of a double never exceed the buffer.
  std::to_chars_result result =
      std::to_chars(buffer, buffer + kJsonNumberBufferSize - 1, value, std::chars_format::general, precision);
  *result.ptr = '\0';
  return static_cast<std::size_t>(result.ptr - buffer);
}

bool ReadsBackAs(const char* text, std::size_t length, double value) {
  double parsed = 0.0;
  std::from_chars_result result = std::from_chars(text, text + length, parsed);
  return result.ec == std::errc() && result.ptr == text + length && parsed == value;
}

}  // namespace

std::size_t FormatJsonNumber(double value, char (&buffer)[kJsonNumberBufferSize]) {
  if (!std::isfinite(value)) {
    std::memcpy(buffer, "null", 5);
    return 4;
  }
  double truncated = std::trunc(value);
  // A whole number below a million is its own six-digit general form: its
  // digits, with no point and no exponent, which integer printing gives at a
  // fraction of the cost (materials hold many: selections, counts, colour
  // components of 0 and 1). Negative zero keeps its sign, as printf does.
  if (truncated == value && std::fabs(value) < 1e6 && !(value == 0.0 && std::signbit(value))) {
    std::to_chars_result result = std::to_chars(buffer, buffer + kJsonNumberBufferSize - 1, static_cast<std::int32_t>(value));
    *result.ptr = '\0';
    return static_cast<std::size_t>(result.ptr - buffer);
  }
  bool integerValued = std::fabs(truncated - value) <= std::numeric_limits<double>::epsilon() &&
                       value >= -2147483648.0 && value <= 2147483647.0;
  if (integerValued) {
    std::size_t length = WriteGeneral(value, 6, buffer);
    // Six digits hold every integer below a million exactly; beyond that, and
    // for the tiny numbers that the epsilon test lets through, the short form
    // may drop digits (1234567 would read 1.23457e+06), so it is kept only
    // when it gives the same double back.
    if ((truncated == value && std::fabs(value) < 1e6) || ReadsBackAs(buffer, length, value)) return length;
  }
  return WriteGeneral(value, 17, buffer);
}

}  // namespace Norva
