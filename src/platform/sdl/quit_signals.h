// The signals that end a session (SIGTERM at logout, SIGINT from a terminal,
// SIGHUP when the terminal goes) become one quit event in the SDL queue, so
// the game leaves through its ordinary exit step and ends with status 0.
#pragma once

#include <thread>

namespace kel::platform {

class QuitSignals {
 public:
  QuitSignals() = default;
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // After SDL's events are up. False when the pipe or handlers cannot be had.
  bool Start();
  // Before SDL goes: no more quit events.
  void Stop();

 private:
  void Watch();

  int pipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace kel::platform
