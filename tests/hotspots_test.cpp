// Which of the six hot spots react after each event, with and without a
// saved game: one row per event, the flags compared with the ones before it.
#include <gtest/gtest.h>

#include "script_helpers.h"

using namespace kel::test;

namespace {

// A save.dat made by the game itself: choose, deal, save and quit.
std::string MakeSave() {
  TempDir d;
  Session s(d.path());
  // The wait lets the deal finish before End opens its menu; the menu row at 85 saves and quits.
  s.Do("seed 9\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200\n" +
       Click(HotSpot(kEnd)) + "\n" + Click(MenuAt(85)));
  s.Finish();
  // The bytes are copied out here because the folder is local to this function.
  return ReadBytes(d / "save.dat");
}

// Keeps the order of the array in the state, so a flag's index is the hot spot's own number, as in
// kStart.
std::vector<bool> Flags(const Json& st) {
  std::vector<bool> f;
  for (const Json& b : st["Lblbutton"]) f.push_back(b.get<bool>());
  return f;
}

}  // namespace

TEST(HotSpots, EnabledStateAfterEachEvent) {
  static const std::string saved = MakeSave();
  ASSERT_FALSE(saved.empty());
  const std::string choose = Click(SlotAt(0, 0));
  // Already contains the picture choice, so rows built on it must not add choose again.
  const std::string deal = choose + "\n" + Click(HotSpot(kStart)) + "\nwait 200";
  const std::string pause = Click(HotSpot(kPause));
  const std::string endMenu = Click(HotSpot(kEnd));
  const std::string loadMenu = Click(HotSpot(kLoad));
  struct Row {
    const char* event;
    std::string before, action;
    // Per hot spot: '1' on, '0' off, '-' unchanged, 's' on when a game is
    // saved and otherwise unchanged.
    const char* want;
  };
  // A '-' depends on the setup: after "End menu, another picture" the flags were all off, so
  // "-1s---" means 010000 without a save and 011000 with one.
  const Row rows[] = {
      {"window created", "", "", "01s000"},
      {"picture picked", "", choose, "1-----"},
      {"Start released: the deal", choose, Click(HotSpot(kStart)), "11s111"},
      {"Pause, pausing", deal, pause, "0---00"},
      {"Pause, resuming", deal + "\n" + pause, pause, "1---11"},
      {"End menu opened", deal, endMenu, "000000"},
      {"Load menu opened (saved)", deal, loadMenu, "000000"},
      {"End menu, another picture", deal + "\n" + endMenu, Click(MenuAt(105)), "-1s---"},
      {"End menu, back", deal + "\n" + endMenu, Click(MenuAt(125)), "11s111"},
      {"Load menu, back during play", deal + "\n" + loadMenu, Click(MenuAt(85)), "-1s111"},
      {"Load menu, back while choosing", loadMenu, Click(MenuAt(85)), "-1s---"},
      {"Load menu, continue", deal + "\n" + loadMenu, Click(MenuAt(65)), "11s111"},
  };
  for (bool withSave : {false, true}) {
    for (const Row& r : rows) {
      // The setup is searched too, since some rows open the Load menu there and only click inside
      // it in the action.
      bool needsSave = r.action == loadMenu || r.before.find(loadMenu) != std::string::npos;
      if (needsSave && !withSave) continue;  // Load is off without a saved game
      SCOPED_TRACE(std::string(r.event) + (withSave ? ", saved" : ", no save"));
      TempDir d;
      if (withSave) WriteBytes(d / "save.dat", saved);
      Session s(d.path());
      s.Do("seed 4\nstart");
      if (!r.before.empty()) s.Do(r.before);
      std::vector<bool> before = Flags(s.State());
      // This row has no action, so both readings would be equal and 's' would pass whatever the
      // flag was; an all-off baseline makes 's' demand off when nothing is saved.
      if (r.event == std::string("window created")) before.assign(6, false);
      if (!r.action.empty()) s.Do(r.action);
      std::vector<bool> after = Flags(s.State());
      for (int i = 0; i < 6; ++i) {
        bool want = r.want[i] == '1'   ? true
                    : r.want[i] == '0' ? false
                    : r.want[i] == 's' ? (withSave || before[i])
                                       : before[i];
        EXPECT_EQ(after[i], want) << "hot spot " << i;
      }
    }
  }
}

TEST(HotSpots, ClearStopsThemAllAndTheClosingEndOpensEndAndLoad) {
  for (bool withSave : {false, true}) {
    SCOPED_TRACE(withSave ? "saved" : "no save");
    TempDir d;
    if (withSave) {
      // Built once, on the saved pass, and separate from the other test's copy so that either test
      // can run alone.
      static const std::string saved = MakeSave();
      WriteBytes(d / "save.dat", saved);
    }
    Session s(d.path());
    s.Do("seed 4\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200");
    SolveByClicks(s, 100);
    // Gives the closing animation time to end; Mode 0 below confirms the game is back at picture
    // choice before the flags are compared.
    s.Do("wait 300");
    Json st = s.State();
    ASSERT_EQ(st["Mode"], 0);
    // Start stays off until a picture is picked again, and Load follows the save alone.
    std::vector<bool> want = {false, true, withSave, false, false, false};
    EXPECT_EQ(Flags(st), want);
  }
}
