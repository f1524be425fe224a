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

// One rule for every spelling: among the entries of `folder` whose names
// equal `name` ignoring ASCII case, the first in byte order, whichever
// spelling was asked for. Without a match: folder / name as given. A read
// and the write after it therefore always meet the same file.
std::filesystem::path RecordPath(const std::filesystem::path& folder, const std::string& name);

// What became of one read or write of a record file.
struct RecordIo {
  bool ok = true;      // read (a missing file reads as empty), or written whole
  std::string reason;  // when not: why, in English, naming the file
};

// which 0: s.SaveRec, anything else: s.ScoreRec. A missing file is created
// empty, never through a link that points nowhere. A file that is there but
// cannot be read (permissions, a folder, an I/O error) is left as it is,
// the record reads as if the file were empty, and the result says why: the
// caller must then not overwrite it.
RecordIo ReadRecord(const std::filesystem::path& folder, const std::string& name, int which, State& s);

// Replaces the file with exactly the record's bytes, through a temporary file
// in the same folder that is synced and renamed over the old one, so a crash
// or a full disk leaves either the old record or the new one, whole. A record
// that is a link to a file is replaced at its target, so the link stays a
// link; a link to nothing is not followed. The new file gets the ordinary
// mode (0644 less the umask). On failure the old file is as it was and the
// result says why; nothing throws.
RecordIo WriteRecord(const std::filesystem::path& folder, const std::string& name, int which, const State& s);

// Copies the record `name` found in `from` into `into`, byte for byte and
// crash-safely, when `into` holds no such record yet (or only the empty file
// an earlier start made). Never writes `from`. True when a copy was made.
bool AdoptRecord(const std::filesystem::path& from, const std::filesystem::path& into,
                 const std::string& name);

// Test seam: when set, WriteRecord calls it after the temporary file has been
// written and synced, right before the rename.
using RecordWriteHook = void (*)();
void SetBeforeRenameHook(RecordWriteHook hook);

}  // namespace kel
