/*
 * Works on the score record in two independent steps: one turns a fast clear into an unlock bit,
 * the other puts a clear time into a picture's sorted block of five rows.
 */
#include "store/best_times.h"

namespace kel {

uint8_t UnlockCleared(uint8_t cleared, uint8_t picture, uint8_t hours, uint8_t minutes) {
  if (hours != 0 || minutes >= 6 || cleared > 3) return cleared;
  if (picture == 1) return static_cast<uint8_t>(cleared | 1);
  if (picture == 2) return static_cast<uint8_t>(cleared | 2);
  return cleared;
}

std::array<std::string, 5> MergeBestTimes(ScoreRecord& rec, uint8_t picture, const std::string& T) {
  std::array<std::string, 5> n{};
  if (picture < 1 || picture > 3) return n;
  const size_t b = (picture - 1u) * 5u;
  // Positions past the fifth count as empty.
  auto old = [&](size_t k) { return k < 5 ? rec.BestTimes[b + k] : std::string(); };

  size_t i = 0, k = 0;
  bool placed = false;
  // i counts the rows filled, k the old entries used up. With old times 1, 3, 5 and T = 3, the old
  // 3 is skipped, T goes in before 5, and k still points at 5 for the next turn.
  while (i <= 4) {
    const std::string o = old(k);
    if (!placed && o.empty()) {
      n[i] = T;
      break;
    }
    if (placed) {
      n[i++] = o;
      ++k;
    } else if (o > T) {
      n[i++] = T;
      placed = true;
    } else if (o < T) {
      n[i++] = o;
      ++k;
    } else {
      ++k;  // the same time again: T takes its place
    }
  }
  for (size_t j = 0; j < 5; ++j) rec.BestTimes[b + j] = n[j];
  return n;
}

}  // namespace kel
