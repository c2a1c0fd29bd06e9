/*
 * Stores four colour components exactly as given, without range checks or clamping, and compares
 * them one by one.
 */
#include "norvacore/Color.h"

namespace Norva {

Color::Color() : red_(0.0), green_(0.0), blue_(0.0), alpha_(1.0) {}
Color::Color(double red, double green, double blue, double alpha)
    : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

bool Color::operator==(const Color& other) const {
  // Exact comparison with no tolerance: a red of 0.1 + 0.2 differs from 0.3.
  return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_ && alpha_ == other.alpha_;
}

}  // namespace Norva
