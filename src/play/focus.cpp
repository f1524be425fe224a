#include "play/focus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kel {

namespace {

// The board at (9, 12) in the window, 64-pixel cells; the tray's viewport at
// (10, 285), 342 wide, its slots 64 wide every 68 pixels from x 3, y 3 of
// the strip; the strip scrolls from 0 to 748.
constexpr int kBoardX = 9, kBoardY = 12, kCell = 64;
constexpr int kTrayX = 10, kTrayY = 285, kTrayWidth = 342, kSlotPitch = 68, kSlotInset = 3;
constexpr int kScrollMax = 748;

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

int SlotCentreX(int k, int scroll) { return kTrayX - scroll + kSlotPitch * k + kSlotInset + kCell / 2; }

// The slot nearest under a window x, for the present scroll.
int SlotNear(int x, int scroll) {
  double k = (x - (kTrayX - scroll + kSlotInset + kCell / 2)) / static_cast<double>(kSlotPitch);
  return Clamp(static_cast<int>(std::lround(k)), 0, 15);
}

int ColumnNear(int x) {
  return Clamp(static_cast<int>(std::floor((x - kBoardX) / static_cast<double>(kCell))), 0, 3);
}

// The button whose centre is nearest in height to y.
int ButtonNear(int y) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    const auto& b = kFocusButtons[i];
    const auto& c = kFocusButtons[best];
    if (std::abs(b.y + b.h / 2 - y) < std::abs(c.y + c.h / 2 - y)) best = i;
  }
  return best;
}

Focus Go(Focus f, Focus::Area area, int index) {
  f.last[f.area] = f.index;
  f.area = area;
  f.index = index;
  f.last[area] = index;
  return f;
}

}  // namespace

const std::array<FocusRect, 6> kFocusButtons = {{
    {266, 6, 64, 32},    // Start
    {310, 43, 64, 32},   // End
    {266, 73, 64, 32},   // Load
    {297, 134, 64, 32},  // Pause
    {292, 171, 48, 48},  // left-right mirror
    {292, 225, 48, 48},  // top-bottom mirror
}};

int ScrollToShow(int slot, int scroll) {
  slot = Clamp(slot, 0, 15);
  // The frames reach from 2 pixels left of the slot to 3 right of it.
  const int left = kSlotPitch * slot + kSlotInset - 2;
  const int right = kSlotPitch * slot + kSlotInset + kCell + 3;
  if (left < scroll) scroll = slot == 0 ? 0 : left;
  if (right > scroll + kTrayWidth) scroll = right - kTrayWidth;
  return Clamp(scroll, 0, kScrollMax);
}

FocusRect FocusedRect(const Focus& f, int scroll) {
  switch (f.area) {
    case Focus::Board: {
      const int c = Clamp(f.index, 0, 15);
      return {kBoardX + kCell * (c % 4), kBoardY + kCell * (c / 4), kCell, kCell};
    }
    case Focus::Tray: {
      const int k = Clamp(f.index, 0, 15);
      return {kTrayX - scroll + kSlotPitch * k + kSlotInset, kTrayY + kSlotInset, kCell, kCell};
    }
    case Focus::Buttons: return kFocusButtons[Clamp(f.index, 0, 5)];
  }
  return {0, 0, 0, 0};
}

Focus MoveFocus(const Focus& in, FocusMove move, int scroll) {
  Focus f = in;
  f.index = Clamp(f.index, 0, f.area == Focus::Buttons ? 5 : 15);
  const FocusRect r = FocusedRect(f, scroll);
  const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  switch (move) {
    case FocusMove::Next: return Go(f, static_cast<Focus::Area>((f.area + 1) % 3), f.last[(f.area + 1) % 3]);
    case FocusMove::Previous:
      return Go(f, static_cast<Focus::Area>((f.area + 2) % 3), f.last[(f.area + 2) % 3]);
    default: break;
  }
  switch (f.area) {
    case Focus::Board: {
      const int col = f.index % 4, row = f.index / 4;
      if (move == FocusMove::Left && col > 0) return Go(f, Focus::Board, f.index - 1);
      if (move == FocusMove::Right) {
        if (col < 3) return Go(f, Focus::Board, f.index + 1);
        return Go(f, Focus::Buttons, ButtonNear(cy));
      }
      if (move == FocusMove::Up && row > 0) return Go(f, Focus::Board, f.index - 4);
      if (move == FocusMove::Down) {
        if (row < 3) return Go(f, Focus::Board, f.index + 4);
        return Go(f, Focus::Tray, SlotNear(cx, scroll));
      }
      return f;
    }
    case Focus::Tray:
      if (move == FocusMove::Left && f.index > 0) return Go(f, Focus::Tray, f.index - 1);
      if (move == FocusMove::Right && f.index < 15) return Go(f, Focus::Tray, f.index + 1);
      if (move == FocusMove::Up) {
        const int x = SlotCentreX(f.index, scroll);
        // A slot right of the board goes up to the buttons' bottom one.
        if (x >= kBoardX + 4 * kCell) return Go(f, Focus::Buttons, 5);
        return Go(f, Focus::Board, 12 + ColumnNear(x));
      }
      return f;
    case Focus::Buttons:
      if (move == FocusMove::Up && f.index > 0) return Go(f, Focus::Buttons, f.index - 1);
      if (move == FocusMove::Down) {
        if (f.index < 5) return Go(f, Focus::Buttons, f.index + 1);
        return Go(f, Focus::Tray, SlotNear(cx, scroll));
      }
      if (move == FocusMove::Left) {
        const int row =
            Clamp(static_cast<int>(std::floor((cy - kBoardY) / static_cast<double>(kCell))), 0, 3);
        return Go(f, Focus::Board, 4 * row + 3);
      }
      return f;
  }
  return f;
}

}  // namespace kel
