// Rounding to the nearest whole number, a half to the even neighbour,
// whatever the floating-point rounding mode.
#pragma once

#include <cmath>

namespace kel {

inline double RoundHalfEven(double v) {
  const double lower = std::floor(v);
  const double rest = v - lower;
  if (rest > 0.5) return lower + 1;
  if (rest < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

inline int Nearest(double v) { return static_cast<int>(RoundHalfEven(v)); }

}  // namespace kel
