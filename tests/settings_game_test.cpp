// The settings in the game: read at the start, never in the way of it, and
// kept in the folder the script names, whatever the machine's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/settings.h"
#include "script_helpers.h"

namespace kel::test {
namespace {

std::string SettingsLine(const TempDir& d) { return "settings " + (d / "config").string() + "\n"; }

TEST(GameSettings, TheFileSaysWhetherTheGameSounds) {
  struct Case {
    const char* file;  // nullptr: no file
    bool sound;
    bool told;  // a line on stderr
  };
  const Case cases[] = {
      {nullptr, true, false},
      {"sound = off\n", false, false},
      {"sound = on\nscale = 2\n", true, false},
      {"sound = off\nscale = huge\n", true, true},
      {"\x7f"
       "ELF\x02\x01\x01",
       true, true},
  };
  for (const Case& c : cases) {
    TempDir d;
    if (c.file) {
      fs::create_directories(d / "config");
      WriteBytes(d / "config" / kel::SettingsFile::kName, c.file);
    }
    testing::internal::CaptureStderr();
    Session s(d.path());
    s.Do(SettingsLine(d) + "start\n" + Click(SlotAt(0, 0)));
    const std::string err = testing::internal::GetCapturedStderr();
    const Json st = s.State();
    EXPECT_EQ(st["settings"]["Sound"], c.sound) << (c.file ? c.file : "none");
    EXPECT_EQ(s.Query("sounds"), c.sound ? Json::array({54}) : Json::array()) << (c.file ? c.file : "none");
    EXPECT_EQ(st["Mode"], 0);
    if (c.told) {
      EXPECT_NE(err.find("kel: \"" + (d / "config" / kel::SettingsFile::kName).string() + "\" is damaged"),
                std::string::npos)
          << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // Read, never written by a start; and never taken for a record.
    EXPECT_EQ(fs::exists(d / "config"), c.file != nullptr);
    EXPECT_TRUE(kel::IsEmptyFile(d / "save.dat"));
  }
}

TEST(GameSettings, WithoutAFolderNothingIsReadOrWritten) {
  TempDir d;
  Session s(d.path());
  const Json st = s.Query("start\nstate");
  EXPECT_EQ(st["settings"], Json({{"Sound", true}, {"Scale", 0}}));
  for (const auto& e : fs::directory_iterator(d.path()))
    EXPECT_TRUE(e.path().filename() == "save.dat" || e.path().filename() == "score.dat") << e.path();
}

TEST(GameSettings, TheFolderIsASettingBeforeStart) {
  TempDir d;
  EXPECT_EQ(RunScript(d.path(), "start\nsettings /tmp\n").rc, 2);
  EXPECT_EQ(RunScript(d.path(), "settings\n").rc, 2);
  // A folder's name may hold spaces.
  const ScriptResult r = RunScript(d.path(), "settings " + (d / "my settings").string() + "\nstart\nstate\n");
  EXPECT_EQ(r.rc, 0) << r.err;
}

}  // namespace
}  // namespace kel::test
