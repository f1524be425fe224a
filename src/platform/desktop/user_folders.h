// The user's own folders, found as the desktop's base-directory rules say:
// the variable when it names an absolute folder, else the usual place under
// the home folder.
#pragma once

#include <filesystem>

namespace kel::platform {

// $XDG_DATA_HOME, else ~/.local/share; empty when no home is known.
std::filesystem::path UserDataHome();
// $XDG_CONFIG_HOME, else ~/.config; empty when no home is known.
std::filesystem::path UserConfigHome();

// Where the game keeps its settings: kel/ in the configuration folder; empty
// when there is none. Not made here: the first write makes it.
std::filesystem::path SettingsFolder();

}  // namespace kel::platform
