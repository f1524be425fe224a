#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/single_instance.h"

namespace fs = std::filesystem;
using kel::app::CommandLine;

namespace {

TEST(CommandLine, ParsesEachForm) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string refused;
  };
  const Case cases[] = {
      {{}, CommandLine::Play, ""},
      {{"--help"}, CommandLine::Help, ""},
      {{"-h"}, CommandLine::Help, ""},
      {{"--version"}, CommandLine::Version, ""},
      {{"-V"}, CommandLine::Version, ""},
      {{"--version", "--help"}, CommandLine::Version, ""},
      {{"--help", "--bogus"}, CommandLine::Refused, "--bogus"},
      {{"--bogus"}, CommandLine::Refused, "--bogus"},
      {{"save.dat"}, CommandLine::Refused, "save.dat"},
      {{""}, CommandLine::Refused, ""},
      {{"--HELP"}, CommandLine::Refused, "--HELP"},
      {{"--help=yes"}, CommandLine::Refused, "--help=yes"},
  };
  for (const Case& c : cases) {
    CommandLine got = kel::app::ParseCommandLine(c.args);
    EXPECT_EQ(got.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(got.refused, c.refused) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, AnswersAndStatuses) {
  std::ostringstream out, err;
  EXPECT_EQ(kel::app::AnswerCommandLine({}, out, err), -1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(kel::app::AnswerCommandLine({CommandLine::Version, ""}, out, err), 0);
  EXPECT_EQ(out.str(), "kel 0.91\n");
  EXPECT_EQ(err.str(), "");
  out.str("");
  EXPECT_EQ(kel::app::AnswerCommandLine({CommandLine::Refused, "-x"}, out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "kel: unrecognised argument '-x'\n" + kel::app::UsageText());
}

TEST(CommandLine, HelpNamesTheKeysAndTheRecords) {
  const std::string h = kel::app::HelpText();
  EXPECT_EQ(h.rfind(kel::app::UsageText(), 0), 0u);
  for (const char* word : {"--version", "Enter", "Escape", "Tab", "Ctrl+Q", "save.dat", "score.dat",
                           "~/.local/share/kel", "wheel", "F1", "settings.conf"})
    EXPECT_NE(h.find(word), std::string::npos) << word;
  for (const std::string& line : [&] {
         std::vector<std::string> v;
         std::istringstream ss(h);
         for (std::string l; std::getline(ss, l);) v.push_back(l);
         return v;
       }())
    EXPECT_LE(line.size(), 80u) << line;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kel-cl-XXXXXX").string();
    path = mkdtemp(tmpl.data());
    chmod(path.c_str(), 0700);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The real binary, with no display to open and another copy holding the
// lock: an answer that opened a window would fail, one that took the lock
// would ask that copy to raise and say nothing.
TEST(CommandLine, RealBinaryAnswersWithoutWindowOrLock) {
  TempDir runtime, scratch;
  kel::platform::SingleInstance other(runtime.path);
  ASSERT_TRUE(other.Acquire());
  std::atomic<int> raises{0};
  other.SetRaiseHandler([&] { ++raises; });

  struct Case {
    std::string args;
    int status;
    std::string out, errStart;
  };
  const Case cases[] = {
      {"--version", 0, "kel 0.91\n", ""},
      {"--help", 0, kel::app::HelpText(), ""},
      {"--frobnicate", 2, "", "kel: unrecognised argument '--frobnicate'\n"},
      {"extra", 2, "", "kel: unrecognised argument 'extra'\n"},
  };
  for (const Case& c : cases) {
    const fs::path out = scratch.path / "out", err = scratch.path / "err";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='" + runtime.path.string() +
                            "' '" KEL_BIN "' " + c.args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.args;
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args;
    EXPECT_EQ(Slurp(out), c.out) << c.args;
    const std::string e = Slurp(err);
    if (c.errStart.empty()) {
      EXPECT_EQ(e, "") << c.args;
    } else {
      EXPECT_EQ(e, c.errStart + kel::app::UsageText()) << c.args;
    }
  }
  EXPECT_EQ(raises.load(), 0);
}

}  // namespace
