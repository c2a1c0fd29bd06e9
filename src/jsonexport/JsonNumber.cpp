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

// The high and low 64 bits of a times b, in 32-bit halves, so that the same
// exact product comes out where the compiler has no 128-bit integers.
void Multiply64(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
  low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
  high = aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
}

constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};

// The seventeen significant digits of mantissa / 2^shift for a decimal
// exponent, correctly rounded, as an integer from 10^16 up to 10^17 (the
// latter when rounding carried). False when the exponent is wrong for the
// number (the digits fall outside that range) or the exact value lies half
// way between two results, which the general formatter settles.
bool SeventeenDigits(std::uint64_t mantissa, int shift, int exponent, std::uint64_t& digits) {
  std::uint64_t high = 0, low = 0;
  Multiply64(mantissa, kPowersOfTen[16 - exponent], high, low);
  // Beyond 64 bits the exponent is too low.
  if ((shift == 0 ? high : high >> shift) != 0) return false;
  std::uint64_t quotient = shift == 0 ? low : (high << (64 - shift)) | (low >> shift);
  if (quotient < kPowersOfTen[16] || quotient >= kPowersOfTen[17]) return false;
  if (shift > 0) {
    const std::uint64_t remainder = low & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (remainder == half) return false;
    if (remainder > half) ++quotient;
  }
  digits = quotient;
  return true;
}

// The %.17g form of value by exact integer arithmetic, for the numbers that
// materials hold most (from 0.001 up to 2^53, fractions among them): a
// tenth of the cost of the general formatter, with the same bytes. False,
// writing nothing, for any other number.
bool WriteSeventeenDigitsFast(double value, char (&buffer)[kJsonNumberBufferSize], std::size_t& length) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-3 && magnitude < 9007199254740992.0)) return false;
  // magnitude = mantissa / 2^shift, read from the bits: the range holds
  // normal numbers only.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;
  if (shift < 0 || shift > 63) return false;
  // The decimal exponent is floor(log10(magnitude)): from the binary one
  // (78913 / 2^18 is log10(2) closely enough for this range) it is that or
  // one more, which the digits tell. Shifted while positive, so that the
  // shift rounds down whatever the compiler does with negative numbers.
  const int binary = biased - 1023;
  int exponent = ((binary * 78913 + 4 * 262144) >> 18) - 4;
  std::uint64_t digits = 0;
  bool found = false;
  for (int candidate : {exponent, exponent + 1}) {
    if (candidate < -3 || candidate > 15) continue;
    if (SeventeenDigits(mantissa, shift, candidate, digits)) {
      exponent = candidate;
      found = true;
      break;
    }
  }
  if (!found) return false;
  if (digits == kPowersOfTen[17]) {
    // Rounding carried into the next power of ten.
    digits = kPowersOfTen[16];
    ++exponent;
    if (exponent > 15) return false;
  }

  // Nine digits and eight, each in 32-bit arithmetic.
  char text[17];
  auto high = static_cast<std::uint32_t>(digits / 100000000u);
  auto low = static_cast<std::uint32_t>(digits % 100000000u);
  for (int i = 16; i >= 9; --i) {
    text[i] = static_cast<char>('0' + low % 10);
    low /= 10;
  }
  for (int i = 8; i >= 0; --i) {
    text[i] = static_cast<char>('0' + high % 10);
    high /= 10;
  }
  int kept = 17;
  while (kept > 1 && text[kept - 1] == '0') --kept;

  char* out = buffer;
  if (value < 0) *out++ = '-';
  if (exponent >= 0) {
    // The general form's fixed style: the integer part, then the digits
    // left, trailing zeros and a bare point dropped.
    const int whole = exponent + 1;
    std::memcpy(out, text, static_cast<std::size_t>(whole));
    out += whole;
    if (kept > whole) {
      *out++ = '.';
      std::memcpy(out, text + whole, static_cast<std::size_t>(kept - whole));
      out += kept - whole;
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int zero = -1; zero > exponent; --zero) *out++ = '0';
    std::memcpy(out, text, static_cast<std::size_t>(kept));
    out += kept;
  }
  *out = '\0';
  length = static_cast<std::size_t>(out - buffer);
  return true;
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
    std::to_chars_result result =
        std::to_chars(buffer, buffer + kJsonNumberBufferSize - 1, static_cast<std::int32_t>(value));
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
  std::size_t length = 0;
  if (WriteSeventeenDigitsFast(value, buffer, length)) return length;
  return WriteGeneral(value, 17, buffer);
}

}  // namespace Norva
