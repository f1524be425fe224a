// The command line: --help and --version answer and exit before any window
// or lock; anything else unknown is refused with the usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kel::app {

struct CommandLine {
  enum Action { Play, Help, Version, Refused } action = Play;
  std::string refused;  // the argument that was not understood
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string HelpText();
std::string VersionText();

// Answers what needs no game: the exit status, or -1 when the game should run.
int AnswerCommandLine(const CommandLine& c, std::ostream& out, std::ostream& err);

}  // namespace kel::app
