// The command line, read as GNU programs read theirs: --help and --version
// (or any unambiguous abbreviation, or -h and -V, bundled or not) answer and
// exit before any window or lock; --scale N (or --scale=N) sizes the window
// for this run; `--` ends the options; the game takes no operands. A
// refusal names the fault and points to --help.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kel::app {

struct CommandLine {
  enum Action { Play, Help, Version, Refused } action = Play;
  std::string error;  // Refused: what was wrong, as the first line says it
  // --scale: every window pixel an N x N block for this run, 0 the
  // screen's own size; -1 when not given (the remembered size).
  int scale = -1;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string HelpText();
std::string VersionText();

// Answers what needs no game: the exit status, or -1 when the game should
// run. Status 1 when the answer could not be written (stdout full or shut).
// Plain stdio: the C++ streams' locales are half a megabyte of code.
int AnswerCommandLine(const CommandLine& c, std::FILE* out, std::FILE* err);

}  // namespace kel::app
