// The window's size as whole multiples: every game pixel an n x n block of
// screen pixels. The game's own coordinates never change; only how large
// the real window shows them. Plain rules over plain numbers.
#pragma once

#include "platform/gfx/surface.h"

namespace kel::platform {

// The window in game pixels, at every scale.
inline constexpr int kWindowWidth = 380;
inline constexpr int kWindowHeight = 390;

// The sizes a backend can show the window at.
struct ScaleRange {
  // The screen's own: 2 on a high-density screen, else 1 (never above largest).
  int standard = 1;
  // The largest that fits the usable area; 0 where the window's size is not
  // the player's to choose (the browser page fits the canvas itself).
  int largest = 0;
  // The usable area (the screen less panels and docks), in screen pixels;
  // empty when unknown.
  Rect usable;
};

// The largest n for which w x h game pixels fit into usableW x usableH
// screen pixels; 1 when not even one to one fits or the area is unknown.
int LargestScale(int usableW, int usableH, int w, int h);

// The scale a choice shows: 0 (no choice) the screen's own; a choice too
// large for this screen the largest that fits. The choice itself is kept.
int ShownScale(int chosen, const ScaleRange& range);

// One step from `shown`: +1 larger, -1 smaller, 0 back to the screen's own.
// The steps stop at 1 and at the largest; a window shown larger than now
// fits (the screen changed) steps down to the largest.
int SteppedScale(int shown, int step, const ScaleRange& range);

// Where a window of w x h game pixels, its top-left corner at (left, top)
// in game pixels of scale `from`, goes when shown at `to`: its middle stays
// on the same screen pixel, pushed inside the usable area as far as it
// fits. In game pixels of scale `to`, on a whole screen pixel.
struct WindowPlace {
  double left = 0, top = 0;
};
WindowPlace RescaledPlace(double left, double top, int from, int to, int w, int h, const Rect& usable);

}  // namespace kel::platform
