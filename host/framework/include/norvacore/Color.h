// An RGBA colour with components held as fractions from 0.0 to 1.0.
#pragma once

#include "norvacore/Export.h"

namespace Norva {

class NORVA_CORE_API Color {
 public:
  Color();  // opaque black
  Color(double red, double green, double blue, double alpha);

  double FractionRed() const { return red_; }
  double FractionGreen() const { return green_; }
  double FractionBlue() const { return blue_; }
  double FractionAlpha() const { return alpha_; }

  bool operator==(const Color& other) const;
  bool operator!=(const Color& other) const { return !(*this == other); }

 private:
  double red_;
  double green_;
  double blue_;
  double alpha_;
};

}  // namespace Norva
