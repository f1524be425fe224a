// kel-script: runs the real game on the headless backend, one command a
// line. The project's own regression runner and bug-report format.
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/state.h"

namespace kel::script {

// One session. A caller hands it a line at a time (Line), so it can read
// what a line printed before it decides the next; or the driver takes them
// from `next` (Step). A box kept up ('messagebox 1') holds the game inside
// a line, and takes the lines that follow from `next` as its input. What
// commands print goes to `out`.
class Driver {
 public:
  Driver(std::ostream& out, const std::filesystem::path& dir,
         std::function<bool(std::string&)> next = nullptr);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs one line; an error message for a malformed one, or nothing.
  std::optional<std::string> Line(const std::string& line);
  // Takes the next line from `next` and runs it; false at the end or at the
  // first malformed line (then Error() names it and says why).
  bool Step();
  const std::optional<std::string>& Error() const;
  // The game's state once 'start' has run, else nothing.
  const State* GameState() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Exit status: 0, or 2 for a malformed line (the message names the line).
int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir);
// The same, handing the game's state to `after` after every line that ran,
// once the game has started: the checks of the tests and the fuzzers.
int Run(std::istream& in, std::ostream& out, std::ostream& err, const std::filesystem::path& dir,
        const std::function<void(const State&)>& after);

}  // namespace kel::script
