// The tile compositor: cuts the 256 x 256 frame into sixteen 64 x 64 tiles
// and draws every piece where the piece table puts it, mirrored as it lies.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/state.h"
#include "platform/gfx/surface.h"

namespace kel::render {

struct ComposeMemo;

struct TileSurfaces {
  platform::Surface* frame = nullptr;          // PicWork(0), 256 x 256
  platform::Surface* scratch1 = nullptr;       // PicWork(1), 64 x 64: the last piece's source tile
  platform::Surface* scratch2 = nullptr;       // PicWork(2), 64 x 64: the last half-turn's left-right step
  platform::Surface* board = nullptr;          // PicMain, 256 x 256
  std::array<platform::Surface*, 16> slots{};  // PicBox(0..15), 64 x 64 each
  // Kept from one composition to the next by the caller, or none.
  ComposeMemo* memo = nullptr;
};

// What the last composition drew and from what. When nothing but the frame
// changed since, the next composition redraws only the tiles' parts that
// the frame's changes touch: the animation moves a few sprites a tick.
struct ComposeMemo {
  using Version = std::pair<uint64_t, uint64_t>;
  bool valid = false;
  int mode = 0;
  std::array<PieceRec, 16> pieces{};
  std::array<const platform::Surface*, 20> surfaces{};  // frame, scratches, board, slots
  std::array<Version, 20> versions{};
};

// Redraws the board (always) and the tray slots (only while playing) from
// the frame. A piece whose destination does not exist — a tray slot above
// 15, or a board position off the 64-pixel grid, as only a damaged save can
// give — is not drawn. The surfaces must be distinct; a null one is left out.
void ComposeTiles(const State& s, const TileSurfaces& t);

// One tile through the orientation table, row by row: bit 0 of m reverses
// the columns, bit 1 the row order. `part` (tile coordinates) of the 64 x 64
// block at (sx, sy) of src is drawn where the mapping puts it in the tile at
// (ox, oy) of dst. The source block must lie inside src; dst clips.
void DrawMapped(platform::Surface& dst, int ox, int oy, const platform::Surface& src, int sx, int sy, int m,
                const platform::Rect& part = platform::Rect{0, 0, 64, 64});

}  // namespace kel::render
