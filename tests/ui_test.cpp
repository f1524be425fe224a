// The shared platform layer on the headless backend: hit testing, capture,
// double clicks, timers and the scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/forms/scrollbar.h"
#include "platform/forms/timer.h"
#include "platform/forms/ui.h"

using namespace kel::platform;

namespace {

struct Fixture {
  HeadlessBackend backend;
  Ui ui{backend};
  std::vector<std::string> log;

  void Watch(Control& c) {
    c.MouseDown = [this, &c](int b, int, float x, float y) {
      log.push_back(c.Name + " down " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
    c.MouseUp = [this, &c](int b, int, float x, float y) {
      log.push_back(c.Name + " up " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
    c.MouseMove = [this, &c](int b, int, float x, float y) {
      log.push_back(c.Name + " move " + std::to_string(b) + " " + std::to_string(int(x)) + "," +
                    std::to_string(int(y)));
    };
    c.DblClick = [this, &c] { log.push_back(c.Name + " dbl"); };
  }
  void Send(InputEvent::Kind k, int x, int y, int button = kLeft, int clicks = 1, int buttons = 0) {
    InputEvent ev;
    ev.kind = k;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.buttons = buttons;
    ev.clicks = clicks;
    ui.Dispatch(ev);
  }
};

}  // namespace

TEST(Ui, PressGoesToTopmostVisibleEnabledControl) {
  Fixture f;
  PictureBox back("back"), front("front"), child("child");
  Shape frame("frame", kBlack);
  f.ui.Window().AddChild(&back);
  f.ui.Window().AddChild(&front);
  front.AddChild(&child);
  front.AddChild(&frame);
  back.Move(0, 0, 100, 100);
  front.Move(50, 50, 100, 100);
  child.Move(10, 10, 20, 20);
  frame.Move(0, 0, 100, 100);  // shapes let presses through
  for (Control* c :
       {static_cast<Control*>(&back), static_cast<Control*>(&front), static_cast<Control*>(&child)})
    f.Watch(*c);

  struct Case {
    const char* what;
    int x, y;
    std::function<void()> setup;
    std::string want;  // empty: nobody
  };
  const Case cases[] = {
      {"front covers back", 55, 55, [] {}, "front down 1 5,5"},
      {"child in its own pixels", 65, 65, [] {}, "child down 1 5,5"},
      {"back outside front", 10, 10, [] {}, "back down 1 10,10"},
      {"hidden front shows back", 60, 60, [&] { front.Visible = false; }, "back down 1 60,60"},
      {"disabled front swallows", 60, 60, [&] { front.Enabled = false; }, ""},
      {"disabled parent swallows child's", 65, 65, [&] { front.Enabled = false; }, ""},
      {"disabled child swallows", 65, 65, [&] { child.Enabled = false; }, ""},
  };
  for (const auto& c : cases) {
    front.Visible = front.Enabled = child.Enabled = true;
    f.log.clear();
    c.setup();
    f.Send(InputEvent::MouseDown, c.x, c.y);
    f.Send(InputEvent::MouseUp, c.x, c.y);
    if (c.want.empty()) {
      EXPECT_TRUE(f.log.empty()) << c.what;
    } else {
      ASSERT_EQ(f.log.size(), 2u) << c.what;
      EXPECT_EQ(f.log[0], c.want) << c.what;
    }
  }
}

TEST(Ui, CaptureKeepsMovesAndReleaseWithThePressedControl) {
  Fixture f;
  PictureBox a("a"), b("b");
  f.ui.Window().AddChild(&a);
  f.ui.Window().AddChild(&b);
  a.Move(0, 0, 50, 50);
  b.Move(100, 0, 50, 50);
  f.Watch(a);
  f.Watch(b);
  f.Send(InputEvent::MouseDown, 10, 10);
  f.Send(InputEvent::MouseMove, 120, 10, 0, 0, kLeft);
  f.Send(InputEvent::MouseUp, 120, 10);
  f.Send(InputEvent::MouseMove, 120, 10, 0, 0, 0);
  std::vector<std::string> want = {"a down 1 10,10", "a move 1 120,10", "a up 1 120,10", "b move 0 20,10"};
  EXPECT_EQ(f.log, want);
}

TEST(Ui, SecondPressOfADoubleClickIsDblClickAndTheThirdAPress) {
  Fixture f;
  PictureBox a("a"), b("b");
  f.ui.Window().AddChild(&a);
  f.ui.Window().AddChild(&b);
  a.Move(0, 0, 50, 50);
  b.Move(50, 0, 50, 50);
  f.Watch(a);
  f.Watch(b);
  for (int clicks = 1; clicks <= 3; ++clicks) {
    f.Send(InputEvent::MouseDown, 5, 5, kLeft, clicks);
    f.Send(InputEvent::MouseUp, 5, 5, kLeft, clicks);
  }
  // A double click that crosses to another control is a plain press there.
  f.Send(InputEvent::MouseDown, 5, 5, kLeft, 1);
  f.Send(InputEvent::MouseUp, 5, 5, kLeft, 1);
  f.Send(InputEvent::MouseDown, 55, 5, kLeft, 2);
  std::vector<std::string> want = {"a down 1 5,5", "a up 1 5,5",   "a dbl",
                                   "a up 1 5,5",   "a down 1 5,5", "a up 1 5,5",
                                   "a down 1 5,5", "a up 1 5,5",   "b down 1 5,5"};
  EXPECT_EQ(f.log, want);
}

TEST(Ui, TimersFireInTimeOrderAndALateTimerOnce) {
  Fixture f;
  Timer slow(f.ui, "slow"), fast(f.ui, "fast");
  std::vector<std::string> fired;
  slow.Tick = [&] { fired.push_back("slow@" + std::to_string(f.backend.NowMs())); };
  fast.Tick = [&] { fired.push_back("fast@" + std::to_string(f.backend.NowMs())); };
  slow.SetInterval(100);
  fast.SetInterval(30);
  slow.SetEnabled(true);
  fast.SetEnabled(true);
  // Step virtual time as kel-script does: to each due time in turn.
  auto advance = [&](uint64_t to) {
    while (f.ui.NextDue() <= to) {
      f.backend.SetNow(f.ui.NextDue());
      f.ui.FireDueTimers();
    }
    f.backend.SetNow(to);
  };
  advance(100);
  std::vector<std::string> want = {"fast@30", "fast@60", "fast@90", "slow@100"};
  EXPECT_EQ(fired, want);
  // Jump far ahead in one go: each timer fires once, not once per interval.
  fired.clear();
  f.backend.SetNow(1000);
  f.ui.FireDueTimers();
  want = {"fast@1000", "slow@1000"};
  EXPECT_EQ(fired, want);
  // A disabled timer never fires; switching it on restarts its countdown.
  fired.clear();
  slow.SetEnabled(false);
  advance(1200);
  for (const auto& s : fired) EXPECT_EQ(s.rfind("fast", 0), 0u);
  slow.SetEnabled(true);
  EXPECT_EQ(f.ui.NextDue(), 1210u);  // fast's; slow is due at 1300
  fast.SetEnabled(false);
  EXPECT_EQ(f.ui.NextDue(), 1300u);
}

// The browser drives the loop from its own callbacks: each turn is one
// pass of Run's after a wait, and says how long the host may wait.
TEST(Ui, TurnsFromOutsideAreTheLoopsPasses) {
  Fixture f;
  PictureBox box("box");
  f.ui.Window().AddChild(&box);
  box.Move(0, 0, 100, 100);
  f.Watch(box);
  Timer tick(f.ui, "tick");
  int ticks = 0;
  tick.Tick = [&] {
    ++ticks;
    f.ui.Refresh();
  };
  tick.SetInterval(50);
  tick.SetEnabled(true);
  f.ui.ShowWindow();
  const int shown = f.ui.Presents();

  // The first turn comes before any wait: input already queued waits for
  // the next, and nothing is presented twice.
  InputEvent press;
  press.kind = InputEvent::MouseDown;
  press.x = press.y = 10;
  press.button = kLeft;
  f.backend.Push(press);
  EXPECT_EQ(f.ui.Turn(), 50);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.ui.Presents(), shown);

  // Input before the timer is due: handled, and the wait shortens.
  f.backend.SetNow(20);
  EXPECT_EQ(f.ui.Turn(), 30);
  EXPECT_EQ(f.log, std::vector<std::string>{"box down 1 10,10"});
  EXPECT_EQ(ticks, 0);

  // Due: it fires and its repaint is presented in the same turn.
  f.backend.SetNow(50);
  EXPECT_EQ(f.ui.Turn(), 50);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(f.ui.Presents(), shown + 1);
  // Late: it fires once, and the next is due a whole interval later.
  f.backend.SetNow(175);
  EXPECT_EQ(f.ui.Turn(), 50);
  EXPECT_EQ(ticks, 2);

  // No timer: wait for input alone; closed: nothing more is presented.
  tick.SetEnabled(false);
  EXPECT_EQ(f.ui.Turn(), -1);
  f.ui.Refresh();
  f.ui.Close();
  const int closed = f.ui.Presents();
  EXPECT_EQ(f.ui.Turn(), -1);
  EXPECT_TRUE(f.ui.Closed());
  EXPECT_EQ(f.ui.Presents(), closed);
}

TEST(ScrollBar, ArrowsTrackDragAndCode) {
  Fixture f;
  HScrollBar bar("bar");
  f.ui.Window().AddChild(&bar);
  bar.Move(10, 360, 342, 15);
  bar.Model = ScrollModel{0, 748, 0, 16, 68};
  std::vector<std::string> events;
  bar.Change = [&] { events.push_back("change " + std::to_string(bar.Value())); };
  bar.Scroll = [&] { events.push_back("scroll " + std::to_string(bar.Value())); };
  auto click = [&](int x) {
    f.Send(InputEvent::MouseDown, x, 367);
    f.Send(InputEvent::MouseUp, x, 367);
  };
  click(10 + 342 - 5);  // right arrow
  EXPECT_EQ(bar.Value(), 16);
  click(10 + 5);  // left arrow
  EXPECT_EQ(bar.Value(), 0);
  click(10 + 5);    // already at the minimum: no change event
  click(10 + 300);  // the track right of the thumb: a large change
  EXPECT_EQ(bar.Value(), 68);
  bar.SetValue(748);
  bar.SetValue(9999);  // clamped, unchanged: no event
  std::vector<std::string> want = {"change 16", "change 0", "change 68", "change 748"};
  EXPECT_EQ(events, want);

  // Drag the thumb back to the left end: scroll events, then one change.
  events.clear();
  Rect t = bar.ThumbRect();
  f.Send(InputEvent::MouseDown, 10 + t.x + 2, 367);
  f.Send(InputEvent::MouseMove, 10 + t.x - 100, 367, 0, 0, kLeft);
  f.Send(InputEvent::MouseMove, 10, 367, 0, 0, kLeft);
  f.Send(InputEvent::MouseUp, 10, 367);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().rfind("scroll", 0), 0u);
  EXPECT_EQ(events.back(), "change 0");
  EXPECT_EQ(bar.Value(), 0);
}

TEST(ScrollBar, HeldArrowRepeats) {
  Fixture f;
  HScrollBar bar("bar");
  f.ui.Window().AddChild(&bar);
  bar.Move(0, 0, 342, 15);
  bar.Model = ScrollModel{0, 748, 0, 16, 68};
  f.Send(InputEvent::MouseDown, 337, 7);
  EXPECT_EQ(bar.Value(), 16);
  for (uint64_t t = 0; t <= 1000; t += 10) {
    f.backend.SetNow(t);
    f.ui.FireDueTimers();
  }
  int held = bar.Value();
  EXPECT_GT(held, 16 * 5);
  f.Send(InputEvent::MouseUp, 337, 7);
  f.backend.SetNow(3000);
  f.ui.FireDueTimers();
  EXPECT_EQ(bar.Value(), held);
}

// A key's click: pressed and released where the mouse would, swallowed where
// the mouse's would be, never taken for the mouse's own press, never half
// of a double click, and never joined to a press the mouse holds.
TEST(Ui, AKeysClickIsAClickButNotTheMouses) {
  Fixture f;
  PictureBox box("box"), off("off");
  f.ui.Window().AddChild(&box);
  f.ui.Window().AddChild(&off);
  box.Move(0, 0, 50, 50);
  off.Move(100, 0, 50, 50);
  off.Enabled = false;
  f.Watch(box);
  f.Watch(off);
  int mousePresses = 0;
  f.ui.OnMousePress = [&] { ++mousePresses; };

  f.ui.Click(10, 20, kLeft);
  EXPECT_EQ(f.log, (std::vector<std::string>{"box down 1 10,20", "box up 1 10,20"}));
  EXPECT_EQ(mousePresses, 0);
  EXPECT_EQ(f.ui.Captured(), nullptr);
  f.log.clear();

  // The mouse's next press, even reported as a double click, is a first one.
  f.Send(InputEvent::MouseDown, 10, 20, kLeft, 2, kLeft);
  f.Send(InputEvent::MouseUp, 10, 20, kLeft, 2, 0);
  EXPECT_EQ(f.log, (std::vector<std::string>{"box down 1 10,20", "box up 1 10,20"}));
  EXPECT_EQ(mousePresses, 1);
  f.log.clear();

  // A disabled control swallows it, and no release follows.
  f.ui.Click(110, 20, kLeft);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.ui.Captured(), nullptr);

  // While the mouse holds a press, a key's click does nothing.
  f.Send(InputEvent::MouseDown, 10, 20, kRight, 1, kRight);
  f.log.clear();
  f.ui.Click(10, 20, kLeft);
  EXPECT_TRUE(f.log.empty());
  f.Send(InputEvent::MouseUp, 10, 20, kRight, 1, 0);

  // The wheel goes to the nearest control that takes it.
  PictureBox inner("inner");
  box.AddChild(&inner);
  inner.Move(0, 0, 20, 20);
  std::vector<int> turns;
  box.MouseWheel = [&](int n) { turns.push_back(n); };
  InputEvent wheel;
  wheel.kind = InputEvent::Wheel;
  wheel.x = 5;
  wheel.y = 5;
  wheel.wheel = -2;
  f.ui.Dispatch(wheel);
  wheel.x = 120;  // over a control without one, nor a parent with one
  f.ui.Dispatch(wheel);
  EXPECT_EQ(turns, (std::vector<int>{-2}));
}
