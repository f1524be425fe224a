// Pure rules of the puzzle over plain data: the deal, the mirror buttons'
// flips, the clock, the completion check and the solved layout.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "core/random.h"

namespace kel {

// The tile part of the deal: every tile off the board, a random orientation
// each, scattered over the sixteen tray slots by rejection. Does not yield,
// so no input can act on a half-dealt table.
void DealPieces(State& s, Random& rng, uint64_t clock);

// The same over any generator with Reseed(clock) and Next() in [0, 1); tests
// use it to show that a generator whose reseeds make tiles alike is noticed.
template <class Rng>
void DealPiecesWith(State& s, Rng& rng, uint64_t clock) {
  // Int(r * n) for r in [0, 1); the clamp only guards against a generator
  // that breaks its range, so that nothing is ever used out of bounds.
  auto draw = [&rng](int n) {
    const int v = static_cast<int>(std::floor(rng.Next() * n));
    return static_cast<uint8_t>(v < 0 ? 0 : (v >= n ? n - 1 : v));
  };
  std::array<bool, 16> used{};
  for (uint8_t i = 0; i < 16; ++i) {
    PieceRec& tile = s.Pieces[i];
    tile.OnBoard = 1;  // not yet dealt
    s.Pieces[i].CellPiece = kEmpty;
    rng.Reseed(clock);
    tile.Mirror = draw(4);
    rng.Reseed(clock);
    // Every draw hits a free slot with probability at least 1/16.
    while (tile.OnBoard == 1) {
      const uint8_t f = draw(16);
      if (used[f]) continue;
      used[f] = true;
      tile.Slot = f;
      tile.OnBoard = 0;
      s.Pieces[f].SlotPiece = i;
    }
  }
}

// Hot spot 4 (left-right) toggles bit 0, hot spot 5 (top-bottom) bit 1; any
// other hot spot leaves the orientation alone.
uint8_t FlipMirror(uint8_t mirror, int hotspot);

// One second forward with the carries. At 9:59:59 the clock stands: returns
// false and changes nothing. Fields past their limit (only a damaged save
// holds them) are first clamped to it, each on its own (hours 9, minutes and
// seconds 59), so the clock never runs past 9:59:59 and nothing overflows.
bool AdvanceClock(SaveRecord& r);

// "0:07:05". Fields are clamped as in AdvanceClock, so the text is always
// exactly seven characters.
std::string ClockText(uint8_t hours, uint8_t minutes, uint8_t seconds);

// Sum of the completion weights over the sixteen cells, or -1 while a tile
// is in the tray or a cell is empty (the check ends the tick there).
int32_t CompletionTotal(const std::array<PieceRec, 16>& pieces);

// 16 (upright) or 272 (mirrored left-right) for any picture; 4112 (top-bottom)
// or 65552 (half turn) for picture 3 only.
bool IsFinishedTotal(int32_t total, uint8_t picture);

// Every piece in its own cell, upright; slots 0 to 2 marked empty for the
// thumbnails. SlotPiece of rows 3 to 15 is left as it is.
void SolvedLayout(std::array<PieceRec, 16>& pieces);

}  // namespace kel
