/*
 * Checks the handling of command-line arguments from the parse to the finished program.
 * ParseCommandLine is run over tables of arguments and gives an action, a scale and an error text;
 * AnswerCommandLine turns such a result into output and an exit status, and is tested on streams
 * in memory. The last test runs the built program through the shell and compares its status and
 * both outputs with the expected texts. It holds the single-instance lock meanwhile, so that a
 * raise request from an answering program would be counted.
 */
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

TEST(CommandLine, ParsesAsGnuProgramsDo) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    std::string error;
  };
  // An abbreviation is resolved before its value is judged, which is why '--vers=' is refused
  // under the full name '--version'. The first '--' ends the options, so a second one counts as an
  // operand.
  const Case cases[] = {
      {{}, CommandLine::Play, ""},
      {{"--"}, CommandLine::Play, ""},
      {{"--help"}, CommandLine::Help, ""},
      {{"-h"}, CommandLine::Help, ""},
      {{"--version"}, CommandLine::Version, ""},
      {{"-V"}, CommandLine::Version, ""},
      // Any unambiguous abbreviation.
      {{"--h"}, CommandLine::Help, ""},
      {{"--vers"}, CommandLine::Version, ""},
      {{"--versio"}, CommandLine::Version, ""},
      // The first answer wins, also over a fault after it; bundled letters
      // answer with the first.
      {{"--version", "--help"}, CommandLine::Version, ""},
      {{"--help", "--bogus"}, CommandLine::Help, ""},
      {{"-Vh"}, CommandLine::Version, ""},
      {{"-hx"}, CommandLine::Help, ""},
      // Operands, wherever they stand, only after the options.
      {{"save.dat", "--help"}, CommandLine::Help, ""},
      {{"save.dat"}, CommandLine::Refused, "kel: extra operand 'save.dat'"},
      {{"a", "b"}, CommandLine::Refused, "kel: extra operand 'a'"},
      {{""}, CommandLine::Refused, "kel: extra operand ''"},
      {{"-"}, CommandLine::Refused, "kel: extra operand '-'"},
      {{"--", "--help"}, CommandLine::Refused, "kel: extra operand '--help'"},
      {{"--", "--"}, CommandLine::Refused, "kel: extra operand '--'"},
      {{"--bogus"}, CommandLine::Refused, "kel: unrecognized option '--bogus'"},
      {{"--bogus", "--help"}, CommandLine::Refused, "kel: unrecognized option '--bogus'"},
      {{"--helpme"}, CommandLine::Refused, "kel: unrecognized option '--helpme'"},
      {{"--HELP"}, CommandLine::Refused, "kel: unrecognized option '--HELP'"},
      {{"--help=yes"}, CommandLine::Refused, "kel: option '--help' doesn't allow an argument"},
      {{"--vers="}, CommandLine::Refused, "kel: option '--version' doesn't allow an argument"},
      {{"-x"}, CommandLine::Refused, "kel: invalid option -- 'x'"},
      {{"-xh"}, CommandLine::Refused, "kel: invalid option -- 'x'"},
  };
  for (const Case& c : cases) {
    CommandLine got = kel::app::ParseCommandLine(c.args);
    EXPECT_EQ(got.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(got.error, c.error) << testing::PrintToString(c.args);
  }
}

TEST(CommandLine, TheScaleTakesAWholeNumberForThisRun) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Action action;
    int scale;
    std::string error;
  };
  const std::string invalid = ": a whole number from 1 to 16, or 0 for the screen's own";
  // A scale of -1 means that none was given, as 0 is a valid choice. '--s' is enough for the long
  // option, while '-s' is refused as an unknown short one. The eleven-digit value does not fit a
  // 32-bit int and must be refused, not wrapped into the range.
  const Case cases[] = {
      {{}, CommandLine::Play, -1, ""},
      {{"--scale", "3"}, CommandLine::Play, 3, ""},
      {{"--scale=2"}, CommandLine::Play, 2, ""},
      {{"--sc", "0"}, CommandLine::Play, 0, ""},
      {{"--s=16"}, CommandLine::Play, 16, ""},
      {{"--scale", "2", "--scale", "3"}, CommandLine::Play, 3, ""},  // the last one holds
      {{"--scale", "2", "--help"}, CommandLine::Help, 2, ""},
      {{"--", "--scale", "2"}, CommandLine::Refused, -1, "kel: extra operand '--scale'"},
      {{"--scale"}, CommandLine::Refused, -1, "kel: option '--scale' requires an argument"},
      {{"--scale="}, CommandLine::Refused, -1, "kel: invalid scale ''" + invalid},
      {{"--scale", "17"}, CommandLine::Refused, -1, "kel: invalid scale '17'" + invalid},
      {{"--scale", "-1"}, CommandLine::Refused, -1, "kel: invalid scale '-1'" + invalid},
      {{"--scale", "2x"}, CommandLine::Refused, -1, "kel: invalid scale '2x'" + invalid},
      {{"--scale", " 2"}, CommandLine::Refused, -1, "kel: invalid scale ' 2'" + invalid},
      {{"--scale", "99999999999"}, CommandLine::Refused, -1, "kel: invalid scale '99999999999'" + invalid},
      // getopt takes the next word as the value, whatever it looks like.
      {{"--scale", "--help"}, CommandLine::Refused, -1, "kel: invalid scale '--help'" + invalid},
      {{"-s", "2"}, CommandLine::Refused, -1, "kel: invalid option -- 's'"},
  };
  for (const Case& c : cases) {
    CommandLine got = kel::app::ParseCommandLine(c.args);
    EXPECT_EQ(got.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(got.error, c.error) << testing::PrintToString(c.args);
    if (c.action != CommandLine::Refused) {
      EXPECT_EQ(got.scale, c.scale) << testing::PrintToString(c.args);
    }
  }
}

// A C stream into memory, read back as a string.
struct MemoryFile {
  // data and size must stay above f: members are initialized in declaration order, and
  // open_memstream keeps the addresses of both to update them.
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  ~MemoryFile() {
    // Closing comes first, as it can still write to the buffer and move it; the buffer is the
    // caller's to free.
    if (f) std::fclose(f);
    std::free(data);
  }
  std::string Text() {
    // data and size are current only after a flush or close. Nothing is reset, so a later call
    // returns the earlier output too.
    std::fflush(f);
    return std::string(data, size);
  }
};

TEST(CommandLine, AnswersAndStatuses) {
  {
    MemoryFile out, err;
    ASSERT_TRUE(out.f && err.f);
    // -1 is no exit status: it tells the caller that nothing was answered.
    EXPECT_EQ(kel::app::AnswerCommandLine({}, out.f, err.f), -1);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(kel::app::AnswerCommandLine({CommandLine::Version, ""}, out.f, err.f), 0);
    // rfind with start 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(out.Text().rfind("kel 0.91\nCopyright (C) ", 0), 0u) << out.Text();
    EXPECT_NE(out.Text().find("\nLicense MIT"), std::string::npos) << out.Text();
    EXPECT_EQ(err.Text(), "");
  }
  {
    MemoryFile out, err;
    EXPECT_EQ(kel::app::AnswerCommandLine({CommandLine::Refused, "kel: invalid option -- 'x'"}, out.f, err.f),
              2);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(err.Text(), "kel: invalid option -- 'x'\nTry 'kel --help' for more information.\n");
  }
  // An answer that cannot be written is a failure, and says why.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  MemoryFile err;
  // stdio buffers the text, so the device's refusal may show only at a flush; that has to happen
  // inside the call for it to return 1 before the fclose below.
  EXPECT_EQ(kel::app::AnswerCommandLine({CommandLine::Help, ""}, full, err.f), 1);
  std::fclose(full);
  EXPECT_EQ(err.Text(), "kel: write error: No space left on device\n");
}

TEST(CommandLine, HelpNamesTheKeysAndTheRecords) {
  const std::string h = kel::app::HelpText();
  EXPECT_EQ(h.rfind(kel::app::UsageText(), 0), 0u);
  // The spaces around M keep that entry from matching a letter inside a word.
  for (const char* word :
       {"--version", "--scale=N", "Enter", "Escape", "Tab", "Ctrl+Q", "Ctrl+Plus", "Ctrl+Minus", "Ctrl+0",
        "save.dat", "score.dat", "~/.local/share/kel", "wheel", "F1", "  M ", "I (held)", "settings.conf"})
    EXPECT_NE(h.find(word), std::string::npos) << word;
  // The loop keeps the lambda's returned vector alive until it ends. The limit counts bytes, not
  // characters.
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
    // mkdtemp writes the chosen name over the Xs, so it needs a string it can change.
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
  // Declared before the lock holder and so destroyed after it: the runtime folder still exists
  // while the holder is torn down.
  TempDir runtime, scratch;
  kel::platform::SingleInstance other(runtime.path);
  ASSERT_TRUE(other.Acquire());
  std::atomic<int> raises{0};
  other.SetRaiseHandler([&] { ++raises; });

  struct Case {
    std::string args;
    int status;
    std::string out, err;
  };
  const std::string tryHelp = "Try 'kel --help' for more information.\n";
  // args goes unquoted into a shell command, so '-- --help' reaches the program as two arguments.
  const Case cases[] = {
      {"--version", 0, kel::app::VersionText(), ""},
      {"--vers", 0, kel::app::VersionText(), ""},
      {"--help", 0, kel::app::HelpText(), ""},
      {"--frobnicate", 2, "", "kel: unrecognized option '--frobnicate'\n" + tryHelp},
      {"extra", 2, "", "kel: extra operand 'extra'\n" + tryHelp},
      {"-- --help", 2, "", "kel: extra operand '--help'\n" + tryHelp},
      {"--scale 2 --help", 0, kel::app::HelpText(), ""},
      {"--scale", 2, "", "kel: option '--scale' requires an argument\n" + tryHelp},
  };
  for (const Case& c : cases) {
    const fs::path out = scratch.path / "out", err = scratch.path / "err";
    // Both display variables are removed so that no window can open, and the runtime folder leads
    // the program to the lock held above. KEL_BIN is a string literal, joined to its neighbours at
    // compile time.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR='" + runtime.path.string() +
                            "' '" KEL_BIN "' " + c.args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    // system returns a wait status, not the exit code: on Linux an exit with 2 comes back as 512,
    // hence the macros below.
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.args;
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args;
    EXPECT_EQ(Slurp(out), c.out) << c.args;
    EXPECT_EQ(Slurp(err), c.err) << c.args;
  }
  // A full disk or a closed stdout: status 1 and the reason, never a
  // silent success.
  for (const char* to : {">/dev/full", ">&-"}) {
    const fs::path err = scratch.path / "err";
    const std::string cmd = "'" KEL_BIN "' --help " + std::string(to) + " 2>'" + err.string() + "'";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << to;
    EXPECT_EQ(WEXITSTATUS(rc), 1) << to;
    // Only the prefix is compared, as a full device and a closed descriptor give different
    // reasons.
    EXPECT_EQ(Slurp(err).rfind("kel: write error: ", 0), 0u) << to << ": " << Slurp(err);
  }
  EXPECT_EQ(raises.load(), 0);
}

}  // namespace
