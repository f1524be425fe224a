// What a player may call up at any time: the help, the look at the goal and
// the sound off and on. None of it may change the game: each is checked
// against the same game played without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "app/help.h"
#include "core/settings.h"
#include "platform/desktop/program.h"
#include "platform/gfx/text.h"
#include "platform/host/i18n.h"
#include "script_helpers.h"

namespace kel::test {
namespace {

using app::kBoard;
using app::kEnd;
using app::kStart;

// A game under way: the moon dealt, a tile moved from the tray to the board.
std::string Deal() {
  return Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 300\n" + Click(SlotAt(0, 0)) + "\n" +
         Click(Cell(5)) + "\n" + Click(Cell(5)) + "\nwait 300";
}
std::string Dealt() { return "seed 9\nstart\n" + Deal(); }

// The state a player could tell apart, without the frames counted.
Json Game(Json st) {
  st.erase("presents");
  return st;
}

TEST(Help, HoldsTheGameWhileUpAndClosesByEachOfItsWays) {
  struct Case {
    const char* name;
    std::string close;
  };
  const Case cases[] = {
      {"Escape", "key escape"},
      {"Enter", "key return"},
      {"keypad Enter", "key enter"},
      {"F1", "key f1"},
      {"?", "key question"},
      {"a click over Start", Click(HotSpot(kStart))},
      {"a right click", Click(Cell(0), "right")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    Session s(d.path());
    s.Do(Dealt());
    const Surface before = s.Shot();
    const Json was = s.State();
    s.Query("sounds");
    s.Do("key f1");
    Json st = s.State();
    EXPECT_TRUE(st["Help"]["Visible"].get<bool>());
    const int presents = st["presents"].get<int>();
    // Over the whole window: the card, and the window dimmed around it.
    const Surface up = s.Shot();
    EXPECT_EQ(up.At(2, 2), (before.At(2, 2) >> 1) & 0x7F7F7F);
    EXPECT_FALSE(SameRegion(up, 40, 40, before, 40, 40, 300, 300));
    // Held: time passes, the clock and the animation do not, and nothing is drawn.
    s.Do("wait 5000");
    st = s.State();
    EXPECT_EQ(st["LblTime"], was["LblTime"]);
    EXPECT_EQ(st["SpritePos"], was["SpritePos"]);
    EXPECT_EQ(st["presents"], presents) << "frames drawn while the help is up";
    // Nothing else answers: keys, the wheel, the sound, the goal.
    s.Do("key s\nkey left\nkey tab\nkey m\nkey i\nkey p\nwheel 100 320 2\nmove 100 100 left");
    st = s.State();
    EXPECT_TRUE(st["Help"]["Visible"].get<bool>());
    EXPECT_EQ(Game(st)["Pieces"], was["Pieces"]);
    EXPECT_EQ(st["Hsr01"], was["Hsr01"]);
    EXPECT_EQ(st["Paused"], was["Paused"]);
    EXPECT_EQ(st["settings"], was["settings"]);
    EXPECT_FALSE(st["Goal"]["Visible"].get<bool>());
    EXPECT_EQ(st["Window"], was["Window"]);
    EXPECT_EQ(s.Query("sounds"), Json::array());
    // Closed, and the press that closed it went nowhere else.
    s.Do(c.close);
    st = s.State();
    EXPECT_FALSE(st["Help"]["Visible"].get<bool>());
    EXPECT_EQ(st["Pieces"], was["Pieces"]);
    EXPECT_EQ(st["SelStage"], was["SelStage"]);
    EXPECT_EQ(s.Query("sounds"), Json::array());
    EXPECT_TRUE(SameRegion(s.Shot(), 0, 0, before, 0, 0, 380, 390)) << "the window as it was";
    // And the game goes on.
    s.Do("wait 1200");
    st = s.State();
    EXPECT_NE(st["SpritePos"], was["SpritePos"]);
    EXPECT_NE(st["LblTime"], was["LblTime"]);
  }
}

TEST(Help, OpensOverEveryStageAndOverItsMenus) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 9\nstart\nkey question");
  EXPECT_TRUE(s.State()["Help"]["Visible"].get<bool>()) << "at picture choice";
  s.Do("key escape\n" + Deal() + "\n" + Click(HotSpot(app::kPause)) + "\nkey f1");
  EXPECT_TRUE(s.State()["Help"]["Visible"].get<bool>()) << "paused";
  s.Do("key escape\n" + Click(HotSpot(kEnd)) + "\nkey f1");
  Json st = s.State();
  EXPECT_TRUE(st["Help"]["Visible"].get<bool>()) << "over the End menu";
  // Its Escape closes the help, not the menu.
  s.Do("key escape");
  st = s.State();
  EXPECT_FALSE(st["Help"]["Visible"].get<bool>());
  EXPECT_TRUE(st["Overlay"]["Visible"].get<bool>());
  EXPECT_EQ(st["Mode"], 9);
}

// Every line of the help in every language fits the room its column gives
// it and stays above the line at the card's foot; none starts or ends with
// a space, and every character is drawn.
struct HelpLanguages : testing::Test {
  void TearDown() override { platform::UseLanguages({}, ""); }
};

TEST_F(HelpLanguages, EveryLanguagesTextFitsItsLines) {
  for (const char* lang : {"", "en", "de", "fr", "es", "zh_CN"}) {
    SCOPED_TRACE(*lang ? lang : "ja");
    platform::UseLanguages(platform::LocaleFolder(platform::ProgramFolder()), lang);
    app::HelpView v;
    v.Build(app::TextFace(), platform::Ui::kWidth, platform::Ui::kHeight);
    ASSERT_GT(v.Lines().size(), 20u);
    const platform::Font body{app::TextFace(), 9, false};
    for (const app::HelpView::Line& l : v.Lines()) {
      ASSERT_FALSE(l.text.empty());
      EXPECT_NE(l.text.front(), ' ') << l.text;
      EXPECT_NE(l.text.back(), ' ') << l.text;
      EXPECT_LE(l.width, l.room) << l.text;
      EXPECT_LE(l.x + l.width, v.Card().w - 8) << l.text;
      EXPECT_TRUE(platform::TextCovered(body, l.text)) << l.text;
    }
    EXPECT_LE(v.TextBottom() + 4, v.HintTop()) << "the texts run into the foot";
    // In the player's language: the title and a step as the catalogue has them.
    bool step = false;
    for (const auto& l : v.Lines())
      step = step || l.text.rfind(platform::Tr("タイルをクリックすると、赤い枠で選ばれます。"), 0) == 0;
    EXPECT_TRUE(step || !platform::CjkTexts()) << "a step's first line";
  }
}

TEST(Goal, HoldingIShowsThePictureAndLeavesTheGameAsItWas) {
  TempDir a, b;
  Session with(a.path()), without(b.path());
  with.Do(Dealt());
  without.Do(Dealt());
  const Surface board = with.Shot();
  const Json clock = with.State()["LblTime"];
  with.Do("key i\nwait 1900");
  without.Do("wait 1900");
  EXPECT_TRUE(with.State()["Goal"]["Visible"].get<bool>());
  // The whole picture, upright, as the animation has it now, over the board.
  const Surface shown = with.Shot();
  EXPECT_TRUE(SameRegion(shown, kBoard.x, kBoard.y, with.SurfaceNamed("PicWork(0)"), 0, 0, 256, 256));
  EXPECT_FALSE(SameRegion(shown, kBoard.x, kBoard.y, board, kBoard.x, kBoard.y, 256, 256));
  // The rest of the window goes on as ever: the clock, the buttons, the tray.
  const Surface plain = without.Shot();
  EXPECT_TRUE(SameRegion(shown, 266, 0, plain, 266, 0, 380 - 266, 390));
  EXPECT_TRUE(SameRegion(shown, 0, 269, plain, 0, 269, 380, 390 - 269));
  EXPECT_NE(without.State()["LblTime"], clock) << "the clock ran";
  // Let go, the board is back as the game without the look has it.
  with.Do("keyup i\nwait 100");
  without.Do("wait 100");
  const Json w = with.State(), wo = without.State();
  EXPECT_FALSE(w["Goal"]["Visible"].get<bool>());
  EXPECT_EQ(Game(w), Game(wo));
  EXPECT_TRUE(SameRegion(with.Shot(), 0, 0, without.Shot(), 0, 0, 380, 390));
}

TEST(Goal, OnlyInPlayAndOnlyWhileIIsHeld) {
  struct Case {
    const char* name;
    std::string before, during;
    bool shown;
  };
  const std::string dealt = Dealt();
  const Case cases[] = {
      {"picture choice", "seed 9\nstart\n" + Click(SlotAt(0, 0)), "", false},
      {"paused", dealt + "\n" + Click(HotSpot(app::kPause)), "", false},
      {"End menu", dealt + "\n" + Click(HotSpot(kEnd)), "", false},
      {"playing", dealt, "", true},
      {"another key", dealt, "key tab", false},
      {"a press of the mouse", dealt, "click 320 122", false},
      {"the help", dealt, "key f1", false},
      {"I again, as it repeats", dealt, "key i", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    Session s(d.path());
    s.Do(c.before + "\nkey i\n" + c.during);
    EXPECT_EQ(s.State()["Goal"]["Visible"].get<bool>(), c.shown);
  }
}

TEST(SoundToggle, MSilencesEverySoundAndIsRememberedAcrossARestart) {
  TempDir d;
  const std::string folder = "settings " + (d / "config").string() + "\n";
  // Every kind of sound: a tile, a button, a refusal, a menu's chime.
  const std::string noisy = Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200\n" +
                            Click(SlotAt(1, 0), "right") + "\n" + Click(HotSpot(kEnd)) + "\n" +
                            Click(MenuAt(125)) + "\n";
  {
    Session s(d.path());
    s.Do(folder + "seed 9\nstart\n" + noisy);
    EXPECT_EQ(s.Query("sounds"), Json::array({54, 55, 56, 55, 57}));
    s.Do("key m");
    Json st = s.State();
    EXPECT_EQ(st["settings"]["Sound"], false);
    EXPECT_EQ(st["Notice"], Json::array({"サウンド オフ"}));
    s.Do(noisy);  // 200 ms of it
    EXPECT_EQ(s.Query("sounds"), Json::array());
    // The notice goes after a second and a half.
    s.Do("wait 1250");
    EXPECT_EQ(s.State()["Notice"].size(), 1u);
    s.Do("wait 100");
    EXPECT_EQ(s.State()["Notice"], Json::array());
  }
  EXPECT_NE(ReadBytes(d / "config" / kel::SettingsFile::kName).find("sound = off"), std::string::npos);
  // The next start is silent too, until M again.
  Session s(d.path());
  s.Do(folder + "language de\nseed 9\nstart\n" + noisy);
  EXPECT_EQ(s.Query("sounds"), Json::array());
  s.Do("key m");
  Json st = s.State();
  EXPECT_EQ(st["settings"]["Sound"], true);
  EXPECT_EQ(st["Notice"], Json::array({"Ton an"}));
  s.Do(Click(SlotAt(0, 0)));
  EXPECT_EQ(s.Query("sounds"), Json::array({54}));
  EXPECT_NE(ReadBytes(d / "config" / kel::SettingsFile::kName).find("sound = on"), std::string::npos);
}

TEST(SoundToggle, AChoiceThatCannotBeWrittenHoldsForTheRunAndSaysSo) {
  TempDir d;
  WriteBytes(d / "file", "not a folder");
  testing::internal::CaptureStderr();
  Session s(d.path());
  s.Do("settings " + (d / "file" / "kel").string() + "\nstart\nkey m");
  const std::string err = testing::internal::GetCapturedStderr();
  const Json st = s.State();
  EXPECT_EQ(st["settings"]["Sound"], false);
  EXPECT_EQ(st["Notice"], Json::array({"サウンド オフ", "この設定はセーブできませんでした。"}));
  EXPECT_NE(err.find((d / "file").string()), std::string::npos) << err;
  s.Do(Click(SlotAt(0, 0)));
  EXPECT_EQ(s.Query("sounds"), Json::array());
  // Told for longer: a sentence takes longer to read.
  s.Do("wait 2000");
  EXPECT_EQ(s.State()["Notice"].size(), 2u);
  s.Do("wait 1100");
  EXPECT_EQ(s.State()["Notice"], Json::array());
}

}  // namespace
}  // namespace kel::test
