#include "platform/desktop/single_instance.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/program.h"
#include "script_helpers.h"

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
  {
    SingleInstance first(dir.path);
    ASSERT_TRUE(first.Acquire());
  }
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

// The lock belongs to the process that took it: a child it forked (and that
// outlives it, as a stray helper might) does not keep the next start out.
TEST(SingleInstance, AForkedChildDoesNotHoldTheLock) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    SingleInstance held(dir.path);
    if (!held.Acquire()) _exit(1);
    pid_t stray = fork();
    if (stray == 0) {
      for (;;) pause();  // lives on after its parent
    }
    if (write(ready[1], &stray, sizeof stray) != sizeof stray) _exit(1);
    for (;;) pause();
  }
  pid_t stray = 0;
  ASSERT_EQ(read(ready[0], &stray, sizeof stray), static_cast<ssize_t>(sizeof stray));
  {
    SingleInstance blocked(dir.path);
    EXPECT_FALSE(blocked.Acquire());
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  SingleInstance next(dir.path);
  EXPECT_TRUE(next.Acquire());
  kill(stray, SIGKILL);
  close(ready[0]);
  close(ready[1]);
}

// Where the guard lives, as an ordinary user (uid 65534) among folders that
// root prepares: only a folder nobody else can touch is used.
TEST(SingleInstance, OnlyAPrivateFolderIsUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can set up folders of other users";
  constexpr uid_t kUser = 65534;
  TempDir base;
  fs::permissions(base.path, fs::perms(0755));
  struct Case {
    const char* what;
    const char* xdg;       // under base, or null for unset
    const char* fallback;  // how <tmp>/kel-65534 stands beforehand: "", "root", "mode", "link"
    const char* want;      // the folder used, under base; "" for none (unguarded)
  };
  const Case cases[] = {
      {"a private runtime folder is used", "mine", "", "mine"},
      {"unset: a private folder in tmp is made", nullptr, "", "tmp/kel-65534"},
      {"shared and world-writable: refused", "shared", "", "tmp/kel-65534"},
      {"another user's: refused", "others", "", "tmp/kel-65534"},
      {"ours with mode 0755: refused", "open", "", "tmp/kel-65534"},
      {"a link to a private folder: refused", "link", "", "tmp/kel-65534"},
      {"tmp/kel-<uid> made by another user first: unguarded", nullptr, "root", ""},
      {"tmp/kel-<uid> a link made by another user: unguarded", nullptr, "link", ""},
      {"tmp/kel-<uid> ours but open to others: unguarded", "shared", "mode", ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path b = base.path / ("case" + std::to_string(index++));
    fs::create_directories(b / "tmp");
    fs::permissions(b / "tmp", fs::perms(01777));
    auto dirOf = [&](const char* name, uid_t owner, int mode) {
      fs::create_directory(b / name);
      ASSERT_EQ(chown((b / name).c_str(), owner, owner), 0);
      fs::permissions(b / name, fs::perms(mode));
    };
    dirOf("mine", kUser, 0700);
    dirOf("shared", 0, 01777);
    dirOf("others", 0, 0700);
    dirOf("open", kUser, 0755);
    fs::create_directory_symlink(b / "mine", b / "link");
    const fs::path fallback = b / "tmp" / "kel-65534";
    if (std::string(c.fallback) == "root") fs::create_directory(fallback);
    if (std::string(c.fallback) == "link") fs::create_directory_symlink(b / "mine", fallback);
    if (std::string(c.fallback) == "mode") {
      fs::create_directory(fallback);
      ASSERT_EQ(chown(fallback.c_str(), kUser, kUser), 0);
      fs::permissions(fallback, fs::perms(0755));
    }

    const kel::test::ChildRun run = kel::test::InChild([&] {
      if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) _exit(77);
      std::string why;
      const std::string xdg = c.xdg ? (b / c.xdg).string() : "";
      const fs::path got = kel::platform::SafeRuntimeFolder(c.xdg ? xdg.c_str() : nullptr, b / "tmp", why);
      return got.string() + "|" + why;
    });
    if (run.status == 77) GTEST_SKIP() << "cannot give up root for uid 65534";
    ASSERT_EQ(run.status, 0);
    const std::string& said = run.out;
    const std::string got = said.substr(0, said.find('|')), why = said.substr(said.find('|') + 1);
    EXPECT_EQ(got, *c.want ? (b / c.want).string() : "");
    // Unguarded only with a reason to print.
    EXPECT_EQ(why.empty(), *c.want != 0) << why;
    if (std::string(c.want) == "tmp/kel-65534") {
      struct stat st {};
      ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kUser);
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
  }
}

TEST(ProgramFolder, IsTheExecutablesFolder) {
  EXPECT_TRUE(fs::equivalent(kel::platform::ProgramFolder(), fs::path(KEL_BIN).parent_path()));
}

// The activation token a start hands on with its raise: whole when it is
// one, dropped (the raise still made) when it is not.
TEST(SingleInstance, TheRaiseCarriesASoundTokenOnly) {
  struct Case {
    std::string sent, received;
  };
  const Case cases[] = {
      {"", ""},
      {"a70560c7-cbb4-4b99_TIME0", "a70560c7-cbb4-4b99_TIME0"},
      {std::string(256, 't'), std::string(256, 't')},
      {std::string(257, 't'), ""},
      {"two words", ""},
      {"new\nline", ""},
      {"\x01", ""},
  };
  TempDir dir;
  SingleInstance first(dir.path);
  ASSERT_TRUE(first.Acquire());
  Raises raises;
  std::mutex m;
  std::vector<std::string> tokens;
  first.SetRaiseHandler([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      tokens.push_back(first.TakeRaiseToken());
    }
    raises.Handler()();
  });
  int n = 0;
  for (const Case& c : cases) {
    SingleInstance again(dir.path);
    again.SetRaiseTokenSource([&] { return c.sent; });
    EXPECT_FALSE(again.Acquire());
    ASSERT_TRUE(raises.WaitFor(++n)) << c.sent;
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(tokens.back(), c.received) << c.sent;
  }
}

// A copy that let go (its window gone, its records written) while it still
// ends lets the next start in, and does not take the next copy's socket
// with it when it is gone: a third start reaches the second.
TEST(SingleInstance, ReleasedEarlyTheNextCopyRunsAndKeepsItsSocket) {
  TempDir dir;
  auto first = std::make_unique<SingleInstance>(dir.path);
  ASSERT_TRUE(first->Acquire());
  first->Release();
  SingleInstance second(dir.path);
  ASSERT_TRUE(second.Acquire());
  Raises raises;
  second.SetRaiseHandler(raises.Handler());
  first.reset();
  EXPECT_TRUE(fs::exists(dir.path / "kel.sock"));
  SingleInstance third(dir.path);
  EXPECT_FALSE(third.Acquire());
  EXPECT_TRUE(raises.WaitFor(1));
}

// A raise is answered only once the running copy's main loop has done it.
// When that copy closes first (a quit already on its way), the start that
// asked waits for its lock and runs; when it raises, the start steps back.
TEST(SingleInstance, AStartMeetingAClosingCopyRunsOnceItIsGone) {
  for (const bool closes : {true, false}) {
    TempDir dir;
    SingleInstance first(dir.path);
    ASSERT_TRUE(first.Acquire());
    std::thread mainLoop;
    first.SetDeferredRaiseHandler([&](std::function<void()> raised) {
      mainLoop = std::thread([&first, closes, raised] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (closes) {
          first.SetDeferredRaiseHandler(nullptr);
          first.Release();
        } else {
          raised();
        }
      });
    });
    SingleInstance second(dir.path);
    EXPECT_EQ(second.Acquire(), closes) << (closes ? "closing" : "raising");
    if (mainLoop.joinable()) mainLoop.join();
  }
}

// A copy on its way out drops its socket a moment before its lock: a start
// that comes in between finds no one to ask, and runs once the lock goes.
TEST(SingleInstance, AStartFindingTheSocketGoneRunsOnceTheLockGoes) {
  TempDir dir;
  SingleInstance first(dir.path);
  ASSERT_TRUE(first.Acquire());
  fs::remove(dir.path / "kel.sock");
  std::thread closing([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    first.Release();
  });
  SingleInstance second(dir.path);
  EXPECT_TRUE(second.Acquire());
  closing.join();
}
