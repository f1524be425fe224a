// The two record files, "save.dat" and "score.dat": where they are and the
// routines that move a whole record between memory and its file.
#pragma once

#include <filesystem>
#include <string>

#include "core/record_layout.h"
#include "core/safe_file.h"
#include "core/state.h"

namespace kel {

// One rule for every spelling: among the entries of `folder` whose names
// equal `name` ignoring ASCII case, the first in byte order, whichever
// spelling was asked for. Without a match: folder / name as given. A read
// and the write after it therefore always meet the same file.
std::filesystem::path RecordPath(const std::filesystem::path& folder, const std::string& name);

// What became of one read or write of a record file.
using RecordIo = FileIo;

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

}  // namespace kel
