#include "render/compose.h"

#include <algorithm>
#include <cstring>

namespace kel::render {

using platform::BitBlt;
using platform::Rop;
using platform::Surface;

namespace {

constexpr int kTile = 64;

bool OnGrid(int v) { return v == 0 || v == 64 || v == 128 || v == 192; }

// Where piece p is drawn, or false when it has nowhere to go.
bool Destination(const TileSurfaces& t, const PieceRec& p, Surface*& dst, int& ox, int& oy) {
  if (p.OnBoard == 0) {
    if (p.Slot >= t.slots.size()) return false;
    dst = t.slots[p.Slot];
    ox = oy = 0;
  } else {
    if (!OnGrid(p.PosX) || !OnGrid(p.PosY)) return false;
    dst = t.board;
    ox = p.PosX;
    oy = p.PosY;
  }
  return dst != nullptr;
}

// Clear(), skipped when the picture is clear already: an empty slot or an
// empty board stays so from tick to tick, and this runs 17 times a tick.
void ClearPicture(Surface& s) {
  if (!s.KnownUniform(s.BackColor)) s.Clear();
}

// One full tile row, columns reversed; restrict lets it vectorise.
void ReverseRow(platform::Color* __restrict d, const platform::Color* __restrict s) {
  for (int c = 0; c < kTile; ++c) d[c] = s[kTile - 1 - c];
}

// Anything above 3 is drawn as the half turn.
int Orientation(const PieceRec& p) { return p.Mirror > 3 ? 3 : p.Mirror; }

// The mapping of the orientation table done row by row: bit 0 reverses the
// columns, bit 1 the row order. The source block must lie inside src; the
// destination is clipped.
void DrawMapped(Surface& dst, int ox, int oy, const Surface& src, int sx, int sy, int m) {
  const int c0 = std::max(0, -ox), c1 = std::min(kTile, dst.Width() - ox);
  if (c0 >= c1) return;
  for (int y = 0; y < kTile; ++y) {
    const int dy = oy + ((m & 2) ? kTile - 1 - y : y);
    if (dy < 0 || dy >= dst.Height()) continue;
    const platform::Color* s = src.Row(sy + y) + sx;
    platform::Color* d = dst.Row(dy) + ox;
    if ((m & 1) && c0 == 0 && c1 == kTile) {
      ReverseRow(d, s);
    } else if (m & 1) {
      for (int c = c0; c < c1; ++c) d[c] = s[kTile - 1 - c];
    } else {
      std::memcpy(d + c0, s + c0, sizeof(platform::Color) * (c1 - c0));
    }
  }
}

// The steps one blit at a time, through the scratch surfaces. Only used when
// a surface is smaller than the game makes it, where clipping makes the
// scratch contents matter.
void ComposeByBlits(const State& s, const TileSurfaces& t) {
  Surface local1(kTile, kTile), local2(kTile, kTile), none;
  Surface& w1 = t.scratch1 ? *t.scratch1 : local1;
  Surface& w2 = t.scratch2 ? *t.scratch2 : local2;
  const Surface& frame = t.frame ? *t.frame : none;
  for (int i = 0; i < 16; ++i) {
    const PieceRec& p = s.Pieces[i];
    BitBlt(w1, 0, 0, kTile, kTile, frame, kTile * (i % 4), kTile * (i / 4), Rop::Copy);
    Surface* dst = nullptr;
    int ox = 0, oy = 0;
    if (!Destination(t, p, dst, ox, oy)) continue;
    switch (Orientation(p)) {
      case 0:
        BitBlt(*dst, ox, oy, kTile, kTile, w1, 0, 0, Rop::Copy);
        break;
      case 1:
        for (int j = 0; j < kTile; ++j) BitBlt(*dst, ox + 63 - j, oy, 1, kTile, w1, j, 0, Rop::Copy);
        break;
      case 2:
        for (int j = 0; j < kTile; ++j) BitBlt(*dst, ox, oy + 63 - j, kTile, 1, w1, 0, j, Rop::Copy);
        break;
      default:
        for (int j = 0; j < kTile; ++j) BitBlt(w2, 63 - j, 0, 1, kTile, w1, j, 0, Rop::Copy);
        for (int j = 0; j < kTile; ++j) BitBlt(*dst, ox, oy + 63 - j, kTile, 1, w2, 0, j, Rop::Copy);
        break;
    }
  }
}

bool Fits(const Surface* s, int w, int h) { return s && s->Width() >= w && s->Height() >= h; }

bool IsExactly(const Surface* s, int w, int h) { return s && s->Width() == w && s->Height() == h; }

// Clears what no tile will cover whole: a tile drawn on a cell of a board
// of the game's size, or on a slot of a tile's size, paints every pixel
// there anyway, and skipping those clears takes a third off the tick.
void ClearUncovered(const State& s, const TileSurfaces& t) {
  std::array<bool, 16> cellCovered{}, slotCovered{};
  const bool cells = IsExactly(t.board, 4 * kTile, 4 * kTile);
  for (const PieceRec& p : s.Pieces) {
    Surface* dst = nullptr;
    int ox = 0, oy = 0;
    if (!Destination(t, p, dst, ox, oy)) continue;
    if (dst == t.board) {
      if (cells) cellCovered[static_cast<size_t>(ox / kTile + 4 * (oy / kTile))] = true;
    } else if (IsExactly(dst, kTile, kTile)) {
      slotCovered[p.Slot] = true;
    }
  }
  const bool anyOnBoard = std::find(cellCovered.begin(), cellCovered.end(), true) != cellCovered.end();
  if (t.board && cells && anyOnBoard) {
    platform::Color back[kTile];
    std::fill(back, back + kTile, t.board->BackColor);
    for (int c = 0; c < 16; ++c) {
      if (cellCovered[c]) continue;
      for (int y = 0; y < kTile; ++y)
        std::memcpy(t.board->Row(kTile * (c / 4) + y) + kTile * (c % 4), back, sizeof back);
    }
  } else if (t.board) {
    ClearPicture(*t.board);
  }
  if (s.Mode == kModePlay)
    for (size_t k = 0; k < t.slots.size(); ++k)
      if (t.slots[k] && !slotCovered[k]) ClearPicture(*t.slots[k]);
}

}  // namespace

void ComposeTiles(const State& s, const TileSurfaces& t) {
  if (!Fits(t.frame, 4 * kTile, 4 * kTile) || !Fits(t.scratch1, kTile, kTile) ||
      !Fits(t.scratch2, kTile, kTile)) {
    if (t.board) ClearPicture(*t.board);
    if (s.Mode == kModePlay)
      for (Surface* slot : t.slots)
        if (slot) ClearPicture(*slot);
    ComposeByBlits(s, t);
    return;
  }
  ClearUncovered(s, t);

  // Straight from the frame to each destination; the scratch surfaces only
  // need what the last pieces through them would have left there.
  const Surface& frame = *t.frame;
  int lastHalfTurn = -1;
  for (int i = 0; i < 16; ++i) {
    const PieceRec& p = s.Pieces[i];
    Surface* dst = nullptr;
    int ox = 0, oy = 0;
    if (!Destination(t, p, dst, ox, oy)) continue;
    const int m = Orientation(p);
    DrawMapped(*dst, ox, oy, frame, kTile * (i % 4), kTile * (i / 4), m);
    if (m == 3) lastHalfTurn = i;
  }
  DrawMapped(*t.scratch1, 0, 0, frame, kTile * 3, kTile * 3, 0);
  if (lastHalfTurn >= 0)
    DrawMapped(*t.scratch2, 0, 0, frame, kTile * (lastHalfTurn % 4), kTile * (lastHalfTurn / 4), 1);
}

}  // namespace kel::render
