/*
 * Works out where the keyboard focus goes among sixteen board cells, sixteen tray slots and six
 * buttons, by arithmetic on the layout passed in. MoveFocus takes the centre of the focused
 * rectangle and, when an arrow leaves an area, picks the target nearest to that centre in the next
 * one. Moves pass through Go, which keeps the last index of each area for Tab and for
 * FocusWhereItActs. Nothing is stored between calls: the caller holds the Focus and the scroll,
 * and a move doesn't scroll the tray, which is why ScrollToShow is separate.
 */
#include "play/focus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kel {

namespace {

// With hi below lo the result is lo, so a negative scrollMax still gives scroll 0.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

int SlotCentreX(int k, int scroll, const FocusLayout& at) {
  return at.trayX - scroll + at.slotPitch * k + at.slotInset + at.cell / 2;
}

// The slot nearest under a window x, for the present scroll.
int SlotNear(int x, int scroll, const FocusLayout& at) {
  // Inverse of SlotCentreX: with trayX 0, scroll 0, pitch 68, inset 2 and cell 64, x = 100 gives
  // 66 / 68 = 0.97, slot 1. The pitch must not be 0.
  double k = (x - (at.trayX - scroll + at.slotInset + at.cell / 2)) / static_cast<double>(at.slotPitch);
  return Clamp(static_cast<int>(std::lround(k)), 0, 15);
}

int ColumnNear(int x, const FocusLayout& at) {
  return Clamp(static_cast<int>(std::floor((x - at.boardX) / static_cast<double>(at.cell))), 0, 3);
}

// The button whose centre is nearest in height to y.
int ButtonNear(int y, const FocusLayout& at) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    const auto& b = at.buttons[i];
    const auto& c = at.buttons[best];
    // Strictly nearer, so a tie keeps the lower index.
    if (std::abs(b.y + b.h / 2 - y) < std::abs(c.y + c.h / 2 - y)) best = i;
  }
  return best;
}

// The old place is saved before area is overwritten; within one area the second write to last
// replaces the first.
Focus Go(Focus f, Focus::Area area, int index) {
  f.last[f.area] = f.index;
  f.area = area;
  f.index = index;
  f.last[area] = index;
  return f;
}

}  // namespace

int ScrollToShow(int slot, int scroll, const FocusLayout& at) {
  slot = Clamp(slot, 0, 15);
  // The frames reach from 2 pixels left of the slot to 3 right of it.
  const int left = at.slotPitch * slot + at.slotInset - 2;
  const int right = at.slotPitch * slot + at.slotInset + at.cell + 3;
  if (left < scroll) scroll = slot == 0 ? 0 : left;
  // Tests the scroll as the line above left it, so in a viewport narrower than the frame the right
  // edge wins. With pitch 68, inset 2, cell 64 and width 300, slot 5 ends at 409 and scroll 0
  // becomes 109.
  if (right > scroll + at.trayWidth) scroll = right - at.trayWidth;
  return Clamp(scroll, 0, at.scrollMax);
}

FocusRect FocusedRect(const Focus& f, int scroll, const FocusLayout& at) {
  switch (f.area) {
    case Focus::Board: {
      const int c = Clamp(f.index, 0, 15);
      return {at.boardX + at.cell * (c % 4), at.boardY + at.cell * (c / 4), at.cell, at.cell};
    }
    case Focus::Tray: {
      const int k = Clamp(f.index, 0, 15);
      return {at.trayX - scroll + at.slotPitch * k + at.slotInset, at.trayY + at.slotInset, at.cell, at.cell};
    }
    case Focus::Buttons: return at.buttons[Clamp(f.index, 0, 5)];
  }
  return {0, 0, 0, 0};
}

Focus MoveFocus(const Focus& in, FocusMove move, int scroll, const FocusLayout& at) {
  Focus f = in;
  // The limit depends on the area; the row and column arithmetic below relies on it.
  f.index = Clamp(f.index, 0, f.area == Focus::Buttons ? 5 : 15);
  const FocusRect r = FocusedRect(f, scroll, at);
  const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  switch (move) {
    case FocusMove::Next: return Go(f, static_cast<Focus::Area>((f.area + 1) % 3), f.last[(f.area + 1) % 3]);
    case FocusMove::Previous:
      // Adding 2 modulo 3 steps back without going negative: Board (0) goes to Buttons (2).
      return Go(f, static_cast<Focus::Area>((f.area + 2) % 3), f.last[(f.area + 2) % 3]);
    default: break;
  }
  switch (f.area) {
    case Focus::Board: {
      const int col = f.index % 4, row = f.index / 4;
      if (move == FocusMove::Left && col > 0) return Go(f, Focus::Board, f.index - 1);
      if (move == FocusMove::Right) {
        if (col < 3) return Go(f, Focus::Board, f.index + 1);
        return Go(f, Focus::Buttons, ButtonNear(cy, at));
      }
      if (move == FocusMove::Up && row > 0) return Go(f, Focus::Board, f.index - 4);
      if (move == FocusMove::Down) {
        if (row < 3) return Go(f, Focus::Board, f.index + 4);
        return Go(f, Focus::Tray, SlotNear(cx, scroll, at));
      }
      return f;
    }
    case Focus::Tray:
      if (move == FocusMove::Left && f.index > 0) return Go(f, Focus::Tray, f.index - 1);
      if (move == FocusMove::Right && f.index < 15) return Go(f, Focus::Tray, f.index + 1);
      if (move == FocusMove::Up) {
        const int x = SlotCentreX(f.index, scroll, at);
        // A slot right of the board goes up to the buttons' bottom one.
        if (x >= at.boardX + 4 * at.cell) return Go(f, Focus::Buttons, 5);
        // Cells 12 to 15 are the bottom row, the one next to the tray.
        return Go(f, Focus::Board, 12 + ColumnNear(x, at));
      }
      return f;
    case Focus::Buttons:
      if (move == FocusMove::Up && f.index > 0) return Go(f, Focus::Buttons, f.index - 1);
      if (move == FocusMove::Down) {
        if (f.index < 5) return Go(f, Focus::Buttons, f.index + 1);
        return Go(f, Focus::Tray, SlotNear(cx, scroll, at));
      }
      if (move == FocusMove::Left) {
        const int row =
            Clamp(static_cast<int>(std::floor((cy - at.boardY) / static_cast<double>(at.cell))), 0, 3);
        // Enters by the right-hand column: a centre 150 pixels below boardY with cell 64 is row 2,
        // cell 11.
        return Go(f, Focus::Board, 4 * row + 3);
      }
      return f;
  }
  return f;
}

bool FocusWhereItActs(Focus& f, const FocusAnswers& a) {
  auto nearestSlot = [&](int k) {
    // Searches outwards from k, lower side first: from 5, with only 3 and 7 answering, it returns
    // 3.
    for (int d = 0; d < 16; ++d)
      for (int s : {k - d, k + d})
        if (s >= 0 && s < 16 && a.slots[s]) return s;
    return -1;
  };
  auto answers = [&](Focus::Area area) {
    // A tray that answers as a whole still fails when none of its slots does.
    return a.area[area] && (area != Focus::Tray || nearestSlot(0) >= 0);
  };
  if (answers(f.area)) {
    if (f.area == Focus::Tray) f = Go(f, Focus::Tray, nearestSlot(Clamp(f.index, 0, 15)));
    return true;
  }
  for (Focus::Area area : {Focus::Tray, Focus::Buttons, Focus::Board}) {
    if (!answers(area)) continue;
    const int at = f.last[area];
    // Go also records the place being left, so Tab can come back to it.
    f = Go(f, area, area == Focus::Tray ? nearestSlot(Clamp(at, 0, 15)) : at);
    return true;
  }
  return false;
}

}  // namespace kel
