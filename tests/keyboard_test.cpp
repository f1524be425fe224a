// The game by keyboard: how the focus moves, and that every key does what
// the click it stands for does (state, sounds and faces) in every mode of
// the enabled-state table; the wheel over the tray.
#include <gtest/gtest.h>

#include "app/layout.h"
#include "platform/forms/focus_frame.h"
#include "play/focus.h"
#include "script_helpers.h"

using namespace kel::test;
using kel::Focus;
using kel::FocusMove;

namespace {

// The focus over the game's own window.
Focus MoveFocus(const Focus& f, FocusMove m, int scroll) {
  return kel::MoveFocus(f, m, scroll, kel::app::kFocusLayout);
}
int ScrollToShow(int slot, int scroll) { return kel::ScrollToShow(slot, scroll, kel::app::kFocusLayout); }

TEST(Focus, ArrowsAndTabMoveIt) {
  struct Case {
    Focus::Area area;
    int index, scroll;
    FocusMove move;
    Focus::Area wantArea;
    int wantIndex;
  };
  using M = FocusMove;
  const Case cases[] = {
      {Focus::Board, 0, 0, M::Left, Focus::Board, 0},  // the left edge holds
      {Focus::Board, 0, 0, M::Up, Focus::Board, 0},    // so does the top
      {Focus::Board, 0, 0, M::Right, Focus::Board, 1},
      {Focus::Board, 0, 0, M::Down, Focus::Board, 4},
      {Focus::Board, 5, 0, M::Up, Focus::Board, 1},
      {Focus::Board, 5, 0, M::Left, Focus::Board, 4},
      {Focus::Board, 3, 0, M::Right, Focus::Buttons, 1},   // row 0 (y 12-76): End, the nearest
      {Focus::Board, 7, 0, M::Right, Focus::Buttons, 2},   // row 1 (y 76-140): Load
      {Focus::Board, 11, 0, M::Right, Focus::Buttons, 3},  // row 2 (y 140-204): Pause
      {Focus::Board, 15, 0, M::Right, Focus::Buttons, 5},
      {Focus::Board, 12, 0, M::Down, Focus::Tray, 0},  // the bottom row goes to the tray
      {Focus::Board, 13, 0, M::Down, Focus::Tray, 1},
      {Focus::Board, 15, 0, M::Down, Focus::Tray, 3},
      {Focus::Board, 12, 748, M::Down, Focus::Tray, 11},  // the slot under it, as scrolled
      {Focus::Tray, 0, 0, M::Left, Focus::Tray, 0},
      {Focus::Tray, 15, 748, M::Right, Focus::Tray, 15},
      {Focus::Tray, 4, 0, M::Right, Focus::Tray, 5},
      {Focus::Tray, 4, 0, M::Down, Focus::Tray, 4},
      {Focus::Tray, 1, 0, M::Up, Focus::Board, 13},
      {Focus::Tray, 3, 0, M::Up, Focus::Board, 15},
      {Focus::Tray, 4, 0, M::Up, Focus::Buttons, 5},  // right of the board
      {Focus::Tray, 13, 748, M::Up, Focus::Board, 14},
      {Focus::Buttons, 0, 0, M::Up, Focus::Buttons, 0},
      {Focus::Buttons, 0, 0, M::Down, Focus::Buttons, 1},
      {Focus::Buttons, 4, 0, M::Down, Focus::Buttons, 5},
      {Focus::Buttons, 5, 0, M::Down, Focus::Tray, 4},
      {Focus::Buttons, 0, 0, M::Left, Focus::Board, 3},
      {Focus::Buttons, 3, 0, M::Left, Focus::Board, 11},
      {Focus::Buttons, 5, 0, M::Left, Focus::Board, 15},
      {Focus::Buttons, 2, 0, M::Right, Focus::Buttons, 2},
      {Focus::Board, 6, 0, M::Next, Focus::Tray, 0},
      {Focus::Tray, 6, 0, M::Next, Focus::Buttons, 0},
      {Focus::Buttons, 3, 0, M::Next, Focus::Board, 0},
      {Focus::Board, 6, 0, M::Previous, Focus::Buttons, 0},
  };
  for (const Case& c : cases) {
    Focus f;
    f.area = c.area;
    f.index = c.index;
    Focus g = MoveFocus(f, c.move, c.scroll);
    EXPECT_EQ(g.area, c.wantArea) << c.area << "/" << c.index << " move " << static_cast<int>(c.move);
    EXPECT_EQ(g.index, c.wantIndex) << c.area << "/" << c.index << " move " << static_cast<int>(c.move);
  }
  // Tab comes back to where the focus was in each area.
  Focus f;
  f = MoveFocus(f, M::Right, 0);  // cell 1
  f = MoveFocus(f, M::Next, 0);   // tray 0
  f = MoveFocus(f, M::Right, 0);  // tray 1
  f = MoveFocus(f, M::Next, 0);   // buttons 0
  f = MoveFocus(f, M::Down, 0);   // End
  f = MoveFocus(f, M::Next, 0);
  EXPECT_EQ(f.area, Focus::Board);
  EXPECT_EQ(f.index, 1);
  f = MoveFocus(f, M::Next, 0);
  EXPECT_EQ(f.index, 1);
  f = MoveFocus(f, M::Next, 0);
  EXPECT_EQ(f.index, 1);
  // Out of range never indexes anything.
  Focus bad;
  bad.area = Focus::Buttons;
  bad.index = 99;
  EXPECT_EQ(MoveFocus(bad, M::Up, 0).index, 4);
}

TEST(Focus, GoesWhereAKeyCanActOrHides) {
  using A = Focus::Area;
  // What answers: picture choice (thumbnails 0-1 and End), a pause (the
  // buttons alone), play (everything), the clear (nothing).
  kel::FocusAnswers choosing, paused, playing, stopped;
  choosing.area = {false, true, true};
  choosing.slots[0] = choosing.slots[1] = true;
  paused.area = {false, false, true};
  playing.slots.fill(true);
  stopped.area = {false, false, false};
  struct Case {
    const char* name;
    A area;
    int index;
    const kel::FocusAnswers& now;
    bool shown;
    A wantArea;
    int wantIndex;
  };
  const Case cases[] = {
      {"on the board in play", A::Board, 15, playing, true, A::Board, 15},
      {"on a slot in play", A::Tray, 9, playing, true, A::Tray, 9},
      {"the board at picture choice", A::Board, 15, choosing, true, A::Tray, 0},
      {"a slot past the thumbnails", A::Tray, 9, choosing, true, A::Tray, 1},
      {"a thumbnail", A::Tray, 1, choosing, true, A::Tray, 1},
      {"a button at picture choice", A::Buttons, 0, choosing, true, A::Buttons, 0},
      {"the board in a pause", A::Board, 3, paused, true, A::Buttons, 0},
      {"the tray in a pause", A::Tray, 3, paused, true, A::Buttons, 0},
      {"the clear", A::Board, 15, stopped, false, A::Board, 15},
  };
  for (const Case& c : cases) {
    Focus f;
    f.area = c.area;
    f.index = c.index;
    f.last[c.area] = c.index;
    EXPECT_EQ(kel::FocusWhereItActs(f, c.now), c.shown) << c.name;
    EXPECT_EQ(f.area, c.wantArea) << c.name;
    EXPECT_EQ(f.index, c.wantIndex) << c.name;
  }
  // Tab and the arrows go on from where it went.
  Focus f;
  f.last = {15, 7, 3};
  ASSERT_TRUE(kel::FocusWhereItActs(f, paused));
  EXPECT_EQ(f.area, A::Buttons);
  EXPECT_EQ(f.index, 3);
  EXPECT_EQ(f.last[A::Board], 0) << "where it was on the board, to come back to";
}

TEST(Focus, TheTrayScrollsToShowTheSlotWithItsFrame) {
  EXPECT_EQ(ScrollToShow(0, 0), 0);
  EXPECT_EQ(ScrollToShow(4, 0), 0);  // 273..340 inside 342
  EXPECT_EQ(ScrollToShow(5, 0), 68 * 5 + 70 - 342);
  EXPECT_EQ(ScrollToShow(15, 0), 748);
  EXPECT_EQ(ScrollToShow(0, 748), 0);
  EXPECT_EQ(ScrollToShow(10, 748), 68 * 10 + 1);
  EXPECT_EQ(ScrollToShow(12, 748), 748);  // already whole: unchanged
  for (int k = 0; k < 16; ++k)
    for (int from : {0, 100, 400, 748}) {
      const int v = ScrollToShow(k, from);
      EXPECT_GE(68 * k + 1, v) << k << " from " << from;
      EXPECT_LE(68 * k + 70, v + 342) << k << " from " << from;
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 748);
    }
}

// ---------------------------------------------------------------------------
// Every key against the click it stands for.

// A game saved with fifteen tiles home: loading it and placing the last
// one clears the puzzle.
struct NearlySolved {
  std::string save;
  int slot = 0, mirror = 0;
};

const NearlySolved& Nearly() {
  static const NearlySolved n = [] {
    NearlySolved r;
    TempDir d;
    Session s(d.path());
    s.Do("seed 4\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200");
    for (int p = 0; p < 15; ++p) {
      PutOnCell(s, p, p);
      Unmirror(s, p);
    }
    Json st = s.State();
    r.slot = st["Pieces"][15]["Slot"].get<int>();
    r.mirror = st["Pieces"][15]["Mirror"].get<int>();
    s.Do(Click(HotSpot(kEnd)) + "\n" + Click(MenuAt(85)));
    s.Finish();
    r.save = ReadBytes(d / "save.dat");
    return r;
  }();
  return n;
}

std::string ShowSlotByTrack(int k) {
  std::string out;
  for (int i = 4; i < k; ++i) out += Click(TrackRight()) + "\n";
  return out;
}

struct Scenario {
  const char* name;
  std::string prefix;
  bool menu;
  int rows = 0;  // an open menu's
  int lit = -1;  // the row the pointer lit
  bool damagedSave = false;
};

// Load the nearly solved game and place its last tile: the puzzle clears
// and the closing animation runs to its end. Built when a test runs, never
// while the tests are listed.
std::string ClearedPrefix() {
  const std::string loadMenu = Click(HotSpot(kLoad));
  const NearlySolved& n = Nearly();
  std::string last = loadMenu + "\n" + Click(MenuAt(65)) + "\n" + ShowSlotByTrack(n.slot) +
                     Click(SlotAt(n.slot, 68 * std::max(0, n.slot - 4))) + "\n";
  if (n.mirror & 1) last += Click(HotSpot(kMirrorLR)) + "\n";
  if (n.mirror & 2) last += Click(HotSpot(kMirrorTB)) + "\n";
  last += Click(Cell(15)) + "\n" + Click(Cell(15)) + "\nwait 400";
  return last;
}

std::vector<Scenario> Scenarios() {
  const std::string choose = Click(SlotAt(0, 0));
  const std::string deal = choose + "\n" + Click(HotSpot(kStart)) + "\nwait 200";
  const std::string pause = Click(HotSpot(kPause));
  const std::string endMenu = Click(HotSpot(kEnd));
  const std::string loadMenu = Click(HotSpot(kLoad));
  const std::string trayPick = deal + "\n" + Click(SlotAt(0, 0));
  const std::string boardPick = trayPick + "\n" + Click(Cell(0)) + "\n" + Click(Cell(0));
  return {
      {"start-up", "", false},
      {"picture picked", choose, false},
      {"dealt", deal, false},
      {"tray tile picked", trayPick, false},
      {"board tile picked", boardPick, false},
      {"board tile, empty slot marked", boardPick + "\n" + Click(SlotAt(0, 0)), false},
      {"paused", deal + "\n" + pause, false},
      {"resumed", deal + "\n" + pause + "\n" + pause, false},
      {"End menu", deal + "\n" + endMenu, true, 4},
      {"End menu, row lit", deal + "\n" + endMenu + "\nmove 100 95", true, 4, 1},
      {"End menu, another picture", deal + "\n" + endMenu + "\n" + Click(MenuAt(105)), false},
      {"End menu, back", deal + "\n" + endMenu + "\n" + Click(MenuAt(125)), false},
      {"Load menu during play", deal + "\n" + loadMenu, true, 2},
      {"Load menu while choosing", loadMenu, true, 2},
      {"Load menu, back during play", deal + "\n" + loadMenu + "\n" + Click(MenuAt(85)), false},
      {"Load menu, back while choosing", loadMenu + "\n" + Click(MenuAt(85)), false},
      {"Load menu, continue", loadMenu + "\n" + Click(MenuAt(65)), false},
      {"Load menu, continue, save damaged", loadMenu + "\n" + Click(MenuAt(65)), false, 0, -1, true},
      {"cleared, closing finished", "@cleared", false},
  };
}

// A key (with the keys that put the focus in place) and the click it
// stands for, given where the focus keys left the focus.
struct KeyCase {
  std::string name, focusKeys, key;
  std::function<std::string(const struct Aim&)> click;
};

// What a click must aim by: the open menu's rows, the row lit before the
// final key, and where the focus is: the point a key presses there, and the
// board cell a key on a button presses instead.
struct Aim {
  int rows, lit;
  Pt focus, lastCell;
  bool onButton;
};

std::string Repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\n";
  return out;
}

std::vector<KeyCase> PlayKeys() {
  std::vector<KeyCase> v;
  // Enter and Space click where the focus is; Escape right-clicks there, or
  // on the board's last focused cell from a button. Where the board
  // answers, the first key shows the focus on cell 0 and the names say
  // where the keys take it; elsewhere it starts where a key can act.
  const auto enter = [](const Aim& a) { return Click(a.focus); };
  const auto escape = [](const Aim& a) { return Click(a.onButton ? a.lastCell : a.focus, "right"); };
  v.push_back({"enter on cell 0", "key left\n", "key return", enter});
  v.push_back({"space on cell 5", "key left\nkey right\nkey down\n", "key space", enter});
  v.push_back({"keypad enter on cell 15", "key left\n" + Repeat("key right", 3) + Repeat("key down", 3),
               "key enter", enter});
  v.push_back({"escape on cell 6", "key left\nkey right\nkey right\nkey down\n", "key escape", escape});
  for (int k : {0, 1, 2, 7})
    v.push_back({"enter on slot " + std::to_string(k), "key left\nkey tab\n" + Repeat("key right", k),
                 "key return", enter});
  v.push_back({"escape on slot 2", "key left\nkey tab\nkey right\nkey right\n", "key escape", escape});
  for (int i = 0; i < 6; ++i)
    v.push_back({"enter on button " + std::to_string(i),
                 "key left\nkey tab\nkey tab\n" + Repeat("key down", i), "key return", enter});
  v.push_back({"escape on a button", "key left\nkey right\nkey tab\nkey tab\n", "key escape", escape});
  const std::pair<const char*, int> shortcuts[] = {{"h", kMirrorLR}, {"v", kMirrorTB}, {"p", kPause},
                                                   {"s", kStart},    {"l", kLoad},     {"q", kEnd},
                                                   {"ctrl+q", kEnd}};
  for (const auto& [k, i] : shortcuts) {
    const Pt p = HotSpot(i);
    v.push_back(
        {std::string("shortcut ") + k, "", std::string("key ") + k, [p](const Aim&) { return Click(p); }});
  }
  // Keys that are the desktop's do nothing, as no click at all.
  v.push_back({"ctrl+h", "", "key ctrl+h", [](const Aim&) { return std::string(); }});
  v.push_back({"alt+q", "", "key alt+q", [](const Aim&) { return std::string(); }});
  return v;
}

std::vector<KeyCase> MenuKeys() {
  std::vector<KeyCase> v;
  auto y = [](int r) { return std::to_string(MenuRowMiddle(r).y); };
  auto lightRow = [=](int r) { return "move 100 " + y(r); };
  auto chooseRow = [=](int r) { return Click(MenuRowMiddle(r)); };
  // Down lights the row under the lit one (the first when none is), Up the
  // one above (the last when none is); both stop at the ends.
  auto down = [](const Aim& a) { return a.lit < 0 ? 0 : std::min(a.rows - 1, a.lit + 1); };
  auto up = [](const Aim& a) { return a.lit < 0 ? a.rows - 1 : std::max(0, a.lit - 1); };
  v.push_back({"down", "", "key down", [=](const Aim& a) { return lightRow(down(a)); }});
  v.push_back({"up", "", "key up", [=](const Aim& a) { return lightRow(up(a)); }});
  v.push_back({"down, enter", "key down\n", "key return", [=](const Aim& a) { return chooseRow(down(a)); }});
  v.push_back({"down, down, space", "key down\nkey down\n", "key space", [=](const Aim& a) {
                 Aim lit = a;
                 lit.lit = down(a);
                 return chooseRow(down(lit));
               }});
  v.push_back({"up, keypad enter", "key up\n", "key enter", [=](const Aim& a) { return chooseRow(up(a)); }});
  v.push_back({"enter", "", "key return", [=](const Aim& a) {
                 // Nothing lit: a release above the rows, which only sounds.
                 return a.lit < 0 ? Click({MenuRowMiddle(0).x, MenuAt(kel::app::kMenuFirstRowY / 2).y})
                                  : chooseRow(a.lit);
               }});
  v.push_back({"escape", "", "key escape", [=](const Aim& a) { return chooseRow(a.rows - 1); }});
  const std::pair<const char*, int> shortcuts[] = {{"h", kMirrorLR}, {"v", kMirrorTB}, {"p", kPause},
                                                   {"s", kStart},    {"l", kLoad},     {"q", kEnd}};
  for (const auto& [k, i] : shortcuts) {
    const Pt p = HotSpot(i);
    v.push_back(
        {std::string("shortcut ") + k, "", std::string("key ") + k, [p](const Aim&) { return Click(p); }});
  }
  for (const char* k : {"left", "right", "tab"})
    v.push_back(
        {std::string("ignored ") + k, "", std::string("key ") + k, [](const Aim&) { return std::string(); }});
  return v;
}

// What a player sees and hears after it: the state (less what only counts
// presents or the focus), the sounds, and the window with the focus frame
// gone (a press on the clock's label hides it and does nothing else).
struct Outcome {
  std::string sounds, state, shot;
};

Outcome Play(const fs::path& dir, const std::string& prefix, const std::string& focusKeys,
             const std::string& action, const std::string& saveBytes) {
  TempDir d;
  if (!saveBytes.empty()) WriteBytes(d / "save.dat", saveBytes);
  const fs::path shot = d / "shot.png";
  const std::string script = "seed 4\nstart\n" + prefix + "\n" + focusKeys + "sounds\n" + action +
                             "\nsounds\nstate\nclick 320 122\nshot " + shot.string() + "\n";
  ScriptResult r = RunScript(d.path(), script);
  (void)dir;
  EXPECT_EQ(r.rc, 0) << r.err << "\n" << script;
  Outcome o;
  std::istringstream lines(r.out);
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  o.sounds = second;
  Json st = Json::parse(third, nullptr, false);
  if (st.is_object()) {
    st.erase("presents");
    st.erase("Focus");
    st.erase("MenuRow");
  }
  o.state = st.dump();
  o.shot = ReadBytes(shot);
  return o;
}

// Where the focus keys leave the focus, as the game tells it, and the
// window pixels a click there must aim at.
Aim FocusAfter(const std::string& prefix, const std::string& focusKeys, const std::string& saveBytes,
               int rows, int lit) {
  TempDir d;
  if (!saveBytes.empty()) WriteBytes(d / "save.dat", saveBytes);
  ScriptResult r = RunScript(d.path(), "seed 4\nstart\n" + prefix + "\n" + focusKeys + "state\n");
  EXPECT_EQ(r.rc, 0) << r.err;
  const Json st = Json::parse(r.out, nullptr, false);  // the one line printed
  const Json& f = st["Focus"];
  const std::string area = f["Area"].get<std::string>();
  Focus focus;
  focus.area = area == "board" ? Focus::Board : area == "tray" ? Focus::Tray : Focus::Buttons;
  focus.index = f["Index"].get<int>();
  const int scroll = st["Hsr01"]["Value"].get<int>();
  const kel::FocusRect at = kel::FocusedRect(focus, scroll, kel::app::kFocusLayout);
  return Aim{rows,
             lit,
             {at.x + at.w / 2, at.y + at.h / 2},
             Cell(f["Last"][0].get<int>()),
             focus.area == Focus::Buttons};
}

class KeyEqualsClick : public testing::TestWithParam<int> {};

TEST_P(KeyEqualsClick, InThisMode) {
  Scenario sc = Scenarios()[GetParam()];
  if (sc.prefix == "@cleared") sc.prefix = ClearedPrefix();
  SCOPED_TRACE(sc.name);
  std::string save = Nearly().save;
  if (sc.damagedSave) {
    // A picture the game does not have: the load is refused as damaged.
    SaveFile f = SaveFile::Parse(save);
    f.Picture = 7;
    save = f.Bytes();
  }
  TempDir d;
  // The baseline: no key at all; at least one case must differ from it
  // somewhere, or the comparison proves nothing.
  int acted = 0;
  const Outcome idle = Play(d.path(), sc.prefix, "", "", save);
  for (const KeyCase& k : sc.menu ? MenuKeys() : PlayKeys()) {
    SCOPED_TRACE(k.name);
    const Outcome byKey = Play(d.path(), sc.prefix, k.focusKeys, k.key, save);
    const Outcome byClick = Play(d.path(), sc.prefix, k.focusKeys,
                                 k.click(FocusAfter(sc.prefix, k.focusKeys, save, sc.rows, sc.lit)), save);
    EXPECT_EQ(byKey.sounds, byClick.sounds);
    EXPECT_EQ(byKey.state, byClick.state);
    // A closed window shows nothing to compare.
    if (byKey.state.find("\"running\":true") != std::string::npos) {
      EXPECT_TRUE(byKey.shot == byClick.shot) << "the windows differ";
    }
    EXPECT_FALSE(byKey.shot.empty());
    if (byKey.state != idle.state || byKey.sounds != idle.sounds) ++acted;
  }
  EXPECT_GT(acted, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, KeyEqualsClick, testing::Range(0, 19),
                         [](const testing::TestParamInfo<int>& i) {
                           std::string n = Scenarios()[i.param].name;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace

// ---------------------------------------------------------------------------
// A whole game by keyboard alone.

namespace {

// Keys that take the focus from where the state says it is to a target.
std::string KeysTo(const Json& st, Focus::Area area, int index) {
  std::string keys;
  const Json& f = st["Focus"];
  if (!f["Shown"].get<bool>()) keys += "key tab\n";  // shows it, moves nothing
  const std::string a = f["Area"].get<std::string>();
  int at = a == "board" ? 0 : a == "tray" ? 1 : 2;
  int i = f["Index"].get<int>();
  // Tab round to the area; where it lands there is its last place, so go
  // step by step through the state.
  if (at != area) return keys + "key tab\n";
  if (area == Focus::Board) {
    const int dc = index % 4 - i % 4, dr = index / 4 - i / 4;
    keys += Repeat(dc > 0 ? "key right" : "key left", std::abs(dc));
    keys += Repeat(dr > 0 ? "key down" : "key up", std::abs(dr));
  } else {
    keys += Repeat(index > i ? (area == Focus::Tray ? "key right" : "key down")
                             : (area == Focus::Tray ? "key left" : "key up"),
                   std::abs(index - i));
  }
  return keys;
}

void FocusOn(Session& s, Focus::Area area, int index) {
  for (int tries = 0; tries < 6; ++tries) {
    Json st = s.State();
    const Json& f = st["Focus"];
    const std::string a = f["Area"].get<std::string>();
    const int at = a == "board" ? 0 : a == "tray" ? 1 : 2;
    if (f["Shown"].get<bool>() && at == area && f["Index"].get<int>() == index) return;
    s.Do(KeysTo(st, area, index));
  }
  ADD_FAILURE() << "the focus did not reach " << area << "/" << index;
}

}  // namespace

TEST(Keyboard, AWholeGameFromPictureChoiceToTheClearScreen) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 11\nstart");
  const Json bestBefore = s.State()["ScoreRec"]["BestTimes"];
  // Choose the moon in the tray, and Start.
  FocusOn(s, Focus::Tray, 0);
  s.Do("key return\nwait 200");
  Json st = s.State();
  ASSERT_EQ(st["SaveRec"]["Picture"], 1);
  ASSERT_TRUE(st["Lblbutton"][kStart].get<bool>());
  s.Do("key s\nwait 200");
  st = s.State();
  ASSERT_EQ(st["Mode"], 1);
  ASSERT_EQ(st["TimTime"]["Enabled"], true);
  // Every tile from its slot to its own cell, un-mirrored on the way.
  for (int p = 0; p < 16; ++p) {
    SCOPED_TRACE("piece " + std::to_string(p));
    st = s.State();
    const int slot = st["Pieces"][p]["Slot"].get<int>();
    ASSERT_EQ(st["Pieces"][p]["OnBoard"], 0);
    FocusOn(s, Focus::Tray, slot);
    // The focused slot is scrolled into view.
    const int v = s.State()["Hsr01"]["Value"].get<int>();
    EXPECT_LE(v, 68 * slot + 1);
    EXPECT_GE(v + 342, 68 * slot + 70);
    s.Do("key space");
    ASSERT_EQ(s.State()["SelStage"], 3);
    const int m = st["Pieces"][p]["Mirror"].get<int>();
    if (m & 1) s.Do("key h");
    if (m & 2) s.Do("key v");
    ASSERT_EQ(s.State()["Pieces"][p]["Mirror"], 0);
    FocusOn(s, Focus::Board, p);
    s.Do("key return\nkey return");
    st = s.State();
    ASSERT_EQ(st["Pieces"][p]["CellPiece"], p);
    ASSERT_EQ(st["SelStage"], 1);
    if (p < 15) s.Do("wait 100");
  }
  // The next ticks see the finished board: the clear screen, the closing
  // animation, and back to picture choice with the time recorded.
  const std::string clock = s.State()["LblTime"][0].get<std::string>();
  s.Do("wait 400");
  st = s.State();
  EXPECT_EQ(st["Mode"], 0);
  EXPECT_NE(st["ScoreRec"]["BestTimes"], bestBefore);
  // The clear screen's best time is this game's: the clock when the board
  // was finished, or the second it was looked at.
  const std::string best = st["ScoreRec"]["BestTimes"][0].get<std::string>();
  EXPECT_TRUE(best == clock || best.size() == 7) << best;
  EXPECT_LE(best, "0:00:05");
  EXPECT_TRUE(st["Lblbutton"][kEnd].get<bool>());
  // The board shows the clear screen and answers nothing: no focus over it.
  // The focus waits on a thumbnail (the one nearest its last slot), where
  // a key can act.
  EXPECT_EQ(st["Focus"]["Area"], "tray");
  const int thumb = st["Focus"]["Index"].get<int>();
  EXPECT_TRUE(thumb == 0 || thumb == 1) << thumb;
  EXPECT_TRUE(st["Focus"]["Shown"].get<bool>());
  const Surface shot = s.Shot();
  EXPECT_EQ(CountColour(shot, 9, 12, 256, 256, kel::platform::FocusFrame::kDot), 0);
  EXPECT_GT(CountColour(shot, SlotAt(thumb, 0).x - 32, 288, 64, 2, kel::platform::FocusFrame::kDot), 20);
  // Nothing in this game was done by the mouse.
}

TEST(Keyboard, TheFocusFrameShowsAfterTheFirstKeyAndGoesWithTheNextPress) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 2\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200");
  const Surface before = s.Shot();
  EXPECT_FALSE(s.State()["Focus"]["Shown"].get<bool>());
  s.Do("key down");  // shows the focus where it is: cell 0
  Json st = s.State();
  EXPECT_TRUE(st["Focus"]["Shown"].get<bool>());
  EXPECT_EQ(st["Focus"]["Index"], 0);
  const Surface shown = s.Shot();
  // Dotted yellow round cell 0 (window 9..72, 12..75), nothing else changed.
  EXPECT_GT(CountColour(shown, 9, 12, 64, 2, kel::platform::FocusFrame::kDot), 20);
  EXPECT_GT(CountColour(shown, 9, 12, 64, 2, kel::platform::FocusFrame::kGap), 20);
  EXPECT_TRUE(SameRegion(shown, 9, 14, before, 9, 14, 2, 60) == false);
  EXPECT_TRUE(SameRegion(shown, 80, 0, before, 80, 0, 300, 390));
  EXPECT_TRUE(SameRegion(shown, 11, 14, before, 11, 14, 60, 60));
  // The frames of the selection are red and blue; the focus is neither.
  EXPECT_EQ(CountColour(shown, 9, 12, 64, 64, kel::platform::Rgb(255, 0, 0)), 0);
  // A mouse press hides it (a press on the clock's label does nothing else).
  s.Do("click 320 122");
  EXPECT_FALSE(s.State()["Focus"]["Shown"].get<bool>());
  EXPECT_TRUE(SameRegion(s.Shot(), 0, 0, before, 0, 0, 380, 390));
  // In the tray the frame rides on the strip: scrolled with it and cut by
  // the viewport.
  s.Do("key tab\nkey tab");  // shown, then to slot 0
  st = s.State();
  EXPECT_EQ(st["Focus"]["Area"], "tray");
  const Surface tray = s.Shot();
  EXPECT_GT(CountColour(tray, 13, 288, 64, 2, kel::platform::FocusFrame::kDot), 20);
  s.Do("wheel 100 320 1");
  EXPECT_EQ(s.State()["Hsr01"]["Value"], 68);
  const Surface scrolled = s.Shot();
  EXPECT_EQ(CountColour(scrolled, 10, 285, 10, 71, kel::platform::FocusFrame::kDot), 0);
  EXPECT_EQ(CountColour(scrolled, 0, 285, 10, 71, kel::platform::FocusFrame::kDot), 0);
}

TEST(Wheel, OneSlotANotchOverTheTrayOrItsBarClamped) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 2\nstart\n" + Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200");
  auto value = [&] { return s.State()["Hsr01"]["Value"].get<int>(); };
  struct Step {
    std::string line;
    int want;
  };
  const Step steps[] = {
      {"wheel 100 320 1", 68},                                // over a slot
      {"wheel 15 300 2", 204},                                // over the viewport's edge
      {"wheel 200 367 1", 272},                               // over the scroll bar
      {"wheel 200 367 -1", 204},                              // back
      {"wheel 100 320 100", 748},                             // clamped at the end
      {"wheel 100 320 1", 748},   {"wheel 100 100 -1", 748},  // over the board: nothing
      {"wheel 300 200 -1", 748},                              // over the buttons: nothing
      {"wheel 100 320 -100", 0},                              // clamped at the start
      {"wheel 100 320 -1", 0},
  };
  for (const Step& st : steps) {
    s.Do(st.line);
    EXPECT_EQ(value(), st.want) << st.line;
  }
  // The strip moves as on any other change of the bar: 68 pixels a notch.
  const Surface at0 = s.Shot();
  s.Do("wheel 100 320 1");
  const Surface at68 = s.Shot();
  EXPECT_TRUE(SameRegion(at68, 10, 285, at0, 10 + 68, 285, 342 - 68, 71));
  // No sound, no selection change: a wheel is no press.
  s.Do("sounds");
  s.Do("wheel 100 320 1");
  EXPECT_EQ(s.Do("sounds"), "[]\n");
  // With a menu open the tray still scrolls, as its bar does.
  s.Do(Click(HotSpot(kEnd)));
  s.Do("wheel 100 320 -1");
  EXPECT_EQ(value(), 68);
  EXPECT_EQ(s.State()["Mode"], 9);
}
