#include "platform/sdl/quit_signals.h"
#include "platform/sdl/event_wake.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace kel::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler, which may run on any thread; a pipe write is
// safe there where pushing an SDL event is not.
std::atomic<int> gWake{-1};

void OnSignal(int) {
  const int saved = errno;
  const int fd = gWake.load();
  if (fd >= 0) {
    const char b = 'q';
    ssize_t n = write(fd, &b, 1);
    (void)n;
  }
  errno = saved;
}

}  // namespace

bool QuitSignals::Start() {
  if (pipe_[0] >= 0) return true;
  if (pipe2(pipe_, O_CLOEXEC) != 0) return false;
  fcntl(pipe_[1], F_SETFL, O_NONBLOCK);  // a burst of signals never blocks a handler
  gWake.store(pipe_[1]);
  // The watcher takes no signal itself: they go to threads that can be
  // interrupted harmlessly, and it only turns the pipe's bytes into events.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  watcher_ = std::thread([this] { Watch(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kSignals) {
    // One ignored from the start stays ignored: a game run under nohup
    // outlives its terminal.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  return true;
}

void QuitSignals::Watch() {
  for (;;) {
    char b;
    ssize_t n = read(pipe_[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b != 'q') return;  // closed: the backend is going
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    WakeEventWait();
  }
}

QuitSignals::~QuitSignals() { Stop(); }

void QuitSignals::Stop() {
  if (pipe_[0] < 0) return;
  // The exit step has run or is running: a late signal changes nothing.
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  gWake.store(-1);
  const char stop = 's';
  ssize_t n = write(pipe_[1], &stop, 1);
  (void)n;
  if (watcher_.joinable()) watcher_.join();
  close(pipe_[0]);
  close(pipe_[1]);
  pipe_[0] = pipe_[1] = -1;
}

}  // namespace kel::platform
