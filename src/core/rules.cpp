/*
 * Does the puzzle's arithmetic on data the caller hands in, without touching files or the screen.
 * Completion takes two steps: one function weighs the table into a total, another decides whether
 * that total finishes the given picture. The clock's step and its text clamp their fields alike,
 * so both agree on a damaged record.
 */
#include "core/rules.h"

#include <algorithm>

namespace kel {

void DealPieces(State& s, Random& rng, uint64_t clock) { DealPiecesWith(s, rng, clock); }

// The two bits are independent and each flip undoes itself: 0 flipped both ways becomes 3, in
// either order.
uint8_t FlipMirror(uint8_t mirror, int hotspot) {
  if (hotspot == 4) return static_cast<uint8_t>(mirror ^ 1);
  if (hotspot == 5) return static_cast<uint8_t>(mirror ^ 2);
  return mirror;
}

bool AdvanceClock(SaveRecord& r) {
  const uint8_t h = std::min<uint8_t>(r.Hours, 9);
  uint8_t m = std::min<uint8_t>(r.Minutes, 59);
  uint8_t s = std::min<uint8_t>(r.Seconds, 59);
  const bool stands = h == 9 && m == 59 && s == 59;
  r.Hours = h;
  r.Minutes = m;
  r.Seconds = s;
  // The clamped fields are already stored by now: 12:70:80 becomes 9:59:59 and stands.
  if (stands) return false;
  if (s == 59) {
    r.Seconds = 0;
    if (m == 59) {
      r.Minutes = 0;
      // h is at most 8 here, because 9:59:59 has returned above; 1:59:59 becomes 2:00:00.
      r.Hours = static_cast<uint8_t>(h + 1);
    } else {
      r.Minutes = static_cast<uint8_t>(m + 1);
    }
  } else {
    r.Seconds = static_cast<uint8_t>(s + 1);
  }
  return true;
}

std::string ClockText(uint8_t hours, uint8_t minutes, uint8_t seconds) {
  const int h = std::min<int>(hours, 9);
  const int m = std::min<int>(minutes, 59);
  const int s = std::min<int>(seconds, 59);
  std::string t = "0:00:00";
  t[0] = static_cast<char>('0' + h);
  t[2] = static_cast<char>('0' + m / 10);
  t[3] = static_cast<char>('0' + m % 10);
  t[5] = static_cast<char>('0' + s / 10);
  t[6] = static_cast<char>('0' + s % 10);
  return t;
}

int32_t CompletionTotal(const std::array<PieceRec, 16>& pieces) {
  int32_t total = 0;
  for (int i = 0; i < 16; ++i) {
    const PieceRec& row = pieces[static_cast<size_t>(i)];
    if (row.OnBoard == 0 || row.CellPiece == kEmpty) return -1;
    const int r = i / 4;
    const int k = i % 4;
    const int t = row.CellPiece;
    // The orientation weighed is that of tile number i, not of the tile in
    // cell i: only when all sixteen cells pass the same test do the totals
    // below arise, and then the two readings agree.
    const int m = row.Mirror;
    // For cell 1 (r 0, k 1) the four tests want tile 1, 14, 2 or 13. Sixteen cells passing the
    // same test total 16 * 1 = 16, 16 * 4097 = 65552, 16 * 17 = 272 or 16 * 257 = 4112.
    if (t == i && m == 0) {
      total += 1;
    } else if (t == 15 - i && m == 3) {
      total += 4097;
    } else if (t == 4 * r + 3 - k && m == 1) {
      total += 17;
    } else if (t == 4 * (3 - r) + k && m == 2) {
      total += 257;
    }
  }
  return total;
}

bool IsFinishedTotal(int32_t total, uint8_t picture) {
  if (total == 16 || total == 272) return true;
  return picture == 3 && (total == 4112 || total == 65552);
}

void SolvedLayout(std::array<PieceRec, 16>& pieces) {
  for (int i = 0; i < 3; ++i) pieces[static_cast<size_t>(i)].SlotPiece = kEmpty;
  for (int i = 0; i < 16; ++i) {
    PieceRec& row = pieces[static_cast<size_t>(i)];
    row.OnBoard = 1;
    row.Slot = static_cast<uint8_t>(i);
    row.PosX = static_cast<int16_t>(64 * (i % 4));
    row.PosY = static_cast<int16_t>(64 * (i / 4));
    row.CellPiece = static_cast<uint8_t>(i);
    row.Mirror = 0;
  }
}

}  // namespace kel
