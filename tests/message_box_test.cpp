// The modal message box: what leaves it, what the event loop holds back
// while it is up, and where the game's box is drawn. Also the two lists that a
// long run must not let grow: rendered texts and sounds played.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/message_box.h"
#include "platform/desktop/program.h"
#include "platform/host/i18n.h"
#include "platform/headless/headless_backend.h"
#include "platform/gfx/text.h"
#include "platform/forms/timer.h"
#include "platform/forms/ui.h"

using namespace kel::platform;
using kel::app::MessageBoxView;

namespace {

// A window with one picture under the box; the backend's idle hook plays
// the steps one at a time while the box waits, and closes the window once
// they run out (as a script's end does).
struct Fixture {
  HeadlessBackend backend;
  Ui ui{backend};
  PictureBox back{"back", Rgb(10, 20, 30)};
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  int unloads = 0;
  int backPresses = 0;

  Fixture() {
    back.Move(0, 0, Ui::kWidth, Ui::kHeight);
    back.Resize(Ui::kWidth, Ui::kHeight);
    back.Cls();
    back.MouseDown = [this](int, int, float, float) { ++backPresses; };
    ui.Window().AddChild(&back);
    ui.OnUnload = [this] { ++unloads; };
    ui.UseMessageBox(std::make_unique<MessageBoxView>(Font{"", 12, false}));
    ui.ShowWindow();
    backend.Idle = [this] {
      if (next < steps.size())
        steps[next++]();
      else
        ui.Close();
    };
  }
  void Send(InputEvent ev) { backend.Push(ev); }
  static InputEvent Mouse(InputEvent::Kind k, int x, int y, int button = kLeft) {
    InputEvent ev;
    ev.kind = k;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.buttons = k == InputEvent::MouseUp ? 0 : button;
    return ev;
  }
  static InputEvent Key(int key) {
    InputEvent ev;
    ev.kind = InputEvent::KeyDown;
    ev.key = key;
    return ev;
  }
  // The OK button's middle, in window pixels (only while the box is up).
  void Ok(int& x, int& y) const {
    const MessageBoxFace* b = ui.MessageBoxShown();
    ASSERT_NE(b, nullptr);
    x = b->Left + b->Button().x + b->Button().w / 2;
    y = b->Top + b->Button().y + b->Button().h / 2;
  }
};

}  // namespace

TEST(MessageBox, OnlyOkByClickOrEnterLeavesIt) {
  using K = InputEvent;
  // What is sent while the box is up, given the OK button's middle.
  struct Case {
    const char* name;
    std::function<std::vector<InputEvent>(int, int)> input;
    bool dismissed;
  } cases[] = {
      {"left click on OK",
       [](int x, int y) {
         return std::vector{Fixture::Mouse(K::MouseDown, x, y), Fixture::Mouse(K::MouseUp, x, y)};
       },
       true},
      {"Return", [](int, int) { return std::vector{Fixture::Key(kKeyReturn)}; }, true},
      {"keypad Enter", [](int, int) { return std::vector{Fixture::Key(kKeyKeypadEnter)}; }, true},
      {"Escape", [](int, int) { return std::vector{Fixture::Key(kKeyEscape)}; }, false},
      {"another key", [](int, int) { return std::vector{Fixture::Key(kKeyOther)}; }, false},
      {"right click on OK",
       [](int x, int y) {
         return std::vector{Fixture::Mouse(K::MouseDown, x, y, kRight),
                            Fixture::Mouse(K::MouseUp, x, y, kRight)};
       },
       false},
      {"click beside OK",
       [](int x, int y) {
         return std::vector{Fixture::Mouse(K::MouseDown, x + 50, y), Fixture::Mouse(K::MouseUp, x + 50, y)};
       },
       false},
      {"press on OK, release off it",
       [](int x, int y) {
         return std::vector{Fixture::Mouse(K::MouseDown, x, y), Fixture::Mouse(K::MouseMove, x, y + 40),
                            Fixture::Mouse(K::MouseUp, x, y + 40)};
       },
       false},
      {"press off OK, release on it",
       [](int x, int y) {
         return std::vector{Fixture::Mouse(K::MouseDown, x, y + 40), Fixture::Mouse(K::MouseUp, x, y)};
       },
       false},
      {"a press on the window beneath",
       [](int, int) {
         return std::vector{Fixture::Mouse(K::MouseDown, 5, 5), Fixture::Mouse(K::MouseUp, 5, 5)};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.steps.push_back([&] {
      int x = 0, y = 0;
      f.Ok(x, y);
      for (const InputEvent& ev : c.input(x, y)) f.Send(ev);
    });
    f.ui.MessageBox("text");
    // Not dismissed: the steps ran out and the window was closed instead.
    EXPECT_EQ(!f.ui.Closed(), c.dismissed);
    EXPECT_FALSE(f.ui.ShowingMessage());
    EXPECT_EQ(f.backPresses, 0) << "input went past the box";
    EXPECT_EQ(f.ui.Messages(), std::vector<std::string>{"text"});
  }
}

TEST(MessageBox, ClosingTheWindowLeavesTheBoxAndRunsTheExitOnce) {
  Fixture f;
  f.steps.push_back([&] {
    InputEvent q;
    q.kind = InputEvent::Quit;
    f.Send(q);
  });
  f.ui.MessageBox("text");
  EXPECT_TRUE(f.ui.Closed());
  EXPECT_TRUE(f.backend.WindowClosed());
  EXPECT_EQ(f.unloads, 1);
}

TEST(MessageBox, TimersWaitAndTheWindowStaysPainted) {
  Fixture f;
  Timer t(f.ui, "t");
  int ticks = 0;
  t.Tick = [&] { ++ticks; };
  t.SetInterval(50);
  t.SetEnabled(true);
  int presents = 0;
  Surface up;
  f.steps.push_back([&] {
    f.backend.SetNow(10000);
    f.ui.FireDueTimers();
    presents = f.ui.Presents();
    // The window lost its picture (another window passed over it).
    InputEvent r;
    r.kind = InputEvent::Redraw;
    f.Send(r);
  });
  // OK pressed and slid off again: the box is painted anew, over what lies
  // beneath painted anew too, so the shadow darkens it only once.
  f.steps.push_back([&] {
    int x = 0, y = 0;
    f.Ok(x, y);
    f.Send(Fixture::Mouse(InputEvent::MouseDown, x, y));
    f.Send(Fixture::Mouse(InputEvent::MouseMove, x, y + 40));
  });
  f.steps.push_back([&] {
    up = f.backend.LastFrame();
    f.Send(Fixture::Key(kKeyReturn));
  });
  f.ui.MessageBox("text");
  ASSERT_FALSE(f.ui.Closed());
  EXPECT_EQ(ticks, 0) << "a timer fired under the box";
  EXPECT_GT(f.ui.Presents(), presents) << "not painted again after the loss";

  // In the middle of the window, over what lies beneath, which shows
  // unchanged around it; a soft shadow darkens it to the lower right.
  ASSERT_FALSE(up.Empty());
  int minX = Ui::kWidth, minY = Ui::kHeight, maxX = -1, maxY = -1;
  int shadow = 0;
  for (int y = 0; y < up.Height(); ++y)
    for (int x = 0; x < up.Width(); ++x) {
      Color c = up.At(x, y);
      if (c == Rgb(10, 20, 30)) continue;
      if (c == Rgb(5, 10, 15)) {
        ++shadow;
        continue;
      }
      ASSERT_NE(c, Rgb(2, 5, 7)) << "darkened twice at " << x << "," << y;
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  ASSERT_GE(maxX, 0) << "no box drawn";
  EXPECT_LE(std::abs((minX + maxX) / 2 - Ui::kWidth / 2), 1);
  EXPECT_LE(std::abs((minY + maxY) / 2 - Ui::kHeight / 2), 1);
  EXPECT_GT(shadow, 0);
  // Gone without a trace once dismissed.
  f.ui.PresentIfDirty();
  const Surface& after = f.backend.LastFrame();
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x) ASSERT_EQ(after.At(x, y), Rgb(10, 20, 30)) << x << "," << y;
  // And the timer goes on.
  f.backend.SetNow(20000);
  f.ui.FireDueTimers();
  EXPECT_EQ(ticks, 1);
}

TEST(MessageBox, LongTextIsBrokenToFitTheWindow) {
  const Font font{"", 12, false};
  MessageBoxView v(font);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "セーブ";  // 36 wide characters
  v.Set(text, Ui::kWidth, Ui::kHeight);
  ASSERT_GT(v.Lines().size(), 1u);
  std::string joined;
  for (const auto& l : v.Lines()) {
    EXPECT_LE(RenderText(font, l).Width, v.Width - 2 * 24) << l;
    joined += l;
  }
  EXPECT_EQ(joined, text) << "no character lost or split";
  EXPECT_LE(v.Left + v.Width, Ui::kWidth);
  EXPECT_GE(v.Left, 0);
  v.Set("one\ntwo", Ui::kWidth, Ui::kHeight);
  EXPECT_EQ(v.Lines(), (std::vector<std::string>{"one", "two"}));
}

TEST(MessageBox, WithNobodyToAnswerOrNoBoxItIsTakenAsRead) {
  for (bool waits : {false, true}) {
    SCOPED_TRACE(waits ? "no box given" : "nobody to answer");
    HeadlessBackend backend;
    Ui ui(backend);
    int waited = 0;
    if (waits) {
      backend.Idle = [&] {
        ++waited;
        ui.Close();
      };
    } else {
      // No idle hook: nothing waits for input.
      ui.UseMessageBox(std::make_unique<MessageBoxView>(Font{"", 12, false}));
    }
    ui.ShowWindow();
    testing::internal::CaptureStderr();
    ui.MessageBox("text");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(waited, 0);
    EXPECT_FALSE(ui.Closed());
    EXPECT_FALSE(ui.ShowingMessage());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"text"});
    // Without a box the text still reaches someone.
    EXPECT_EQ(err.find("text") != std::string::npos, waits) << err;
  }
}

TEST(LongRun, RenderedTextsAndSoundsStayBounded) {
  const Font font{"", 10, false};
  const TextImage first = RenderText(font, "0:00:00");
  // Ten hours of clock labels: one new text a second.
  for (int s = 1; s < 36000; s += 7)
    RenderText(font, std::to_string(s / 3600) + ":" + std::to_string(s % 3600));
  EXPECT_LE(TextImagesKept(), 64u);
  const TextImage& again = RenderText(font, "0:00:00");
  EXPECT_EQ(again.Width, first.Width);
  EXPECT_EQ(again.Mask, first.Mask) << "a text rendered anew looks the same";

  HeadlessBackend backend;
  Ui ui(backend);
  for (int i = 0; i < 1000; ++i) ui.PlaySound(54);
  EXPECT_TRUE(ui.TakeSounds().empty()) << "the game keeps no list of sounds";
  ui.KeepSounds(true);
  ui.PlaySound(55);
  EXPECT_EQ(ui.TakeSounds(), std::vector<int>{55});
}

namespace {

// Every text the game shows in its box, in every language: each line fits
// the box, none starts or ends with a space, and the lines are the text again
// (joined by the spaces they broke at, or by nothing in Chinese and Japanese).
struct MessageBoxLanguages : testing::Test {
  void TearDown() override { UseLanguages({}, ""); }
};

TEST_F(MessageBoxLanguages, EveryMessageBreaksWhereItsLanguageAllows) {
  const char* const messages[] = {"セーブできませんでした。", "セーブデータが壊れてます。",
                                  "記録をセーブできませんでした。"};
  int broken = 0;
  for (const char* lang : {"", "en", "de", "fr", "es", "zh_CN"}) {
    UseLanguages(LocaleFolder(kel::platform::ProgramFolder()), lang);
    const Font font{kel::app::TextFace(), 12, false};
    for (const char* m : messages) {
      const std::string text = Tr(m);
      SCOPED_TRACE(std::string(lang) + ": " + text);
      if (*lang) {
        EXPECT_NE(text, m) << "not translated";
      }
      MessageBoxView v(font);
      v.Set(text, Ui::kWidth, Ui::kHeight);
      std::string joined;
      for (const std::string& l : v.Lines()) {
        ASSERT_FALSE(l.empty());
        EXPECT_NE(l.front(), ' ');
        EXPECT_NE(l.back(), ' ');
        EXPECT_LE(RenderText(font, l).Width, v.Width - MessageBoxView::kShadow - 2 * 24) << l;
        EXPECT_TRUE(TextCovered(font, l)) << l;
        joined += (joined.empty() || CjkTexts() ? "" : " ") + l;
      }
      EXPECT_EQ(joined, text);
      broken += v.Lines().size() > 1;
    }
  }
  EXPECT_GT(broken, 0) << "no message was long enough to break: the table tests nothing";
}

}  // namespace
