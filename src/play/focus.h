// The keyboard focus: which board cell, tray slot or button the keys act
// on, and how the arrows and Tab move it. Plain data and plain functions;
// the window's geometry comes in as numbers.
#pragma once

#include <array>

namespace kel {

struct Focus {
  enum Area { Board, Tray, Buttons } area = Board;
  int index = 0;  // cell 0-15, slot 0-15 or hot spot 0-5
  // Where the focus was last in each area, to come back to with Tab.
  std::array<int, 3> last = {0, 0, 0};
};

enum class FocusMove { Left, Right, Up, Down, Next, Previous };

// `scroll` is the tray's scroll value (the strip's left edge is at -scroll).
Focus MoveFocus(const Focus& f, FocusMove move, int scroll);

// The scroll value that shows slot k whole with its frame's margins, as
// near the present one as may be.
int ScrollToShow(int slot, int scroll);

// Window pixels of what the focus is on: the rectangle, and the point a
// key presses.
struct FocusRect {
  int x, y, w, h;
};
FocusRect FocusedRect(const Focus& f, int scroll);

// The hot-spot rectangles (window pixels), in button order.
extern const std::array<FocusRect, 6> kFocusButtons;

}  // namespace kel
