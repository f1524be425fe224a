// The record files under faults: a writer killed at any moment, a full
// filesystem, a folder the player may not write to. Whatever happens, each
// file holds one whole record, the old one stays byte for byte when a write
// cannot be made, and the game goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "platform/headless/headless_backend.h"
#include "platform/forms/ui.h"
#include "store/save_codec.h"
#include "saved_games.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

fs::path MakeTempDir(const char* stem) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return {};
  return tmpl;
}

Bytes Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Record k of a writer's sequence: every one differs from the others, and
// their lengths differ too, so a torn or mixed file cannot pass for one.
State Numbered(int which, int k) {
  State s;
  if (which == 0) {
    s.SaveRec.Version = 91;
    s.SaveRec.Seconds = static_cast<uint8_t>(k % 60);
    s.SaveRec.Picture = static_cast<uint8_t>(1 + k % 3);
    s.SaveRec.State = std::string(288 + 8 + k % 4, static_cast<char>('A' + k % 26)) + std::to_string(k);
  } else {
    s.ScoreRec.Cleared = static_cast<uint8_t>(k % 4);
    for (int j = 0; j < 15; ++j)
      s.ScoreRec.BestTimes[j] = j <= k % 15 ? "0:0" + std::to_string(j % 10) + ":" +
                                                  std::to_string(10 + k % 50) + "#" + std::to_string(k)
                                            : "";
  }
  return s;
}

Bytes Encoded(int which, int k) {
  const State s = Numbered(which, k);
  return which == 0 ? EncodeSaveRecord(s.SaveRec) : EncodeScoreRecord(s.ScoreRec);
}

// The number of the sequence's record these bytes are, or -1.
int NumberOf(int which, const Bytes& bytes) {
  std::string text;
  if (which == 0) {
    text = DecodeSaveRecord(bytes.data(), bytes.size()).State;
  } else {
    text = DecodeScoreRecord(bytes.data(), bytes.size()).BestTimes[0];
  }
  const size_t at = text.find_last_not_of("0123456789");
  if (at == std::string::npos || at + 1 >= text.size() || text.size() - at > 8) return -1;
  const int k = std::stoi(text.substr(at + 1));
  return Encoded(which, k) == bytes ? k : -1;
}

struct KillCase {
  const char* file;
  int which;
};

// A child writes records n, n + 1, n + 2 ... in a loop and is killed
// outright after a random while; 300 times per file. Afterwards the file is
// always exactly one record of the sequence, never older than the child's
// first. The delays come from a fixed seed, and the property holds at every
// moment, so no outcome depends on how fast the machine is.
TEST(CrashSafety, WriterKilledAtRandomMomentsLeavesAWholeRecord) {
  const KillCase cases[] = {{"save.dat", 0}, {"score.dat", 1}};
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path dir = MakeTempDir("kel-kill");
    ASSERT_FALSE(dir.empty());
    WriteRecord(dir, c.file, c.which, Numbered(c.which, 0));
    std::mt19937 rng(20261220u + static_cast<unsigned>(c.which));
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int last = 0;  // the record the file held before this round
    int killedMidWrite = 0;
    for (int round = 0; round < 300; ++round) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const int first = last + 1;
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(ready[0]);
        // One whole write before the clock starts, so every round moves on.
        WriteRecord(dir, c.file, c.which, Numbered(c.which, first));
        char go = 1;
        if (::write(ready[1], &go, 1) != 1) ::_exit(1);
        for (int k = first + 1;; ++k) WriteRecord(dir, c.file, c.which, Numbered(c.which, k));
      }
      ::close(ready[1]);
      char go = 0;
      ASSERT_EQ(::read(ready[0], &go, 1), 1);
      ::close(ready[0]);
      const timespec pause{0, 1000L * delayUs(rng)};
      ::nanosleep(&pause, nullptr);
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));

      const Bytes now = Slurp(dir / c.file);
      const int found = NumberOf(c.which, now);
      ASSERT_GE(found, first) << "round " << round << ": " << now.size()
                              << " bytes that are no whole record of the sequence";
      if (Entries(dir).size() > 1) ++killedMidWrite;  // its temporary file was left
      State read;
      ReadRecord(dir, c.file, c.which, read);
      EXPECT_EQ(c.which == 0 ? EncodeSaveRecord(read.SaveRec) : EncodeScoreRecord(read.ScoreRec), now);
      last = found;
    }
    std::printf("  %s: %d records written in 300 rounds, %d kills left a temporary file\n", c.file, last,
                killedMidWrite);
    // The next write tidies what the killed writers left.
    WriteRecord(dir, c.file, c.which, Numbered(c.which, last + 1));
    EXPECT_EQ(Entries(dir), std::set<std::string>{c.file});
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

// The game driven by clicks at window pixels on the headless backend.
struct Player {
  platform::HeadlessBackend backend;
  platform::Ui ui{backend};
  app::Game game;

  explicit Player(const fs::path& dir) : game(ui, dir) { game.Main(); }

  void Click(int x, int y) {
    platform::InputEvent e;
    e.x = x;
    e.y = y;
    e.button = e.buttons = platform::kLeft;
    e.kind = platform::InputEvent::MouseDown;
    ui.Dispatch(e);
    e.kind = platform::InputEvent::MouseUp;
    e.buttons = 0;
    ui.Dispatch(e);
    ui.PresentIfDirty();
  }
  void Wait(uint64_t ms) {
    const uint64_t end = backend.NowMs() + ms;
    while (!ui.Closed() && ui.NextDue() <= end) {
      backend.SetNow(std::max(ui.NextDue(), backend.NowMs()));
      ui.FireDueTimers();
      ui.PresentIfDirty();
    }
    backend.SetNow(end);
  }
};

// The middles of a hot spot and of a menu row, in window pixels.
constexpr int HotSpotX(int i) { return app::kButtons[i].hotSpot.x + app::kButtons[i].hotSpot.w / 2; }
constexpr int HotSpotY(int i) { return app::kButtons[i].hotSpot.y + app::kButtons[i].hotSpot.h / 2; }
constexpr int kLoadX = HotSpotX(app::kLoad), kLoadY = HotSpotY(app::kLoad);
constexpr int kStartX = HotSpotX(app::kStart), kStartY = HotSpotY(app::kStart);
constexpr int kEndX = HotSpotX(app::kEnd), kEndY = HotSpotY(app::kEnd);
constexpr int kMenuX = app::kBoard.x + app::kBoard.w / 2;
constexpr int MenuRowY(int row) { return app::MenuRowInWindow(row).y + app::kMenuRowHeight / 2; }

using saved_games::AlmostCleared;

Bytes SomeScores() {
  State s;
  s.ScoreRec.Cleared = 1;
  s.ScoreRec.BestTimes[0] = "0:03:10";
  s.ScoreRec.BestTimes[5] = "0:07:45";
  return EncodeScoreRecord(s.ScoreRec);
}

// The game's two messages for records it could not write.
const std::string kSaveFailed = "セーブできませんでした。";
const std::string kBestTimesFailed = "記録を" + kSaveFailed;

constexpr uid_t kNobody = 65534;

// One faulty record folder. `prepare` builds it in `root`/game (and beside
// it) as root; `midRun`, when set, runs inside the player's process after
// start-up; `after` checks the files once the player is gone.
struct FaultCase {
  const char* what;
  bool asOtherUser;    // played by uid 65534, to whom permissions apply
  bool clears;         // the saved game loads and is finished
  bool bestTimesFail;  // ... and its best time cannot be written
  bool saveFails;      // "save and quit" cannot write save.dat
  std::function<void(const fs::path& root)> prepare;
  std::function<void(const fs::path& game)> midRun;
  std::function<std::string(const fs::path& root)> after;
};

// What the player sees in a folder prepared by the case: the saved game is
// finished if it loads, then a new game is saved and quit. Returns what
// went wrong, or nothing.
std::string PlayFaultCase(const FaultCase& c, const fs::path& game) {
  std::string wrong;
  auto check = [&wrong](bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  };
  std::vector<std::string> said;
  {
    Player p(game);
    if (c.midRun) c.midRun(game);
    check(p.game.Lblbutton[2]->Enabled == c.clears, "Load offered as the save reads");
    if (c.clears) {
      p.Click(kLoadX, kLoadY);
      p.Click(kMenuX, MenuRowY(0));
      check(p.game.s.Mode == kModePlay, "the saved game plays");
      p.Wait(1500);  // the clock tick sees the finished board: clear screen, closing
      check(p.game.s.Mode == kModeChoose, "back at picture choice after the clear");
      check(p.game.s.ScoreRec.BestTimes[1] == "0:04:30" || p.game.s.ScoreRec.BestTimes[0] == "0:04:30",
            "the clear time is merged in memory");
      if (c.bestTimesFail) said.push_back(kBestTimesFailed);
      check(p.ui.Messages() == said, "the player is told exactly when the best time is not saved");
    }
    p.Click(43, 320);
    p.Click(kStartX, kStartY);
    check(p.game.s.Mode == kModePlay, "a new game is dealt");
    p.Wait(2000);
    p.Click(kEndX, kEndY);
    p.Click(kMenuX, MenuRowY(1));  // save and quit
    if (c.saveFails) {
      said.push_back(kSaveFailed);
      check(p.ui.Messages() == said, "a failed save is told");
      check(!p.ui.Closed() && p.game.s.Mode == kModeEndMenu, "the game stays in the End menu");
      check(p.game.s.SaveRec.Version == (c.clears ? 91 : 0), "no save offered that is not on disk");
      p.Click(kMenuX, MenuRowY(1));  // again: it fails again
      said.push_back(kSaveFailed);
      check(p.ui.Messages() == said && !p.ui.Closed(), "trying again is told again");
      p.Click(kMenuX, MenuRowY(0));  // quit without saving
    }
    check(p.ui.Messages() == said, "no other message");
    check(p.ui.Closed(), "the window closes");
  }
  // The next start finds every record that was written.
  Player next(game);
  const auto& times = next.game.s.ScoreRec.BestTimes;
  if (c.clears && !c.bestTimesFail)
    check(times[0] == "0:04:30" || times[1] == "0:04:30", "the clear survives the next start");
  if (!c.saveFails) check(next.game.Lblbutton[2]->Enabled, "the saved game is offered at the next start");
  return wrong;
}

// Plays the case, as uid 65534 when it asks for another user; returns what
// went wrong, "skip: ..." when it cannot be played here.
std::string RunFaultCase(const FaultCase& c, const fs::path& game) {
  if (c.asOtherUser && ::geteuid() != 0) return "skip: only root can play as another user";
  int report[2];
  if (::pipe(report) != 0) return "pipe";
  const pid_t child = ::fork();
  if (child < 0) return "fork";
  if (child == 0) {
    ::close(report[0]);
    if (c.asOtherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(77);
    const std::string wrong = PlayFaultCase(c, game);
    if (!wrong.empty() && ::write(report[1], wrong.data(), wrong.size()) < 0) ::_exit(2);
    ::_exit(wrong.empty() ? 0 : 1);
  }
  ::close(report[1]);
  std::string wrong;
  char buf[256];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) wrong.append(buf, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the game crashed: signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == 77) return "skip: cannot give up root for uid 65534";
  if (WEXITSTATUS(status) != 0 && wrong.empty()) return "the player's process failed";
  return wrong;
}

void Own(const fs::path& p, uid_t uid) {
  if (::geteuid() == 0) (void)::lchown(p.c_str(), uid, uid);
}

// Byte for byte, and the mode too when given.
std::string Unchanged(const fs::path& p, const Bytes& bytes, int mode = -1) {
  std::string wrong;
  if (Slurp(p) != bytes) wrong += p.filename().string() + " changed; ";
  struct stat st {};
  if (mode >= 0 && (::stat(p.c_str(), &st) != 0 || static_cast<int>(st.st_mode & 07777) != mode))
    wrong += p.filename().string() + " lost its mode; ";
  return wrong;
}

std::string IsLinkTo(const fs::path& link, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec)) || fs::read_symlink(link, ec) != target)
    return link.filename().string() + " is no longer the link; ";
  return {};
}

// Every record fault a player's folder can hold: no record is lost, nothing
// is made outside the folder, and each failure the player should know of
// is shown. The folder belongs to the player (uid 65534 when the tests run
// as root, since root reads and writes whatever it likes).
TEST(RecordFaults, NoRecordIsLostAndEveryFailureIsTold) {
  const Bytes save = AlmostCleared(), score = SomeScores();
  State otherScores;
  otherScores.ScoreRec.BestTimes[0] = "0:09:09";
  const Bytes score2 = EncodeScoreRecord(otherScores.ScoreRec);
  const uid_t player = ::geteuid() == 0 ? kNobody : ::geteuid();
  auto records = [&](const fs::path& root) {
    Put(root / "game" / "save.dat", save);
    Put(root / "game" / "score.dat", score);
    Own(root / "game" / "save.dat", player);
    Own(root / "game" / "score.dat", player);
  };
  auto unreadable = [&](const char* name, bool othersFile) {
    return [=](const fs::path& root) {
      records(root);
      const fs::path f = root / "game" / name;
      if (othersFile) Own(f, 0);
      fs::permissions(f, othersFile ? fs::perms(0600) : fs::perms(0));
    };
  };
  auto folderNamed = [&](const char* name) {
    return [=](const fs::path& root) {
      records(root);
      fs::remove(root / "game" / name);
      fs::create_directory(root / "game" / name);
      Put(root / "game" / name / "keep", {1});
    };
  };
  auto dangling = [&](const char* name) {
    return [=](const fs::path& root) {
      records(root);
      fs::remove(root / "game" / name);
      fs::create_directory(root / "elsewhere");
      Own(root / "elsewhere", player);
      fs::create_symlink("../elsewhere/" + std::string(name), root / "game" / name);
      Own(root / "game" / name, player);
    };
  };
  auto linkToFile = [&](const char* name) {
    return [=](const fs::path& root) {
      records(root);
      fs::create_directory(root / "elsewhere");
      Own(root / "elsewhere", player);
      fs::rename(root / "game" / name, root / "elsewhere" / name);
      fs::create_symlink("../elsewhere/" + std::string(name), root / "game" / name);
      Own(root / "game" / name, player);
    };
  };
  auto danglingKept = [](const char* name) {
    return [=](const fs::path& root) {
      return IsLinkTo(root / "game" / name, "../elsewhere/" + std::string(name)) +
             (fs::exists(root / "elsewhere" / name) ? "a file was made through the link; " : "");
    };
  };
  auto linkKept = [](const char* name) {
    return [=](const fs::path& root) {
      return IsLinkTo(root / "game" / name, "../elsewhere/" + std::string(name)) +
             (Entries(root / "elsewhere") == std::set<std::string>{name}
                  ? ""
                  : "the target's folder holds more; ");
    };
  };
  const FaultCase cases[] = {
      {"score.dat with mode 000", true, true, true, false, unreadable("score.dat", false), nullptr,
       [&](const fs::path& root) { return Unchanged(root / "game" / "score.dat", score, 0); }},
      {"score.dat of another user, mode 0600", true, true, true, false, unreadable("score.dat", true),
       nullptr, [&](const fs::path& root) { return Unchanged(root / "game" / "score.dat", score, 0600); }},
      {"score.dat is a folder", true, true, true, false, folderNamed("score.dat"), nullptr,
       [](const fs::path& root) { return Unchanged(root / "game" / "score.dat" / "keep", {1}); }},
      {"score.dat is a named pipe", true, true, true, false,
       [&](const fs::path& root) {
         records(root);
         fs::remove(root / "game" / "score.dat");
         ASSERT_EQ(::mkfifo((root / "game" / "score.dat").c_str(), 0644), 0);
         Own(root / "game" / "score.dat", player);
       },
       nullptr,
       [](const fs::path& root) {
         return fs::is_fifo(root / "game" / "score.dat") ? "" : "the pipe was replaced; ";
       }},
      {"score.dat is a link to nothing", true, true, true, false, dangling("score.dat"), nullptr,
       danglingKept("score.dat")},
      {"score.dat is a link to a file", true, true, false, false, linkToFile("score.dat"), nullptr,
       linkKept("score.dat")},
      {"score.dat and Score.dat", true, true, false, false,
       [&](const fs::path& root) {
         records(root);
         Put(root / "game" / "Score.dat", score2);
         Own(root / "game" / "Score.dat", player);
       },
       nullptr,
       [&](const fs::path& root) {
         // The clear went to the spelling read at start-up, first in byte order.
         return Unchanged(root / "game" / "score.dat", score) +
                (Slurp(root / "game" / "Score.dat") == score2 ? "Score.dat was not written; " : "");
       }},
      {"the folder turns read-only before a clear", true, true, true, true, records,
       [](const fs::path& game) { fs::permissions(game, fs::perms(0555)); },
       [&](const fs::path& root) {
         return Unchanged(root / "game" / "score.dat", score) + Unchanged(root / "game" / "save.dat", save) +
                (Entries(root / "game") == std::set<std::string>{"save.dat", "score.dat"} ? ""
                                                                                          : "files left; ");
       }},
      {"save.dat with mode 000", true, false, false, true, unreadable("save.dat", false), nullptr,
       [&](const fs::path& root) { return Unchanged(root / "game" / "save.dat", save, 0); }},
      {"save.dat of another user, mode 0600", true, false, false, true, unreadable("save.dat", true), nullptr,
       [&](const fs::path& root) { return Unchanged(root / "game" / "save.dat", save, 0600); }},
      {"save.dat is a folder", true, false, false, true, folderNamed("save.dat"), nullptr,
       [](const fs::path& root) { return Unchanged(root / "game" / "save.dat" / "keep", {1}); }},
      {"save.dat is a link to nothing", true, false, false, true, dangling("save.dat"), nullptr,
       danglingKept("save.dat")},
      {"save.dat is a link to a file", true, true, false, false, linkToFile("save.dat"), nullptr,
       linkKept("save.dat")},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = MakeTempDir("kel-fault");
    ASSERT_FALSE(root.empty());
    fs::permissions(root, fs::perms(0755));
    fs::create_directory(root / "game");
    Own(root / "game", player);
    c.prepare(root);
    const std::string wrong = RunFaultCase(c, root / "game");
    if (wrong.rfind("skip: ", 0) == 0) {
      std::printf("  skipped '%s': %s\n", c.what, wrong.c_str() + 6);
    } else {
      EXPECT_EQ(wrong, "");
      EXPECT_EQ(c.after(root), "");
    }
    std::error_code ec;
    fs::permissions(root / "game", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
}

// A tiny tmpfs filled to the last block: the clear's best time and "save
// and quit" both fail, are told, and leave both records byte for byte.
TEST(RecordFaults, FullDiskAtAClearAndAtSaveAndQuit) {
  const fs::path dir = MakeTempDir("kel-full");
  ASSERT_FALSE(dir.empty());
  if (::mount("kel-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
    const int err = errno;
    fs::remove(dir);
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(err) << ")";
  }
  const Bytes save = AlmostCleared(), score = SomeScores();
  Put(dir / "save.dat", save);
  Put(dir / "score.dat", score);
  {
    // Fill what is left, down to the last byte.
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) == 1) {
    }
    ::close(fd);
  }
  const FaultCase full{"full disk", false, true, true, true, nullptr, nullptr, nullptr};
  EXPECT_EQ(RunFaultCase(full, dir), "");
  EXPECT_EQ(Unchanged(dir / "save.dat", save) + Unchanged(dir / "score.dat", score), "");
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"filler", "save.dat", "score.dat"}));
  ::umount2(dir.c_str(), MNT_DETACH);
  fs::remove(dir);
}

}  // namespace
}  // namespace kel
