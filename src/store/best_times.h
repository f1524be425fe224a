// The score record's rules: the unlock flags for picture 3 and the merge of a
// clear time into a picture's five best times.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/state.h"

namespace kel {

// A clear of picture 1 or 2 in at most 0:05:59 sets its bit (1 or 2) of a
// Cleared value 0 to 3. Picture 3, slower clears and other Cleared values
// leave it as it is.
uint8_t UnlockCleared(uint8_t cleared, uint8_t picture, uint8_t hours, uint8_t minutes);

// Merges the time text T into rows (picture-1)*5 to +4 of rec.BestTimes
// (texts compared by character code; an equal old entry is replaced, not
// repeated) and returns the new list. A picture outside 1-3 has no rows:
// rec is left untouched and the list comes back empty, so the clear screen
// shows five bare ranks.
std::array<std::string, 5> MergeBestTimes(ScoreRecord& rec, uint8_t picture, const std::string& T);

}  // namespace kel
