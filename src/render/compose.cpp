#include "render/compose.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// One full tile row, columns reversed; restrict lets it vectorise.
void ReverseRow(platform::Color* __restrict d, const platform::Color* __restrict s) {
  for (int c = 0; c < kTile; ++c) d[c] = s[kTile - 1 - c];
}

// Anything above 3 is drawn as the half turn.
int Orientation(const PieceRec& p) { return p.Mirror > 3 ? 3 : p.Mirror; }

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
      case 0: BitBlt(*dst, ox, oy, kTile, kTile, w1, 0, 0, Rop::Copy); break;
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
    for (int c = 0; c < 16; ++c)
      if (!cellCovered[c])
        t.board->FillRect(kTile * (c % 4), kTile * (c / 4), kTile, kTile, t.board->BackColor);
  } else if (t.board) {
    t.board->Clear();
  }
  if (s.Mode == kModePlay)
    for (size_t k = 0; k < t.slots.size(); ++k)
      if (t.slots[k] && !slotCovered[k]) t.slots[k]->Clear();
}

// The surfaces in the memo's order.
std::array<const Surface*, 20> Listed(const TileSurfaces& t) {
  std::array<const Surface*, 20> l{t.frame, t.scratch1, t.scratch2, t.board};
  for (size_t k = 0; k < 16; ++k) l[4 + k] = t.slots[k];
  return l;
}

// The game's own surfaces, every one there and of its size, each piece
// drawn to a place of its own: then a composition can be redrawn in parts.
bool Redrawable(const State& s, const TileSurfaces& t) {
  if (!IsExactly(t.frame, 4 * kTile, 4 * kTile) || !IsExactly(t.scratch1, kTile, kTile) ||
      !IsExactly(t.scratch2, kTile, kTile) || !IsExactly(t.board, 4 * kTile, 4 * kTile))
    return false;
  for (const Surface* slot : t.slots)
    if (!IsExactly(slot, kTile, kTile)) return false;
  std::array<bool, 32> used{};
  for (const PieceRec& p : s.Pieces) {
    Surface* dst = nullptr;
    int ox = 0, oy = 0;
    if (!Destination(t, p, dst, ox, oy)) continue;
    const size_t place = dst == t.board ? 16 + static_cast<size_t>(ox / kTile + 4 * (oy / kTile)) : p.Slot;
    if (used[place]) return false;
    used[place] = true;
  }
  return true;
}

void Remember(const State& s, const TileSurfaces& t, bool redrawable) {
  ComposeMemo& m = *t.memo;
  m.valid = redrawable;
  m.mode = s.Mode;
  m.pieces = s.Pieces;
  m.surfaces = Listed(t);
  for (size_t k = 0; k < m.surfaces.size(); ++k)
    m.versions[k] = m.surfaces[k] ? m.surfaces[k]->Version() : ComposeMemo::Version{};
}

// Redraws what the frame's changes since the last composition touch, when
// nothing else changed since; false when the whole must be drawn.
bool RedrawChanges(const State& s, const TileSurfaces& t) {
  const ComposeMemo& m = *t.memo;
  if (!m.valid || m.mode != s.Mode || m.pieces != s.Pieces || m.surfaces != Listed(t)) return false;
  for (size_t k = 1; k < m.surfaces.size(); ++k)
    if (m.surfaces[k]->Version() != m.versions[k]) return false;
  platform::DamageList changed;
  if (!t.frame->ChangedSince(m.versions[0], changed)) return false;
  const Surface& frame = *t.frame;
  int lastHalfTurn = -1;
  for (int i = 0; i < 16; ++i) {
    Surface* dst = nullptr;
    int ox = 0, oy = 0;
    if (Destination(t, s.Pieces[i], dst, ox, oy) && Orientation(s.Pieces[i]) == 3) lastHalfTurn = i;
  }
  for (const platform::Rect& c : changed) {
    for (int i = 0; i < 16; ++i) {
      const int sx = kTile * (i % 4), sy = kTile * (i / 4);
      platform::Rect part = c.Intersect(platform::Rect{sx, sy, kTile, kTile});
      if (part.Empty()) continue;
      part.x -= sx;
      part.y -= sy;
      Surface* dst = nullptr;
      int ox = 0, oy = 0;
      if (Destination(t, s.Pieces[i], dst, ox, oy))
        DrawMapped(*dst, ox, oy, frame, sx, sy, Orientation(s.Pieces[i]), part);
      if (i == 15) DrawMapped(*t.scratch1, 0, 0, frame, sx, sy, 0, part);
      if (i == lastHalfTurn) DrawMapped(*t.scratch2, 0, 0, frame, sx, sy, 1, part);
    }
  }
  return true;
}

}  // namespace

void DrawMapped(Surface& dst, int ox, int oy, const Surface& src, int sx, int sy, int m,
                const platform::Rect& part) {
  // The part's place in the destination tile, cut to dst.
  const int first = (m & 1) ? kTile - part.x - part.w : part.x;
  const int top = (m & 2) ? kTile - part.y - part.h : part.y;
  const platform::Rect r = platform::Clip(platform::Rect{ox + first, oy + top, part.w, part.h}, dst.Bounds());
  if (r.Empty()) return;
  const int c0 = r.x - ox, n = r.w;
  platform::Color* block = dst.Block(r.x, r.y, r.w, r.h);
  for (int j = 0; j < r.h; ++j) {
    const int row = r.y - oy + j;  // of the destination tile
    const platform::Color* s = src.Row(sy + ((m & 2) ? kTile - 1 - row : row)) + sx;
    platform::Color* d = block + static_cast<size_t>(j) * dst.Width();
    if ((m & 1) && n == kTile) {
      ReverseRow(d, s);
    } else if (m & 1) {
      for (int k = 0; k < n; ++k) d[k] = s[kTile - 1 - (c0 + k)];
    } else {
      std::memcpy(d, s + c0, sizeof(platform::Color) * n);
    }
  }
}

void ComposeTiles(const State& s, const TileSurfaces& t) {
  if (t.memo && RedrawChanges(s, t)) {
    Remember(s, t, true);
    return;
  }
  if (!Fits(t.frame, 4 * kTile, 4 * kTile) || !Fits(t.scratch1, kTile, kTile) ||
      !Fits(t.scratch2, kTile, kTile)) {
    if (t.board) t.board->Clear();
    if (s.Mode == kModePlay)
      for (Surface* slot : t.slots)
        if (slot) slot->Clear();
    ComposeByBlits(s, t);
    if (t.memo) t.memo->valid = false;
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
  if (t.memo) Remember(s, t, Redrawable(s, t));
}

}  // namespace kel::render
