// kel-script: runs the real game on the headless backend, one command a
// line. The project's own regression runner and bug-report format.
#pragma once

#include <filesystem>
#include <istream>
#include <ostream>

namespace kel::script {

// Exit status: 0, or 2 for a malformed line (the message names the line).
int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir);

}  // namespace kel::script
