#include "platform/records_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
  // folder, then writes score.dat there. Returns the choice, or "error: ...".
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
      s.ScoreRec = ExampleScore();
      WriteRecord(chosen, "score.dat", 1, s);
      say(chosen.string());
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
  struct Case {
    const char* what;
    bool progWritable;
    bool xdgSet;         // XDG_DATA_HOME = <root>/data
    const char* xdgRaw;  // used instead when not null
    bool homeWritable;
    const char* want;  // relative to the tree
  };
  const Case cases[] = {
      {"read-only program folder: the data folder", false, true, nullptr, true, "data/kel"},
      {"read-only, no XDG_DATA_HOME: under the home", false, false, nullptr, true,
       "home/.local/share/kel"},
      {"read-only, a relative XDG_DATA_HOME is ignored", false, false, "rel/data", true,
       "home/.local/share/kel"},
      {"writable program folder: records stay beside the binary", true, true, nullptr, true, "prog"},
      {"writable, whatever the environment", true, false, nullptr, false, "prog"},
      {"nowhere to write: the program folder, read as it is", false, false, nullptr, false, "prog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GiveAway(root_ / "prog", c.progWritable ? 0777 : 0555);
    GiveAway(root_ / "home", c.homeWritable ? 0755 : 0555);
    GiveAway(root_ / "data", 0755);
    const std::string xdg = c.xdgRaw ? c.xdgRaw : (root_ / "data").string();
    const std::string home = (root_ / "home").string();

    const std::string got = ChooseInChild(c.xdgSet || c.xdgRaw ? xdg.c_str() : nullptr, home.c_str());
    ASSERT_EQ(got, (root_ / c.want).string());

    // The record went there, byte for byte; nothing else was left behind.
    const fs::path chosen = root_ / c.want;
    const bool writable = c.progWritable || c.homeWritable || c.xdgSet;
    if (writable) {
      EXPECT_EQ(Slurp(chosen / "score.dat"), EncodeScoreRecord(ExampleScore()));
      EXPECT_EQ(Entries(chosen), std::vector<std::string>{"score.dat"});
    }
    if (chosen != root_ / "prog") {
      EXPECT_EQ(Entries(root_ / "prog"), std::vector<std::string>{});
    }
    if (std::string(c.want) != "data/kel") {
      EXPECT_FALSE(fs::exists(root_ / "data" / "kel"));
    }
  }
}

TEST(CanCreateFilesIn, LeavesNothingBehind) {
  std::string tmpl = (fs::temp_directory_path() / "kel-probe-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  EXPECT_TRUE(platform::CanCreateFilesIn(dir));
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(platform::CanCreateFilesIn(dir / "missing"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kel
