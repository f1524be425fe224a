// kel-script: runs the real game on the headless backend, one command a
// line. The project's own regression runner and bug-report format.
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>

#include "core/state.h"

namespace kel::script {

// Exit status: 0, or 2 for a malformed line (the message names the line).
int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir);
// The same, handing the game's state to `after` after every line that ran,
// once the game has started: the checks of the tests and the fuzzers.
int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        const std::function<void(const State&)>& after);

}  // namespace kel::script
