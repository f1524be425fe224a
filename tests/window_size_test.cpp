// The window's size in whole games through kel-script: the keys' steps and
// where they stop, the picture and the game the same at every size, the
// choice remembered and --scale not, and a damaged value the screen's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/settings.h"
#include "platform/forms/ui.h"
#include "platform/headless/headless_backend.h"
#include "script_helpers.h"

namespace kel::test {
namespace {

std::string SettingsLine(const TempDir& d) { return "settings " + (d / "config").string() + "\n"; }
fs::path SettingsPath(const TempDir& d) { return d / "config" / kel::SettingsFile::kName; }

TEST(WindowSize, TheKeysStepTheSizeAndStopAtOneAndAtTheScreen) {
  struct Step {
    const char* key;
    int scale;  // shown after it
    int saved;  // the settings' Scale after it
  };
  struct Case {
    const char* what;
    const char* screen;  // the settings lines before start
    int first;
    std::vector<Step> steps;
    bool written;
  };
  const Case cases[] = {
      {"1280 x 1024 fits 2 but not 3: 1140 x 1170 is too tall",
       "screen 1280 1024\n",
       1,
       {{"ctrl+plus", 2, 2},
        {"ctrl+plus", 2, 2},
        {"ctrl+minus", 1, 1},
        {"ctrl+minus", 1, 1},
        {"ctrl+equals", 2, 2},
        {"ctrl+0", 1, 0},
        {"ctrl+0", 1, 0}},
       true},
      {"a dense screen that fits 3",
       "screen 1280 1200\ndensity 2\n",
       2,
       {{"ctrl+keypad_plus", 3, 3},
        {"ctrl+plus", 3, 3},
        {"ctrl+keypad_minus", 2, 2},
        {"ctrl+minus", 1, 1},
        {"ctrl+keypad_0", 2, 0},
        // Ctrl+Shift+= is Ctrl++ where + is Shift+=.
        {"shift+ctrl+equals", 3, 3}},
       true},
      {"the keys need Ctrl, and Alt is the desktop's",
       "screen 1280 1200\n",
       1,
       {{"plus", 1, 0},
        {"equals", 1, 0},
        {"alt+ctrl+plus", 1, 0},
        {"minus", 1, 0},
        {"ctrl+plus", 2, 2},
        {"0", 2, 2}},
       true},
      {"a screen smaller than the window: one to one, whatever the keys",
       "screen 300 200\ndensity 3\n",
       1,
       {{"ctrl+plus", 1, 0}, {"ctrl+minus", 1, 0}, {"ctrl+0", 1, 0}},
       false},
  };
  for (const Case& c : cases) {
    TempDir d;
    Session s(d.path());
    s.Do(SettingsLine(d) + c.screen + "start");
    EXPECT_EQ(s.State()["WindowScale"], c.first) << c.what;
    for (const Step& st : c.steps) {
      s.Do(std::string("key ") + st.key);
      const Json j = s.State();
      EXPECT_EQ(j["WindowScale"], st.scale) << c.what << ": " << st.key;
      EXPECT_EQ(j["settings"]["Scale"], st.saved) << c.what << ": " << st.key;
      // A size key is not a key of the game's: no focus frame, no sound.
      EXPECT_EQ(j["Focus"]["Shown"], false) << c.what << ": " << st.key;
      EXPECT_EQ(s.Query("sounds"), Json::array()) << c.what << ": " << st.key;
    }
    // Only a change is written.
    EXPECT_EQ(fs::exists(SettingsPath(d)), c.written) << c.what;
  }
}

// Each pixel of `small` as an n x n block of `big`, counted one by one.
::testing::AssertionResult EnlargedFrom(const Surface& big, const Surface& small, int n) {
  if (big.Width() != small.Width() * n || big.Height() != small.Height() * n)
    return ::testing::AssertionFailure() << big.Width() << " x " << big.Height() << " is not " << n
                                         << " times " << small.Width() << " x " << small.Height();
  int bad = 0;
  for (int y = 0; y < big.Height(); ++y)
    for (int x = 0; x < big.Width(); ++x) bad += big.At(x, y) != small.At(x / n, y / n);
  if (bad) return ::testing::AssertionFailure() << bad << " pixels are not their game pixel's";
  return ::testing::AssertionSuccess();
}

TEST(WindowSize, EverySizeShowsTheSameGameEnlargedPixelForPixel) {
  // A game through its screens: the title, a picture animating, dealt, a
  // tile picked and a cell marked, the End menu; with the keyboard's frame.
  const std::vector<std::string> moments = {
      "wait 0",
      Click(SlotAt(0, 0)) + "\nwait 1500",
      Click(HotSpot(kStart)) + "\nwait 1200",
      Click(SlotAt(3, 0)) + "\n" + Click(Cell(5)) + "\nwait 300",
      "key right\nkey right\nwait 100",
      Click(HotSpot(kEnd)) + "\nmove 130 90",
  };
  auto play = [&](int n, std::vector<Surface>& shots, std::vector<Json>& states) {
    TempDir d;
    Session s(d.path());
    s.Do("seed 9\nscreen 1280 1200\nscale " + std::to_string(n) + "\nstart");
    for (const std::string& m : moments) {
      s.Do(m);
      shots.push_back(s.Shot());
      Json st = s.State();
      EXPECT_EQ(st["WindowScale"], n);
      // Where the window is, and how large, is all that differs.
      st.erase("Window");
      st.erase("WindowScale");
      states.push_back(st);
    }
  };
  std::vector<Surface> one;
  std::vector<Json> oneStates;
  play(1, one, oneStates);
  for (int n : {2, 3}) {
    std::vector<Surface> shots;
    std::vector<Json> states;
    play(n, shots, states);
    ASSERT_EQ(shots.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_TRUE(EnlargedFrom(shots[i], one[i], n)) << "at " << n << ", moment " << i << ": " << moments[i];
      EXPECT_EQ(states[i], oneStates[i]) << "at " << n << ", moment " << i << ": " << moments[i];
    }
  }
}

TEST(WindowSize, TheSizeKeysWorkOverTheHelpWhichIsDrawnAtTheNewSize) {
  TempDir d;
  Session s(d.path());
  s.Do("screen 1280 1200\nstart\nkey f1");
  const Surface help = s.Shot();
  s.Do("key ctrl+plus");
  Json st = s.State();
  EXPECT_EQ(st["WindowScale"], 2);
  EXPECT_TRUE(st["Help"]["Visible"].get<bool>());
  EXPECT_TRUE(EnlargedFrom(s.Shot(), help, 2));
  s.Do("key ctrl+0");
  st = s.State();
  EXPECT_EQ(st["WindowScale"], 1);
  EXPECT_TRUE(st["Help"]["Visible"].get<bool>());
  EXPECT_TRUE(EnlargedFrom(s.Shot(), help, 1));
}

TEST(WindowSize, TheWindowGrowsAroundItsMiddleAndDragsInScreenPixels) {
  TempDir d;
  Session s(d.path());
  // 1280 x 1200 at 3 is a screen of 426 x 400 game pixels: the window's
  // corner at game pixel (23, 5), screen pixel (69, 15).
  s.Do("screen 1280 1200\nscale 3\nstart");
  auto at = [&](int x, int y, const char* what) {
    const Json w = s.State()["Window"];
    EXPECT_EQ(w["Left"], x) << what;
    EXPECT_EQ(w["Top"], y) << what;
  };
  at(69, 15, "centred at 3");
  // A drag by the frame: 5 and 4 game pixels are 15 and 12 screen pixels.
  s.Do("down 365 300\nmove 370 304 left\nup 370 304");
  at(84, 27, "dragged at 3");
  // The window manager's move, to a screen pixel inside a game pixel; the
  // next drag goes on from exactly there.
  s.Do("moved 100 101");
  at(100, 101, "moved by the window manager");
  s.Do("down 365 300\nmove 366 301 left\nup 366 301");
  at(103, 104, "dragged from there");
  // Smaller around the same middle, (673, 689): the corner 380 and 390 from it.
  s.Do("key ctrl+minus");
  at(293, 299, "at 2");
  // Larger again: pushed back inside the screen at its bottom.
  s.Do("key ctrl+plus");
  at(103, 1200 - 1170, "at 3 again");
  EXPECT_EQ(s.State()["Mode"], 0);
}

TEST(WindowSize, TheChoiceSurvivesARestartAndTheCommandLinesDoesNot) {
  TempDir d;
  auto run = [&](const std::string& lines, int want, int saved, const char* what) {
    Session s(d.path());
    s.Do(SettingsLine(d) + "screen 1280 1200\n" + lines);
    const Json st = s.State();
    EXPECT_EQ(st["WindowScale"], want) << what;
    EXPECT_EQ(st["settings"]["Scale"], saved) << what;
  };
  run("start\nkey ctrl+plus\nkey ctrl+plus", 3, 3, "chosen");
  EXPECT_EQ(ReadBytes(SettingsPath(d)).find("scale = 3\n") != std::string::npos, true);
  run("start", 3, 3, "the next start");
  run("scale 1\nstart", 1, 3, "--scale 1 for one run");
  run("start", 3, 3, "and after it");
  // A choice too large for this screen is shown as large as fits, and kept
  // for the larger screen.
  run("screen 1280 1024\nstart", 2, 3, "on a smaller screen");
  EXPECT_EQ(ReadBytes(SettingsPath(d)).find("scale = 3\n") != std::string::npos, true);
  // A key after --scale is a choice like any other.
  run("scale 2\nstart\nkey ctrl+minus", 1, 1, "a key after --scale");
  run("density 2\nstart\nkey ctrl+0", 2, 0, "Ctrl+0");
  run("start", 1, 0, "the screen's own, on an ordinary one");
}

TEST(WindowSize, TheSizeAndTheSoundKeepEachOthersChoice) {
  TempDir d;
  auto run = [&](const std::string& keys) {
    Session s(d.path());
    s.Do(SettingsLine(d) + "screen 1280 1200\nstart\n" + keys);
    return ReadBytes(SettingsPath(d));
  };
  std::string file = run("key m\nkey ctrl+plus");
  EXPECT_NE(file.find("sound = off\n"), std::string::npos) << file;
  EXPECT_NE(file.find("scale = 2\n"), std::string::npos) << file;
  file = run("key m");
  EXPECT_NE(file.find("sound = on\n"), std::string::npos) << file;
  EXPECT_NE(file.find("scale = 2\n"), std::string::npos) << file;
}

TEST(WindowSize, ASizeThatCannotBeRememberedHoldsForTheRunAndSaysSo) {
  TempDir d;
  WriteBytes(d / "file", "not a folder");
  testing::internal::CaptureStderr();
  Session s(d.path());
  s.Do("settings " + (d / "file" / "kel").string() + "\nscreen 1280 1200\nstart\nkey ctrl+plus");
  const std::string err = testing::internal::GetCapturedStderr();
  const Json st = s.State();
  EXPECT_EQ(st["WindowScale"], 2);
  EXPECT_EQ(st["Notice"], Json::array({"この設定はセーブできませんでした。"}));
  EXPECT_NE(err.find((d / "file").string()), std::string::npos) << err;
  s.Do("wait 3100");
  EXPECT_EQ(s.State()["Notice"], Json::array());
  // A remembered step says nothing.
  TempDir ok;
  Session t(ok.path());
  t.Do(SettingsLine(ok) + "screen 1280 1200\nstart\nkey ctrl+plus");
  EXPECT_EQ(t.State()["Notice"], Json::array());
}

TEST(WindowSize, ADamagedScaleGivesTheScreensOwnAndSaysSo) {
  struct Case {
    const char* file;
    int want;
    bool told;
  };
  // On a dense screen that fits 3, so the screen's own (2) stands out.
  const Case cases[] = {
      {"scale = 3\n", 3, false},
      {"scale = 0\n", 2, false},
      {"scale = 1\n", 1, false},
      {"scale = 99\n", 2, true},
      {"scale = -1\n", 2, true},
      {"scale = two\n", 2, true},
      {"scale = 2.5\n", 2, true},
      {"scale = 0x3\n", 2, true},
      {"scale =\n", 2, true},
      {"scale = 16\n", 3, false},  // allowed, but larger than fits
      {"scale = 99999999999999999999\n", 2, true},
  };
  for (const Case& c : cases) {
    TempDir d;
    fs::create_directories(d / "config");
    WriteBytes(SettingsPath(d), c.file);
    testing::internal::CaptureStderr();
    Session s(d.path());
    s.Do(SettingsLine(d) + "screen 1280 1200\ndensity 2\nstart");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.State()["WindowScale"], c.want) << c.file;
    // One line, naming the damage.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.told ? 1 : 0) << c.file << err;
    EXPECT_EQ(err.find("is damaged") != std::string::npos, c.told) << c.file << err;
    // Left as it is until the player chooses.
    EXPECT_EQ(ReadBytes(SettingsPath(d)), c.file);
  }
}

// A backend whose window's size is not the game's (the browser page's
// fit): the headless one, offering no sizes.
struct PageBackend : platform::HeadlessBackend {
  platform::ScaleRange Scales() override { return {}; }
  int Scale() override { return 1; }
  void SetScale(int n) override { asked.push_back(n); }
  std::vector<int> asked;
};

TEST(WindowSize, WhereThePageSizesTheWindowTheKeysChangeNothing) {
  TempDir d;
  fs::create_directories(d / "config");
  WriteBytes(SettingsPath(d), "scale = 3\n");
  PageBackend backend;
  {
    platform::Ui ui(backend);
    app::Game game(ui, d.path());
    game.settings = kel::SettingsFile(d / "config");
    game.CommandScale = 2;
    game.Main();
    for (int key : {platform::kKeyPlus, platform::kKeyMinus, platform::kKeyZero}) {
      platform::InputEvent ev;
      ev.kind = platform::InputEvent::KeyDown;
      ev.key = key;
      ev.mods = platform::kModCtrl;
      ui.Dispatch(ev);
    }
    EXPECT_EQ(game.settings.Values().Scale, 3);
    EXPECT_EQ(game.s.Mode, 0);
    EXPECT_FALSE(game.FocusShown());
  }
  EXPECT_EQ(backend.asked, std::vector<int>{});
  EXPECT_EQ(ReadBytes(SettingsPath(d)), "scale = 3\n");
}

TEST(WindowSize, TheScriptsSettingsAreChecked) {
  TempDir d;
  for (const char* bad : {"density 0\nstart\n", "density 17\nstart\n", "scale -1\nstart\n",
                          "scale 17\nstart\n", "start\nscale 2\n", "start\ndensity 2\n", "scale\nstart\n"})
    EXPECT_EQ(RunScript(d.path(), bad).rc, 2) << bad;
  EXPECT_EQ(RunScript(d.path(), "density 16\nscale 0\nstart\nkey ctrl+plus\nkey ctrl+keypad_0\n").rc, 0);
}

}  // namespace
}  // namespace kel::test
