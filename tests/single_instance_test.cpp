#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/program.h"

using kel::platform::SingleInstance;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kel-si-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Counts raise requests; lets the test wait for one.
struct Raises {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  std::function<void()> Handler() {
    return [this] {
      std::lock_guard<std::mutex> lock(m);
      ++count;
      cv.notify_all();
    };
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return count >= n; });
  }
};

}  // namespace

TEST(SingleInstance, SecondCopyRaisesTheFirstAndStepsBack) {
  TempDir dir;
  SingleInstance first(dir.path);
  ASSERT_TRUE(first.Acquire());
  Raises raises;
  first.SetRaiseHandler(raises.Handler());
  for (int n = 1; n <= 2; ++n) {
    SingleInstance again(dir.path);
    EXPECT_FALSE(again.Acquire());
    EXPECT_TRUE(raises.WaitFor(n));
  }
}

TEST(SingleInstance, RequestBeforeTheHandlerIsKept) {
  TempDir dir;
  SingleInstance first(dir.path);
  ASSERT_TRUE(first.Acquire());
  SingleInstance again(dir.path);
  EXPECT_FALSE(again.Acquire());
  Raises raises;
  first.SetRaiseHandler(raises.Handler());
  EXPECT_TRUE(raises.WaitFor(1));
}

TEST(SingleInstance, NextStartAfterAnOrderlyEnd) {
  TempDir dir;
  { SingleInstance first(dir.path); ASSERT_TRUE(first.Acquire()); }
  EXPECT_FALSE(fs::exists(dir.path / "kel.sock"));
  SingleInstance next(dir.path);
  EXPECT_TRUE(next.Acquire());
}

TEST(SingleInstance, CrashedCopyDoesNotBlock) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance held(dir.path);
    char ok = held.Acquire() ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();  // killed outright below: no destructor runs
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  {
    SingleInstance blocked(dir.path);
    EXPECT_FALSE(blocked.Acquire());
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(fs::exists(dir.path / "kel.sock"));  // left behind by the crash
  SingleInstance next(dir.path);
  EXPECT_TRUE(next.Acquire());
  Raises raises;
  next.SetRaiseHandler(raises.Handler());
  SingleInstance again(dir.path);
  EXPECT_FALSE(again.Acquire());
  EXPECT_TRUE(raises.WaitFor(1));
}

TEST(SingleInstance, UnusableFolder) {
  TempDir dir;
  // Deep enough that the socket's path does not fit in an address.
  fs::path deep = dir.path / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  struct Case {
    const char* what;
    fs::path folder;
    bool secondRuns;
  };
  const Case cases[] = {
      {"missing: run unguarded", dir.path / "gone", true},
      {"not a folder: run unguarded", "/dev/null/kel", true},
      {"no room for the socket: the lock still guards", deep, false},
  };
  for (const auto& c : cases) {
    SingleInstance first(c.folder), second(c.folder);
    EXPECT_TRUE(first.Acquire()) << c.what;
    EXPECT_EQ(second.Acquire(), c.secondRuns) << c.what;
  }
}

TEST(ProgramFolder, IsTheExecutablesFolder) {
  EXPECT_TRUE(fs::equivalent(kel::platform::ProgramFolder(), fs::path(KEL_BIN).parent_path()));
}
