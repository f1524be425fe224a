// The single-instance guard under repeated crashes: a copy killed outright
// never keeps the next one from starting, and a second start while a copy
// runs reaches it and steps back at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/desktop/single_instance.h"

namespace {

namespace fs = std::filesystem;
using kel::platform::SingleInstance;

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "kel-restart-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A copy in a child process: it reports '1' once it holds the guard ('0' if
// it was refused), then 'r' for every raise request it gets.
struct Copy {
  pid_t pid = -1;
  int from = -1;

  explicit Copy(const fs::path& dir) {
    int p[2];
    if (::pipe(p) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(p[0]);
      const int to = p[1];
      SingleInstance guard(dir);
      const char ok = guard.Acquire() ? '1' : '0';
      if (::write(to, &ok, 1) != 1) ::_exit(1);
      guard.SetRaiseHandler([to] {
        const char r = 'r';
        if (::write(to, &r, 1) != 1) ::_exit(1);
      });
      for (;;) ::pause();  // until killed: no destructor, no clean-up
    }
    ::close(p[1]);
    from = p[0];
  }
  ~Copy() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (from >= 0) ::close(from);
  }
  // The next byte from the copy, or 0 after `ms` without one.
  char Next(int ms) const {
    pollfd p{from, POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, ms) == 1 && ::read(from, &c, 1) == 1) return c;
    return 0;
  }
  void Kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

TEST(SingleInstanceRestarts, HundredStartsEachAfterAKilledCopy) {
  Folder dir;
  ASSERT_FALSE(dir.path.empty());
  for (int start = 0; start < 100; ++start) {
    Copy copy(dir.path);
    ASSERT_GT(copy.pid, 0);
    // The 5 s are a hang guard, not a measure: a start takes milliseconds.
    ASSERT_EQ(copy.Next(5000), '1') << "start " << start << " after a killed copy did not come up";
    copy.Kill();
  }
  EXPECT_TRUE(fs::exists(dir.path / "kel.sock")) << "the last copy's socket stays behind";
}

TEST(SingleInstanceRestarts, SecondStartRaisesTheRunningCopyAndStepsBack) {
  Folder dir;
  ASSERT_FALSE(dir.path.empty());
  {
    Copy crashed(dir.path);
    ASSERT_EQ(crashed.Next(5000), '1');
    crashed.Kill();
  }
  Copy running(dir.path);
  ASSERT_EQ(running.Next(5000), '1');
  for (int second = 0; second < 3; ++second) {
    const auto t0 = std::chrono::steady_clock::now();
    SingleInstance again(dir.path);
    EXPECT_FALSE(again.Acquire()) << "a second copy went on";
    const auto took = std::chrono::steady_clock::now() - t0;
    // Functional: it must not wait for the running copy; the bound is generous.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(running.Next(5000), 'r') << "the raise request did not arrive";
  }
  EXPECT_EQ(running.Next(0), 0) << "one request, one raise";
}

}  // namespace
