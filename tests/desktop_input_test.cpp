// Input as a real desktop delivers it: chords of buttons on a hot spot,
// double clicks of the right and middle buttons, presses swallowed by a
// disabled control, and window-manager moves between drags. Every run keeps
// the state one the game can be in.
#include <random>
#include <set>
#include <sstream>

#include "core/invariants.h"
#include "script/kel_script.h"
#include "script_helpers.h"

namespace kel::test {
namespace {

std::string At(Pt p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// A folder holding a saved game, so Load is offered at start-up.
void MakeSave(const fs::path& dir) {
  ScriptResult r =
      RunScript(dir, "seed 3\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) +
                         "\nwait 1500\n" + Click(HotSpot(kEnd)) + "\n" + Click(MenuAt(90)) + "\n");
  ASSERT_EQ(r.rc, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir / "save.dat"));
}

TEST(Chords, AHotSpotActsOnceOnTheReleaseOfTheButtonThatPressedIt) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;  // "down|up BUTTON" on the Load hot spot
  };
  const Case cases[] = {
      {"middle clicked while left is held", {"down left", "down middle", "up middle", "up left"}},
      {"left let go first", {"down left", "down middle", "up left", "up middle"}},
      {"right joins", {"down left", "down right", "up right", "up left"}},
      {"middle presses first", {"down middle", "down left", "up left", "up middle"}},
      {"all three", {"down left", "down middle", "down right", "up middle", "up right", "up left"}},
  };
  const std::string load = At(HotSpot(kLoad));
  for (bool playing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (playing ? ", during play" : ", during picture choice"));
      TempDir d;
      MakeSave(d.path());
      Session s(d.path());
      s.Do("start");
      if (playing) s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)));
      s.Query("sounds");
      for (const std::string& step : c.steps) {
        const auto space = step.find(' ');
        s.Do(step.substr(0, space) + " " + load + " " + step.substr(space + 1));
      }
      Json st = s.State();
      EXPECT_EQ(st["Mode"], playing ? 7 : 6) << "the Load menu opens once";
      EXPECT_EQ(st["Overlay"]["Visible"], true);
      EXPECT_EQ(s.Query("sounds"), Json::array({55})) << "one press sound";
      // The menu answers: back to where the player was, and Load works again.
      s.Do(Click(MenuAt(90)));
      st = s.State();
      EXPECT_EQ(st["Mode"], playing ? 1 : 0);
      EXPECT_EQ(st["Overlay"]["Visible"], false);
      EXPECT_EQ(st["Lblbutton"][kLoad], true);
      s.Do(Click(HotSpot(kLoad)));
      EXPECT_EQ(s.State()["Mode"], playing ? 7 : 6);
    }
  }
}

TEST(Chords, TheOtherButtonOfAChordOpensNothing) {
  // Right clicked while left holds End during play: only the left release
  // opens the End menu.
  TempDir d;
  MakeSave(d.path());
  Session s(d.path());
  s.Do("start\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)));
  s.Do("down " + At(HotSpot(kEnd)) + " left\nclick " + At(HotSpot(kEnd)) + " right");
  EXPECT_EQ(s.State()["Mode"], 1) << "a chord's other release opens nothing";
  s.Do("up " + At(HotSpot(kEnd)) + " left");
  EXPECT_EQ(s.State()["Mode"], 9);
}

TEST(DoubleClicks, OnlyTheLeftButtonDoubleClicks) {
  struct Case {
    const char* button;
    int stage;  // after a double click on tray slot 0, then on board cell 5
    std::vector<int> sounds;
  };
  const Case cases[] = {
      {"left", 3, {54, 54}},
      {"right", 0, {56, 56}},
      {"middle", 0, {56, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    TempDir d;
    Session s(d.path());
    s.Do("seed 5\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)));
    s.Query("sounds");
    s.Do("dblclick " + At(SlotAt(0, 0)) + " " + c.button);
    Json st = s.State();
    EXPECT_EQ(st["SelStage"], c.stage);
    EXPECT_EQ(s.Query("sounds"), Json(c.sounds));
    if (std::string(c.button) != "left") {
      s.Do("dblclick " + At(Cell(5)) + " " + c.button);
      st = s.State();
      EXPECT_EQ(st["SelStage"], 0) << "a board double click with this button picks nothing";
      EXPECT_EQ(st["ShpSel"][0]["Left"], -99);
    }
  }
}

TEST(WindowDrag, OnlyAPressTheSkinTookAnchorsADrag) {
  struct Case {
    const char* what;
    std::string before;  // lines before the slide
    Pt press;            // the press that slides onto the frame at (3, 200)
    int left, top;       // the window afterwards
  };
  const Case cases[] = {
      {"on the board before a deal", "", Cell(5), 450, 317},
      {"on Pause during picture choice", Click(SlotAt(0, 0)), HotSpot(kPause), 450, 317},
      {"on the skin itself", "", {5, 190}, 448, 327},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    Session s(d.path());
    // A press on the skin far from the slide leaves its anchor behind.
    s.Do("start\ndown 370 300\nup 370 300");
    if (!c.before.empty()) s.Do(c.before);
    s.Do("down " + At(c.press) + "\nmove 3 200 left\nup 3 200");
    EXPECT_EQ(s.State()["Window"], Json({{"Left", c.left}, {"Top", c.top}}));
  }
}

TEST(WindowDrag, TheNextDragStartsWhereTheWindowManagerPutTheWindow) {
  TempDir d;
  Session s(d.path());
  s.Do("start\ndown 3 200\nmove 13 205 left\nup 13 205");
  EXPECT_EQ(s.State()["Window"], Json({{"Left", 460}, {"Top", 322}}));
  s.Do("moved 200 150");
  EXPECT_EQ(s.State()["Window"], Json({{"Left", 200}, {"Top", 150}}));
  s.Do("down 3 200\nmove 6 203 left\nup 6 203");
  EXPECT_EQ(s.State()["Window"], Json({{"Left", 203}, {"Top", 153}}))
      << "the grabbed point stays under the pointer";
}

// Random presses, releases, chords, double clicks, moves and waits over the
// whole window, from picture choice with a saved game on offer: after every
// line the state is one the game can be in.
TEST(RandomInput, EveryLineLeavesAStateTheGameCanBeIn) {
  TempDir save;
  MakeSave(save.path());
  // clang-format off
  const std::vector<Pt> targets = {
      HotSpot(kStart), HotSpot(kEnd),  HotSpot(kLoad),  HotSpot(kPause), HotSpot(kMirrorLR),
      HotSpot(kMirrorTB), SlotAt(0, 0), SlotAt(1, 0), SlotAt(3, 0),    Cell(0),
      Cell(5),         Cell(15),       MenuAt(70),      MenuAt(90),      MenuAt(110),
      MenuAt(130),     {3, 200},       {370, 300},      TrackRight(),    ArrowLeft()};
  // clang-format on
  const char* const buttons[] = {"left", "left", "left", "right", "middle"};
  std::mt19937 rng(1214);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::set<int> modes;
  for (int run = 0; run < 24; ++run) {
    TempDir d;
    fs::copy_file(save / "save.dat", d / "save.dat");
    std::string script = "seed " + std::to_string(run) + "\nstart\n";
    std::set<std::string> held;
    for (int line = 0; line < 250; ++line) {
      Pt p = targets[pick(static_cast<int>(targets.size()))];
      if (pick(4) == 0) p = {pick(380), pick(390)};
      const std::string b = buttons[pick(5)];
      switch (pick(8)) {
        case 0:
        case 1: script += "click " + At(p) + " " + b + "\n"; break;
        case 2:
          if (held.insert(b).second) script += "down " + At(p) + " " + b + "\n";
          break;
        case 3:
          if (held.erase(b)) script += "up " + At(p) + " " + b + "\n";
          break;
        case 4: script += "dblclick " + At(p) + " " + b + "\n"; break;
        case 5:
          script += "move " + At(p) + " " + (held.empty() ? std::string("none") : *held.begin()) + "\n";
          break;
        case 6: script += "wait " + std::to_string(pick(400)) + "\n"; break;
        default: script += "tick clock\n"; break;
      }
    }
    std::istringstream in(script);
    std::ostringstream out, err;
    int line = 0;
    std::string broken;
    const int rc = script::Run(in, out, err, d.path(), [&](const State& s) {
      ++line;
      modes.insert(s.Mode);
      if (broken.empty()) {
        broken = StateBroken(s);
        if (!broken.empty()) broken = "line " + std::to_string(line) + ": " + broken;
      }
    });
    ASSERT_EQ(rc, 0) << err.str();
    ASSERT_EQ(broken, "") << "run " << run << ", after " << line << " lines:\n" << script;
  }
  // The runs reach every menu, so the check saw each of them.
  for (int m : {0, 1, 6, 7, 9}) EXPECT_TRUE(modes.count(m)) << "mode " << m << " never came up";
}

}  // namespace
}  // namespace kel::test
