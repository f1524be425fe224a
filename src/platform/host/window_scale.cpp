/*
 * Works out the window's whole-number scale and its corner after a rescale, from the arguments
 * alone, with no state kept between calls.
 */
#include "platform/host/window_scale.h"

#include <algorithm>
#include <cmath>

namespace kel::platform {

namespace {

// Far beyond any screen; keeps the arithmetic of a nonsense area in range.
constexpr int kMostScale = 64;

}  // namespace

int LargestScale(int usableW, int usableH, int w, int h) {
  if (usableW <= 0 || usableH <= 0 || w <= 0 || h <= 0) return 1;
  // Whole division, and the tighter side decides: 1920 x 1080 for 380 x 390 gives min(5, 2) = 2.
  return std::clamp(std::min(usableW / w, usableH / h), 1, kMostScale);
}

int ShownScale(int chosen, const ScaleRange& range) {
  if (range.largest <= 0) return 1;
  const int wanted = chosen > 0 ? chosen : range.standard;
  return std::clamp(wanted, 1, range.largest);
}

int SteppedScale(int shown, int step, const ScaleRange& range) {
  if (range.largest <= 0) return shown;
  if (step == 0) return ShownScale(0, range);
  if (step > 0) return shown < range.largest ? shown + 1 : shown;
  return shown > range.largest ? range.largest : std::max(1, shown - 1);
}

WindowPlace RescaledPlace(double left, double top, int from, int to, int w, int h, const Rect& usable) {
  from = std::max(1, from);
  to = std::max(1, to);
  // The middle, in screen pixels, and the new corner around it.
  auto corner = [&](double start, int size, int areaStart, int areaSize) {
    // Left 400, width 380, from 1 to 2: middle 590, corner 590 - 380 = 210, returned as 105.
    const double middle = (start + size / 2.0) * from;
    double at = std::round(middle - size * to / 2.0);
    if (areaSize > 0) {
      at = std::min(at, static_cast<double>(areaStart) + areaSize - static_cast<double>(size) * to);
      // The near edge is applied last, so a window larger than the area keeps its top-left corner
      // inside.
      at = std::max(at, static_cast<double>(areaStart));
    }
    return at / to;
  };
  return {corner(left, w, usable.x, usable.w), corner(top, h, usable.y, usable.h)};
}

}  // namespace kel::platform
