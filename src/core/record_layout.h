// The byte layouts of the two records, "save.dat" and "score.dat": a record
// to its bytes and back, with no file in sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state.h"

namespace kel {

// Records are packed field by field, integers little-endian, every text as a
// 16-bit byte count followed by its bytes. A text longer than 65535 bytes has
// no count to describe it and is stored cut to its first 65535 bytes.
constexpr size_t kMaxStoredText = 65535;

// The largest record of each kind: nothing after it is ever read, so a huge
// file costs no more than a full one.
constexpr size_t kMaxSaveBytes = 8 + kMaxStoredText;
constexpr size_t kMaxScoreBytes = 1 + 15 * (2 + kMaxStoredText);

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& r);
std::vector<uint8_t> EncodeScoreRecord(const ScoreRecord& r);

// Missing bytes read as zero or empty. A field cut short by the end of the
// data (half an integer, a text shorter than its count) reads as 0 or empty,
// and so does every field after it.
SaveRecord DecodeSaveRecord(const uint8_t* data, size_t n);
ScoreRecord DecodeScoreRecord(const uint8_t* data, size_t n);

}  // namespace kel
