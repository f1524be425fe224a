// The keyboard focus: which board cell, tray slot or button the keys act
// on, and how the arrows and Tab move it. Plain data and plain functions;
// the window's geometry comes in as numbers (the game's: app/layout.h).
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

struct FocusRect {
  int x, y, w, h;
};

// What the focus moves over, in window pixels.
struct FocusLayout {
  int boardX, boardY, cell;          // the board's top-left; its cells are cell square
  int trayX, trayY, trayWidth;       // the tray's viewport
  int slotPitch, slotInset;          // slot k at (slotPitch k + slotInset, slotInset) of the strip
  int scrollMax;                     // the strip scrolls from 0 to this
  std::array<FocusRect, 6> buttons;  // the hot spots, in button order
};

// `scroll` is the tray's scroll value (the strip's left edge is at -scroll).
Focus MoveFocus(const Focus& f, FocusMove move, int scroll, const FocusLayout& at);

// What answers a click now: each area as a whole, and in the tray each slot.
struct FocusAnswers {
  std::array<bool, 3> area = {true, true, true};  // by Focus::Area
  std::array<bool, 16> slots{};
};

// The focus moved to where a key can act: where it is when its area
// answers (in the tray, the nearest slot that does), else its last place in
// the tray, the buttons or the board, the first of them that answers. False,
// and the focus as it was, when nothing answers.
bool FocusWhereItActs(Focus& f, const FocusAnswers& a);

// The scroll value that shows slot k whole with its frame's margins, as
// near the present one as may be.
int ScrollToShow(int slot, int scroll, const FocusLayout& at);

// Window pixels of what the focus is on: the rectangle, and the point a
// key presses.
FocusRect FocusedRect(const Focus& f, int scroll, const FocusLayout& at);

}  // namespace kel
