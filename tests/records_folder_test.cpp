#include "platform/desktop/records_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/records.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// The user the read-only cases run as when the tests run as root, who may
// write anywhere.
constexpr uid_t kNobody = 65534;

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ScoreRecord ExampleScore() {
  ScoreRecord r;
  r.Cleared = 1;
  r.BestTimes[0] = "00:04:12";
  r.BestTimes[5] = "00:07:59";
  return r;
}

// A tree the unprivileged user can walk: the program folder, a home and a
// separate data folder.
class RecordsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kel-recfolder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    ::chmod(root_.c_str(), 0755);
    for (const char* d : {"prog", "home", "data"}) fs::create_directory(root_ / d);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  // Hands a folder to the user the child runs as.
  void GiveAway(const fs::path& p, mode_t mode) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
    }
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
  }

  // In a child, as an ordinary user with this environment: chooses the
  // folder, reads score.dat there, then writes it. Returns the choice and
  // the first best time read, as "<folder>|<time>", or "error: ...".
  std::string ChooseInChild(const char* xdg, const char* home) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return "error: pipe";
    pid_t pid = ::fork();
    if (pid < 0) return "error: fork";
    if (pid == 0) {
      ::close(pipefd[0]);
      auto say = [&](const std::string& s) {
        ssize_t n = ::write(pipefd[1], s.data(), s.size());
        (void)n;
        ::_exit(0);
      };
      if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        say("error: cannot become an ordinary user");
      xdg ? ::setenv("XDG_DATA_HOME", xdg, 1) : ::unsetenv("XDG_DATA_HOME");
      home ? ::setenv("HOME", home, 1) : ::unsetenv("HOME");
      const fs::path chosen = platform::RecordsFolder(root_ / "prog");
      State s;
      ReadRecord(chosen, "score.dat", 1, s);
      const std::string read = s.ScoreRec.BestTimes[0];
      s.ScoreRec = ExampleScore();
      WriteRecord(chosen, "score.dat", 1, s);
      say(chosen.string() + "|" + read);
    }
    ::close(pipefd[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "error: child failed";
    return out;
  }

  fs::path root_;
};

TEST_F(RecordsFolderTest, ProgramFolderWhenWritableElseTheUsersDataFolder) {
  // Records that may sit beside the program, and one already in the data
  // folder; the first best time tells them apart.
  State prog, data;
  prog.SaveRec.Version = 91;
  prog.SaveRec.State = "beside the program";
  prog.ScoreRec.BestTimes[0] = "0:02:02";
  data.ScoreRec.BestTimes[0] = "0:03:03";
  const std::vector<uint8_t> progSave = EncodeSaveRecord(prog.SaveRec),
                             progScore = EncodeScoreRecord(prog.ScoreRec);
  enum Data { kNothing, kEmptyFile, kRecord };
  struct Case {
    const char* what;
    bool progWritable;
    bool xdgSet;         // XDG_DATA_HOME = <root>/data
    const char* xdgRaw;  // used instead when not null
    bool homeWritable;
    const char* want;   // relative to the tree
    bool progRecords;   // save.dat and Score.dat beside the program
    Data dataHolds;     // score.dat in <root>/data/kel beforehand
    const char* reads;  // the first best time the chosen score.dat reads
  };
  const Case cases[] = {
      {"read-only program folder: the data folder", false, true, nullptr, true, "data/kel", false, kNothing,
       ""},
      {"read-only, no XDG_DATA_HOME: under the home", false, false, nullptr, true, "home/.local/share/kel",
       false, kNothing, ""},
      {"read-only, a relative XDG_DATA_HOME is ignored", false, false, "rel/data", true,
       "home/.local/share/kel", false, kNothing, ""},
      {"writable program folder: records stay beside the binary", true, true, nullptr, true, "prog", false,
       kNothing, ""},
      {"writable, whatever the environment", true, false, nullptr, false, "prog", false, kNothing, ""},
      {"nowhere to write: the program folder, read as it is", false, false, nullptr, false, "prog", false,
       kNothing, ""},
      {"read-only, holding records: copied into the data folder", false, true, nullptr, true, "data/kel",
       true, kNothing, "0:02:02"},
      {"read-only, holding records, the data folder has its own: kept", false, true, nullptr, true,
       "data/kel", true, kRecord, "0:03:03"},
      {"read-only, holding records, an empty file from an earlier start: copied over it", false, true,
       nullptr, true, "data/kel", true, kEmptyFile, "0:02:02"},
      {"writable, holding records: used where they are", true, true, nullptr, true, "prog", true, kNothing,
       "0:02:02"},
      {"nowhere to write, holding records: read as they are", false, false, nullptr, false, "prog", true,
       kNothing, "0:02:02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.progRecords) {
      std::ofstream(root_ / "prog" / "save.dat", std::ios::binary)
          .write(reinterpret_cast<const char*>(progSave.data()),
                 static_cast<std::streamsize>(progSave.size()));
      std::ofstream(root_ / "prog" / "Score.dat", std::ios::binary)
          .write(reinterpret_cast<const char*>(progScore.data()),
                 static_cast<std::streamsize>(progScore.size()));
    }
    if (c.dataHolds != kNothing) {
      fs::create_directory(root_ / "data" / "kel");
      State empty;
      if (c.dataHolds == kRecord) WriteRecord(root_ / "data" / "kel", "score.dat", 1, data);
      if (c.dataHolds == kEmptyFile) ReadRecord(root_ / "data" / "kel", "score.dat", 1, empty);
      GiveAway(root_ / "data" / "kel", 0755);
      GiveAway(root_ / "data" / "kel" / "score.dat", 0644);
    }
    const std::vector<std::string> progBefore = Entries(root_ / "prog");
    GiveAway(root_ / "prog", c.progWritable ? 0777 : 0555);
    GiveAway(root_ / "home", c.homeWritable ? 0755 : 0555);
    GiveAway(root_ / "data", 0755);
    const std::string xdg = c.xdgRaw ? c.xdgRaw : (root_ / "data").string();
    const std::string home = (root_ / "home").string();

    const std::string got = ChooseInChild(c.xdgSet || c.xdgRaw ? xdg.c_str() : nullptr, home.c_str());
    ASSERT_EQ(got, (root_ / c.want).string() + "|" + c.reads);

    // The record went there, byte for byte; nothing else was left behind.
    const fs::path chosen = root_ / c.want;
    const bool adopted = c.progRecords && chosen != root_ / "prog";
    const bool writable = c.progWritable || c.homeWritable || c.xdgSet;
    if (writable) {
      const fs::path written = RecordPath(chosen, "score.dat");
      EXPECT_EQ(Slurp(written), EncodeScoreRecord(ExampleScore()));
      std::vector<std::string> want = {written.filename().string()};
      if (c.progRecords) want.push_back("save.dat");
      std::sort(want.begin(), want.end());
      EXPECT_EQ(Entries(chosen), want);
    }
    if (adopted) {
      EXPECT_EQ(Slurp(chosen / "save.dat"), progSave);  // copied whole
    }
    if (chosen != root_ / "prog" || !c.progWritable) {
      // Never written, only read.
      EXPECT_EQ(Entries(root_ / "prog"), progBefore);
      if (c.progRecords) {
        EXPECT_EQ(Slurp(root_ / "prog" / "Score.dat"), progScore);
      }
    }
    if (std::string(c.want) != "data/kel" && c.dataHolds == kNothing) {
      EXPECT_FALSE(fs::exists(root_ / "data" / "kel"));
    }
  }
}

// The copy is made whole or not at all: killed right before it lands, it
// leaves no record, and the next start makes it.
TEST_F(RecordsFolderTest, AdoptingARecordSurvivesAKill) {
  State prog;
  prog.ScoreRec.BestTimes[0] = "0:02:02";
  WriteRecord(root_ / "prog", "score.dat", 1, prog);
  const fs::path into = root_ / "data";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetBeforeRenameHook([] { ::_exit(7); });
    AdoptRecord(root_ / "prog", into, "score.dat");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 7);
  EXPECT_FALSE(fs::exists(into / "score.dat"));
  EXPECT_TRUE(AdoptRecord(root_ / "prog", into, "score.dat"));
  EXPECT_EQ(Slurp(into / "score.dat"), EncodeScoreRecord(prog.ScoreRec));
  EXPECT_EQ(Entries(into), std::vector<std::string>{"score.dat"});
  EXPECT_FALSE(AdoptRecord(root_ / "prog", into, "score.dat"));  // once
}

TEST(CanCreateFilesIn, LeavesNothingBehindEvenWhenKilled) {
  std::string tmpl = (fs::temp_directory_path() / "kel-probe-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  EXPECT_TRUE(platform::CanCreateFilesIn(dir));
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(platform::CanCreateFilesIn(dir / "missing"));

  // A prober killed at random moments, 200 times.
  std::mt19937 rng(20261220u);
  std::uniform_int_distribution<int> delayUs(0, 400);
  for (int round = 0; round < 200; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) platform::CanCreateFilesIn(dir);
    }
    const timespec pause{0, 1000L * delayUs(rng)};
    ::nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  // At most the one fixed name, where a file system has no nameless files.
  for (const std::string& n : Entries(dir)) EXPECT_EQ(n, ".kel-probe");
  // That, and what earlier starts left, goes at the next probe.
  for (const char* left : {".kel-probe", ".kel-probe-Ab12Cd"}) std::ofstream(dir / left).put('x');
  EXPECT_TRUE(platform::CanCreateFilesIn(dir));
  EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kel
