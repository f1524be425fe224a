// The save record's State text: the piece table as 288 digits, scrambled with
// a key from a random salt, the salt hidden in the middle.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/state.h"
#include "core/random.h"

namespace kel {

constexpr size_t kPieceTextLength = 288;  // 16 groups of 18 digits
constexpr size_t kHalfPieceText = 144;

// Row by row: PosX and PosY in 4 digits, the five bytes in 2 digits each,
// zero-padded. A value that does not fit its width (never produced in play)
// is clamped into it, so the text is always exactly 288 digits.
std::string BuildPieceText(const std::array<PieceRec, 16>& pieces);

// The stored text: scrambled characters 1-144, the salt, scrambled 145-288.
std::string EncodeState(const std::array<PieceRec, 16>& pieces, Random& rng, uint64_t clock);

enum class LoadResult { Ok, Damaged };

// Undoes EncodeState on s.SaveRec.State and reads the groups into s.Pieces row
// by row. A field that is not all digits stops the reading there (earlier
// fields keep their new values) and is Damaged. Also Damaged, so that nothing
// out of range is ever played or used as an index:
//  - a stored text shorter than 288 characters (nothing is changed);
//  - a field out of its range, or a table that is not one consistent layout
//    (every piece in exactly one place, named by that cell or slot only);
//  - SaveRec.Picture outside 1-3, or a clock outside 0:00:00-9:59:59.
// Whenever the text was long enough, State holds the unscrambled 288
// characters afterwards.
LoadResult DecodeState(State& s);

// True when the table is one layout the game can produce: fields in range and
// every piece in exactly one place.
bool IsConsistentTable(const std::array<PieceRec, 16>& pieces);

}  // namespace kel
