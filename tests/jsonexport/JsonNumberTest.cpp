#include "jsonexport/JsonNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace Norva {
namespace {

std::string Format(double value) {
  char buffer[kJsonNumberBufferSize];
  std::size_t length = FormatJsonNumber(value, buffer);
  EXPECT_EQ(length, std::strlen(buffer));
  return std::string(buffer, length);
}

struct NumberCase {
  double value;
  const char* text;
};

TEST(JsonNumberTest, PrintsTheDocumentForm) {
  const double epsilon = std::numeric_limits<double>::epsilon();
  const NumberCase cases[] = {
      // Integer-valued within the 32-bit range: six significant digits.
      {2.0, "2"},
      {0.0, "0"},
      {-0.0, "-0"},
      {999999.0, "999999"},
      {1000000.0, "1e+06"},
      {-5.0, "-5"},
      {1e9, "1e+09"},
      // Six digits would read back as another number: seventeen instead.
      {1234567.0, "1234567"},
      {-1234567.0, "-1234567"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {1.2345678e-20, "1.2345678e-20"},
      {1.0 + epsilon, "1.0000000000000002"},
      // Within epsilon of zero: six digits when they are enough.
      {1e-17, "1e-17"},
      {epsilon, "2.2204460492503131e-16"},
      // Beyond the 32-bit range: seventeen digits, trailing zeros dropped.
      {2147483648.0, "2147483648"},
      {1e10, "10000000000"},
      {1e17, "1e+17"},
      {1e21, "1e+21"},
      // Fractions: seventeen significant digits.
      {0.5, "0.5"},
      {0.75, "0.75"},
      {0.1, "0.10000000000000001"},
      {0.2, "0.20000000000000001"},
      {123456.5, "123456.5"},
      {0.0001, "0.0001"},
      {0.00001, "1.0000000000000001e-05"},
      {-2.5, "-2.5"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
      // No JSON form of their own.
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(Format(c.value), c.text) << "value " << c.value;
}

// The seventeen-digit form is worked out by integer arithmetic for the
// numbers materials hold most; it must give the very bytes of the general
// formatter (printf's %.17g), near powers of ten, at rounding carries and
// for fractions of every size in its range.
TEST(JsonNumberTest, SeventeenDigitsAreTheGeneralFormatters) {
  auto general = [](double value) {
    char text[64];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    return std::string(text, result.ptr);
  };
  std::vector<double> values = {0.8, 0.6, 0.4, 0.2, 0.1, 0.001, 0.0015, 0.999, 1.5, 2.5, 9.5, 99.99, 1234.5678,
                                9007199254740991.0, 9007199254740990.5, 4503599627370495.5, 1e15 + 0.5};
  for (int power = -3; power <= 15; ++power) {
    const double exact = std::pow(10.0, power);
    double below = exact, above = exact;
    for (int step = 0; step < 4; ++step) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
      values.push_back(below);
      values.push_back(above);
    }
  }
  std::mt19937_64 random(20270102);
  for (int i = 0; i < 200000; ++i) {
    // Every binary exponent of the range, mantissas at random.
    const int exponent = -11 + static_cast<int>(random() % 66);
    const double mantissa = 1.0 + static_cast<double>(random() >> 11) * std::ldexp(1.0, -53);
    values.push_back(std::ldexp(mantissa, exponent));
  }
  for (int i = 1; i < 255; ++i) values.push_back(i / 255.0);
  for (double value : values) {
    for (double signedValue : {value, -value}) {
      if (std::trunc(signedValue) == signedValue && std::fabs(signedValue) <= 2147483647.0) continue;
      ASSERT_EQ(Format(signedValue), general(signedValue)) << "value " << signedValue;
    }
  }
}

// The form exists to carry the number: every finite double must read back
// exactly, whichever branch of the rule printed it.
TEST(JsonNumberTest, EveryFiniteNumberReadsBackExactly) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    double value = 0.0;
    std::uint64_t bits = next();
    switch (i % 4) {
      case 0:  // any bit pattern
        std::memcpy(&value, &bits, sizeof value);
        break;
      case 1:  // integers, many of them beyond six digits
        value = static_cast<double>(static_cast<std::int64_t>(bits % 20000000000u) - 10000000000);
        break;
      case 2:  // tiny numbers near zero
        value = std::ldexp(static_cast<double>(bits % 1000000u) + 1.0, -80 - static_cast<int>(bits % 900));
        break;
      default:  // integers plus a step below epsilon
        value = static_cast<double>(bits % 3000000u) + std::ldexp(1.0, -53);
        break;
    }
    if (!std::isfinite(value)) continue;
    std::string text = Format(value);
    double parsed = 0.0;
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    ASSERT_EQ(result.ec, std::errc()) << text;
    ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
    ASSERT_EQ(std::memcmp(&parsed, &value, sizeof value), 0) << text;
    ++checked;
  }
  EXPECT_GT(checked, 15000);
}

}  // namespace
}  // namespace Norva
