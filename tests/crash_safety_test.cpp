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
#include "platform/ui.h"
#include "store/save_codec.h"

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
      s.ScoreRec.BestTimes[j] = j <= k % 15 ? "0:0" + std::to_string(j % 10) + ":" + std::to_string(10 + k % 50) +
                                                   "#" + std::to_string(k)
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
    std::printf("  %s: %d records written in 300 rounds, %d kills left a temporary file\n", c.file,
                last, killedMidWrite);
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

constexpr int kLoadX = 298, kLoadY = 89, kStartX = 298, kStartY = 22, kEndX = 340, kEndY = 59;
constexpr int kMenuX = 49;
int MenuRowY(int row) { return 12 + 60 + 20 * row + 10; }

// save.dat of a picture-1 game one clock tick from its clear.
Bytes AlmostClearedSave() {
  State s;
  SolvedLayout(s.Pieces);
  for (PieceRec& p : s.Pieces) p.SlotPiece = kEmpty;
  platform::Random rng(5);
  s.SaveRec.Version = 91;
  s.SaveRec.Minutes = 4;
  s.SaveRec.Seconds = 30;
  s.SaveRec.Picture = 1;
  s.SaveRec.State = EncodeState(s.Pieces, rng, 1);
  return EncodeSaveRecord(s.SaveRec);
}

Bytes SomeScores() {
  State s;
  s.ScoreRec.Cleared = 1;
  s.ScoreRec.BestTimes[0] = "0:03:10";
  s.ScoreRec.BestTimes[5] = "0:07:45";
  return EncodeScoreRecord(s.ScoreRec);
}

// A game in a folder where nothing can be written: the saved game loads
// and is finished (the clear's best-times write fails), a new game is
// dealt, and "save and quit" fails to write and still quits. Returns what
// went wrong, or nothing.
std::string PlayWhereWritesFail(const fs::path& dir, const Bytes& save, const Bytes& score) {
  std::string wrong;
  auto check = [&wrong](bool ok, const char* what) {
    if (!ok) wrong += std::string(what) + "; ";
  };
  const std::set<std::string> before = Entries(dir);
  Player p(dir);
  check(p.game.Lblbutton[2]->Enabled, "Load is offered");
  p.Click(kLoadX, kLoadY);
  p.Click(kMenuX, MenuRowY(0));
  check(p.game.s.Mode == kModePlay, "the saved game plays");
  p.Wait(1500);  // the clock tick sees the finished board: clear screen, closing
  check(p.game.s.Mode == kModeChoose, "back at picture choice after the clear");
  check(p.game.s.ScoreRec.BestTimes[0] == "0:03:10" && p.game.s.ScoreRec.BestTimes[1] == "0:04:30",
        "the clear time is merged in memory");
  check(p.ui.Messages().empty(), "no message");
  check(Slurp(dir / "score.dat") == score, "score.dat byte for byte");

  p.Click(43, 320);
  p.Click(kStartX, kStartY);
  check(p.game.s.Mode == kModePlay, "a new game is dealt");
  p.Wait(2000);
  p.Click(kEndX, kEndY);
  p.Click(kMenuX, MenuRowY(1));  // save and quit
  check(p.ui.Closed(), "save and quit closes the window");
  check(Slurp(dir / "save.dat") == save, "save.dat byte for byte");
  check(Entries(dir) == before, "no file left behind");
  return wrong;
}

// A tiny tmpfs filled to the last block.
TEST(FailingWrites, FullFilesystem) {
  const fs::path dir = MakeTempDir("kel-full");
  ASSERT_FALSE(dir.empty());
  if (::mount("kel-full", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
    const int err = errno;
    fs::remove(dir);
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(err) << ")";
  }
  const Bytes save = AlmostClearedSave(), score = SomeScores();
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
  const std::string wrong = PlayWhereWritesFail(dir, save, score);
  EXPECT_EQ(wrong, "");
  ::umount2(dir.c_str(), MNT_DETACH);
  fs::remove(dir);
}

// Root ignores permissions, so the player is someone else: a forked child
// that gives up root for the unprivileged uid 65534 before it plays.
TEST(FailingWrites, ReadOnlyFolder) {
  const fs::path dir = MakeTempDir("kel-ro");
  ASSERT_FALSE(dir.empty());
  const Bytes save = AlmostClearedSave(), score = SomeScores();
  Put(dir / "save.dat", save);
  Put(dir / "score.dat", score);
  const bool root = ::geteuid() == 0;
  // Others may enter and read, nobody but root may write.
  fs::permissions(dir, root ? fs::perms(0755) : fs::perms(0555));
  fs::permissions(dir / "save.dat", fs::perms(0644));
  fs::permissions(dir / "score.dat", fs::perms(0644));

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
    const std::string wrong = PlayWhereWritesFail(dir, save, score);
    if (!wrong.empty() && ::write(report[1], wrong.data(), wrong.size()) < 0) ::_exit(2);
    ::_exit(wrong.empty() ? 0 : 1);
  }
  ::close(report[1]);
  std::string wrong;
  char buf[256];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) wrong.append(buf, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(Slurp(dir / "save.dat"), save);
  EXPECT_EQ(Slurp(dir / "score.dat"), score);
  std::error_code ec;
  fs::remove_all(dir, ec);
  ASSERT_TRUE(WIFEXITED(status)) << "the game crashed: signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot give up root for uid 65534";
  EXPECT_EQ(WEXITSTATUS(status), 0) << wrong;
}

}  // namespace
}  // namespace kel
