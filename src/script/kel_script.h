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

// One session: a line at a time, so a caller can read what a line printed
// before it decides the next. What commands print goes to `out`.
class Driver {
 public:
  Driver(std::ostream& out, const std::filesystem::path& dir);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Runs one line; an error message for a malformed one, or nothing.
  std::optional<std::string> Line(const std::string& line);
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
