/*
 * Plays the closing animation on the board: 16 shrinking frames, then 48 in which the captured
 * board folds edge-on and the clear screen opens. The loop derives each frame from its number and
 * calls present() after it; FoldStrip and UnfoldStrip place the eight source strips for
 * DrawStrips. work0 is first the shrink source, then holds the 192 x 192 capture.
 */
#include "render/closing.h"

#include <cmath>

#include "core/round.h"

namespace kel::render {

using platform::Surface;

namespace {

constexpr int kStrips = 8;
constexpr int kStripWidth = 24;
constexpr int kSide = 192;  // the captured board and the clear screen

void DrawStrips(Surface& board, const Surface& src, int a, StripRect (*place)(int, int)) {
  for (int i = 0; i < kStrips; ++i) {
    const StripRect r = place(a, i);
    platform::StretchBlt(board, r.x, r.y, r.w, r.h, src, kStripWidth * i, 0, kStripWidth, kSide);
  }
}

}  // namespace

// The strips narrow together and stay centred, and those further right shorten more: at a = 55, n
// is 23 and strip 7 is 1 wide at x = 131, starting at y = 72.
StripRect FoldStrip(int a, int i) {
  const int n = a - 32;
  return StripRect{i * (56 - a) + 4 * n + 32, Nearest(32 + i * n / 4.0), 56 - a, Nearest(192 - i * n / 2.0)};
}

StripRect UnfoldStrip(int a, int i) {
  const int b = 7 - i, n = 80 - a;
  return StripRect{i * (a - 56) + 4 * n + 32, Nearest(32 + b * n / 4.0), a - 56, Nearest(192 - b * n / 2.0)};
}

void PlayClosingFrames(Surface& board, Surface& work0, const Surface& work3,
                       const std::function<void()>& present) {
  int s = 0;
  while (s < 80) {
    if (s <= 30) {
      board.Clear();
      platform::StretchBlt(board, s, s, 256 - 2 * s, 256 - 2 * s, work0, 0, 0, 256, 256);
      present();
      s += 2;  // ends at 32: there is no frame 31
      continue;
    }
    // Must come before the filled box: the capture is taken from the last shrink frame, still on
    // the board.
    if (s == 32) platform::BitBlt(work0, 0, 0, kSide, kSide, board, 32, 32, platform::Rop::Copy);
    const int a = ++s;
    // The filled box: every turning frame shows only its own strips.
    platform::DrawLine(board, 0, 0, 255, 255, platform::kLightYellow, platform::LineKind::FilledBox);
    if (a <= 55) {
      DrawStrips(board, work0, a, FoldStrip);
    } else if (a == 56) {
      platform::StretchBlt(board, 127, 32, 1, kSide, work3, 0, 0, kSide, kSide);
      platform::StretchBlt(board, 128, 32, 1, kSide, work0, 0, 0, kSide, kSide);
    } else if (a <= 79) {
      DrawStrips(board, work3, a, UnfoldStrip);
    } else {
      platform::BitBlt(board, 32, 32, kSide, kSide, work3, 0, 0, platform::Rop::Copy);
    }
    present();
  }
}

}  // namespace kel::render
