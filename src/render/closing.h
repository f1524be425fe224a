// The closing animation after a clear: the frozen board shrinks toward the
// centre, folds edge-on about the vertical centre line, and the clear screen
// unfolds from the same line.
#pragma once

#include <functional>

#include "platform/gfx/surface.h"

namespace kel::render {

struct StripRect {
  int x, y, w, h;
  bool operator==(const StripRect&) const = default;
};

// Board rectangle of strip i (0 to 7, source (24 i, 0, 24, 192)) in the fold
// frame a (33 to 55) and in the unfold frame a (57 to 79).
StripRect FoldStrip(int a, int i);
StripRect UnfoldStrip(int a, int i);

// Draws the 64 frames on the board, calling present() after each one:
// work0 holds the completed board (and is reused for the shrunk capture),
// work3 the clear screen in its top-left 192 x 192. The board's own draw
// width widens the light-yellow ground of the turning frames.
void PlayClosingFrames(platform::Surface& board, platform::Surface& work0, const platform::Surface& work3,
                       const std::function<void()>& present);

}  // namespace kel::render
