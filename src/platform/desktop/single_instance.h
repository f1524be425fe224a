// One copy of the game per user. The first copy holds a lock and listens on
// a socket beside it; a later copy asks it to raise its window and exits.
// The kernel drops the lock when a copy dies, so a crash never blocks the
// next start. The lock is a record lock, which belongs to the process that
// took it: a child it forks never holds it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kel::platform {

// Where the lock and the socket may live: only a folder no other user can
// touch. `xdgRuntimeDir` when it is a real folder (not a link) of ours with
// mode 0700; else <tmp>/kel-<uid>, made with mode 0700 and checked the same
// way. Empty, with the reason in `why`, when neither is safe.
std::filesystem::path SafeRuntimeFolder(const char* xdgRuntimeDir, const std::filesystem::path& tmp,
                                        std::string& why);

// Whether an activation token may be handed on: 1 to 256 printable
// characters, no spaces.
bool RaiseTokenIsSound(const std::string& token);

class SingleInstance {
 public:
  // dir: where the lock and the socket live; empty: SafeRuntimeFolder of
  // $XDG_RUNTIME_DIR and /tmp.
  explicit SingleInstance(std::filesystem::path dir = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True: go on (we are the only copy, or there is no safe folder and we
  // run unguarded, saying so on stderr). False: another copy runs and has
  // raised its window, or keeps its lock unanswering for a few seconds.
  bool Acquire();

  // Called on the listener thread for each raise request; keep it short and
  // thread-safe. A request that came before a handler was set is delivered
  // when one is set.
  void SetRaiseHandler(std::function<void()> handler);
  // Instead: a handler that calls `raised` once the main loop has done the
  // raise. Only then does the start that asked hear it and step back; when
  // this copy closes first, that start opens a window of its own. Set
  // before the window may be raised; calls before that are answered as
  // taken.
  void SetDeferredRaiseHandler(std::function<void(std::function<void()> raised)> handler);
  // The activation token the latest raise request carried (empty: none);
  // read from the raise handler.
  std::string TakeRaiseToken();
  // Where a start that finds a copy running gets the token it hands on
  // with its raise request (a compositor's, where only it may raise).
  void SetRaiseTokenSource(std::function<std::string()> source);

  // Lets another copy start: stops listening, then drops the lock. Once the
  // window is gone and the records are written, what is left of a closing
  // copy (a sound playing out, the audio thread ending) must not turn a new
  // start away. The destructor does it too.
  void Release();

 private:
  enum class Lock { Ours, Taken, Unguarded };
  Lock TryLock();
  void Listen();
  // Hands a request on; false when it goes unanswered (closing).
  bool Raised();
  std::string RaiseToken();

  std::filesystem::path dir_;
  int lockFd_ = -1;
  dev_t lockDev_ = 0;
  ino_t lockIno_ = 0;
  int listenFd_ = -1;
  std::thread listener_;
  std::mutex mutex_;
  std::function<void()> handler_;
  bool pendingRaise_ = false;
  std::function<std::string()> tokenSource_;
  std::mutex tokenMutex_;
  std::string token_;
  std::function<void(std::function<void()>)> deferred_;
  std::mutex answerMutex_;
  std::condition_variable answerCv_;
  bool answered_ = false;
  bool stopping_ = false;
};

}  // namespace kel::platform
