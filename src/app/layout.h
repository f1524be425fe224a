// The window's layout, in window pixels unless said otherwise: the board, the
// tray and its slots, the scroll bar, the clock, the six buttons' hot spots
// and faces, and the menu rows. Every number is written here once; the
// controls are placed, hit-tested, drawn and pressed by key from it, and the
// tests click where it says.
#pragma once

#include <array>
#include <cmath>

#include "platform/gfx/surface.h"
#include "play/focus.h"
#include "play/selection.h"

namespace kel::app {

using platform::Rect;

// The board (PicMain), 4 x 4 cells of kCellSize; the menus' overlay lies
// exactly over it.
constexpr Rect kBoard{9, 12, 4 * kCellSize, 4 * kCellSize};

// The tray: a viewport (PicSel(0)) over a strip (PicSel(1)) of sixteen slots,
// slot k at (kSlotPitch * k + kSlotInset, kSlotInset) of the strip. The
// pitch is the selection rules' own: they read the slot back from a frame's
// place.
constexpr Rect kTrayView{10, 285, 342, 71};
constexpr int kStripWidth = 1090, kStripHeight = 72;
constexpr int kSlotInset = 3;
constexpr Rect SlotInStrip(int k) { return {kSlotPitch * k + kSlotInset, kSlotInset, kCellSize, kCellSize}; }

// The scroll bar under the tray (Hsr01): it moves the strip from 0 to the
// strip's overhang, a slot a large change.
constexpr Rect kScrollBar{10, 360, 342, 15};
constexpr int kScrollMax = kStripWidth - kTrayView.w;
constexpr int kScrollSmallChange = 16;
constexpr int kScrollLargeChange = kSlotPitch;

// The clock, LblTime(0) and its shadow LblTime(1).
constexpr std::array<Rect, 2> kClock = {{{284, 112, 74, 21}, {286, 114, 74, 21}}};

// The six drawn buttons, by hot-spot index: the transparent hot spot
// (Lblbutton) that takes the presses, and the face painted on the skin
// beneath it, which does not quite coincide with it.
struct Button {
  Rect hotSpot;
  int upId, downId;  // the face's bitmaps, before the asset base
  Rect face;         // where the face is painted
  bool masked;       // image over mask, else copied
};
constexpr std::array<Button, 6> kButtons = {{
    {{266, 6, 64, 32}, 4, 5, {266, 6, 64, 32}, false},        // Start
    {{310, 43, 64, 32}, 8, 9, {308, 41, 64, 32}, false},      // End
    {{266, 73, 64, 32}, 6, 7, {267, 71, 64, 32}, true},       // Load
    {{297, 134, 64, 32}, 10, 11, {297, 134, 64, 32}, false},  // Pause
    {{292, 171, 48, 48}, 12, 13, {296, 169, 48, 48}, false},  // left-right mirror
    {{292, 225, 48, 48}, 14, 15, {294, 224, 48, 48}, false},  // top-bottom mirror
}};
// The buttons by index.
constexpr int kStart = 0, kEnd = 1, kLoad = 2, kPause = 3, kMirrorLR = 4, kMirrorTB = 5;

// The End and Load menus, on the overlay (overlay pixels): row k printed with
// its text's top-left at (kMenuTextX, MenuRowTop(k)); it takes the pointer
// from its top to the next row's, whatever x.
constexpr int kMenuTextX = 20;
constexpr int kMenuFirstRowY = 60, kMenuRowHeight = 20;
constexpr int MenuRowTop(int k) { return kMenuFirstRowY + kMenuRowHeight * k; }
// The row of `rows` under overlay y, or -1.
inline int MenuRowAt(float y, int rows) {
  if (!(y >= kMenuFirstRowY)) return -1;
  const int row = static_cast<int>(std::floor((y - kMenuFirstRowY) / kMenuRowHeight));
  return row < rows ? row : -1;
}
// Row k in window pixels.
constexpr Rect MenuRowInWindow(int k) {
  return {kBoard.x, kBoard.y + MenuRowTop(k), kBoard.w, kMenuRowHeight};
}

// What the keyboard focus moves over.
constexpr kel::FocusLayout kFocusLayout = [] {
  kel::FocusLayout f{};
  f.boardX = kBoard.x;
  f.boardY = kBoard.y;
  f.cell = kCellSize;
  f.trayX = kTrayView.x;
  f.trayY = kTrayView.y;
  f.trayWidth = kTrayView.w;
  f.slotPitch = kSlotPitch;
  f.slotInset = kSlotInset;
  f.scrollMax = kScrollMax;
  for (int i = 0; i < 6; ++i) {
    const Rect& r = kButtons[i].hotSpot;
    f.buttons[i] = {r.x, r.y, r.w, r.h};
  }
  return f;
}();

}  // namespace kel::app
