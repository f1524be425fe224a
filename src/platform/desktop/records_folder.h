// Where the game keeps save.dat and score.dat.
#pragma once

#include <filesystem>

namespace kel::platform {

// The program's folder whenever a file can be made there (a build folder,
// a portable copy). Otherwise, as when installed system-wide, the user's
// $XDG_DATA_HOME/kel (~/.local/share/kel when unset), made if missing.
// Asked once at start-up; the answer holds for the whole run. When the data
// folder is chosen and has no record yet, a record beside the program is
// copied into it first.
std::filesystem::path RecordsFolder(const std::filesystem::path& programFolder);

// True when a file can really be created in the folder. Permission bits
// alone would lie to root and say nothing of a read-only mount. Leaves
// nothing behind, even when killed while it looks.
bool CanCreateFilesIn(const std::filesystem::path& folder);

}  // namespace kel::platform
