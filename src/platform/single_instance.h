// One copy of the game per user. The first copy holds a lock and listens on
// a socket beside it; a later copy asks it to raise its window and exits.
// The kernel drops the lock when a copy dies, so a crash never blocks the
// next start.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace kel::platform {

class SingleInstance {
 public:
  // dir: where the lock and the socket live; empty: $XDG_RUNTIME_DIR, else
  // /tmp/kel-<uid>.
  explicit SingleInstance(std::filesystem::path dir = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True: go on (we are the only copy, or the folder is unusable and we run
  // unguarded). False: another copy runs and has been asked to raise.
  bool Acquire();

  // Called on the listener thread for each raise request; keep it short and
  // thread-safe. A request that came before a handler was set is delivered
  // when one is set.
  void SetRaiseHandler(std::function<void()> handler);

 private:
  void Listen();
  void Raised();

  std::filesystem::path dir_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::thread listener_;
  std::mutex mutex_;
  std::function<void()> handler_;
  bool pendingRaise_ = false;
};

}  // namespace kel::platform
