// Where the program lives: the game keeps its records beside the executable.
#pragma once

#include <filesystem>

namespace kel::platform {

// The folder of the running executable; the current folder if it cannot
// be found.
std::filesystem::path ProgramFolder();

}  // namespace kel::platform
