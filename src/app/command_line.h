// The command line, read as GNU programs read theirs: --help and --version
// (or any unambiguous abbreviation, or -h and -V, bundled or not) answer and
// exit before any window or lock; --scale N (or --scale=N) sizes the window
// for this run; `--` ends the options; the game takes no operands. A
// refusal names the fault and points to --help.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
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
// `out` and `err` are streams: a std::ostream, or a FileOut.
template <class Out>
int AnswerCommandLine(const CommandLine& c, Out& out, Out& err) {
  if (c.action == CommandLine::Play) return -1;
  if (c.action == CommandLine::Refused) {
    err << c.error << "\nTry 'kel --help' for more information.\n";
    return 2;
  }
  errno = 0;
  out << (c.action == CommandLine::Help ? HelpText() : VersionText());
  out.flush();
  if (out) return 0;
  // Nothing is worse than an answer lost without a word.
  const int why = errno;
  err << "kel: write error" << (why ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
  return 1;
}

// A C stream written as AnswerCommandLine writes: the game's own stdout and
// stderr without the C++ streams, whose locales are half a megabyte of code.
class FileOut {
 public:
  explicit FileOut(std::FILE* f) : f_(f) {}
  FileOut& operator<<(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f_);
    return *this;
  }
  FileOut& operator<<(const char* s) { return *this << std::string(s); }
  void flush() { std::fflush(f_); }
  explicit operator bool() const { return !std::ferror(f_); }

 private:
  std::FILE* f_;
};

}  // namespace kel::app
