// The two record files, "save.dat" and "score.dat": their byte layouts and the
// routines that move a whole record between memory and its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"

namespace kel {

// Records are packed field by field, integers little-endian, every text as a
// 16-bit byte count followed by its bytes. A text longer than 65535 bytes has
// no count to describe it and is stored cut to its first 65535 bytes.
constexpr size_t kMaxStoredText = 65535;

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& r);
std::vector<uint8_t> EncodeScoreRecord(const ScoreRecord& r);

// Missing bytes read as zero or empty. A field cut short by the end of the
// data (half an integer, a text shorter than its count) reads as 0 or empty,
// and so does every field after it.
SaveRecord DecodeSaveRecord(const uint8_t* data, size_t n);
ScoreRecord DecodeScoreRecord(const uint8_t* data, size_t n);

// The entry of `folder` whose name equals `name` ignoring ASCII case; an
// exact match wins over others. Without a match: folder / name as given.
std::filesystem::path RecordPath(const std::filesystem::path& folder, const std::string& name);

// which 0: s.SaveRec, anything else: s.ScoreRec. A missing file is created
// empty. Whatever goes wrong, nothing is reported and the record reads as if
// the file were empty.
void ReadRecord(const std::filesystem::path& folder, const std::string& name, int which, State& s);

// Replaces the file with exactly the record's bytes, through a temporary file
// in the same folder that is synced and renamed over the old one, so a crash
// or a full disk leaves either the old record or the new one, whole. Failures
// are silent and leave the old file as it was; nothing throws.
void WriteRecord(const std::filesystem::path& folder, const std::string& name, int which,
                 const State& s);

// Test seam: when set, WriteRecord calls it after the temporary file has been
// written and synced, right before the rename.
using RecordWriteHook = void (*)();
void SetBeforeRenameHook(RecordWriteHook hook);

}  // namespace kel
