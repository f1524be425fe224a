// The window's layout against the rectangles the game is drawn to: each hot
// spot and each menu row answers a press one pixel inside each of its edges
// and not one pixel outside. The rectangles are written out here on purpose,
// not read from app/layout.h, so that a slip in the table shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/forms/ui.h"
#include "platform/headless/headless_backend.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using platform::InputEvent;
using platform::Rect;

// Start, End, Load, Pause, the left-right and the top-bottom mirror; a later
// one lies over an earlier one.
const Rect kHotSpots[6] = {{266, 6, 64, 32},   {310, 43, 64, 32},  {266, 73, 64, 32},
                           {297, 134, 64, 32}, {292, 171, 48, 48}, {292, 225, 48, 48}};
// The menu rows over the board, in window pixels: 20 high from 60 down the
// overlay at (9, 12), as wide as the overlay.
Rect MenuRow(int k) { return {9, 12 + 60 + 20 * k, 256, 20}; }

struct Probe {
  int x, y;
  std::string where;
};

// One pixel inside and one outside each edge, at the edge's middle.
std::vector<Probe> EdgeProbes(const Rect& r) {
  const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  return {{r.x, cy, "inside the left edge"},
          {r.x - 1, cy, "outside the left edge"},
          {r.x + r.w - 1, cy, "inside the right edge"},
          {r.x + r.w, cy, "outside the right edge"},
          {cx, r.y, "inside the top edge"},
          {cx, r.y - 1, "outside the top edge"},
          {cx, r.y + r.h - 1, "inside the bottom edge"},
          {cx, r.y + r.h, "outside the bottom edge"}};
}

// The last of `rects` that holds (x, y), or -1.
int TopmostAt(const std::vector<Rect>& rects, int x, int y) {
  int hit = -1;
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains(x, y)) hit = static_cast<int>(i);
  return hit;
}

struct Window {
  fs::path dir;
  platform::HeadlessBackend backend;
  std::unique_ptr<platform::Ui> ui;
  std::unique_ptr<app::Game> game;

  Window() {
    std::string tmpl = (fs::temp_directory_path() / "kel-layout-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) dir = tmpl;
    ui = std::make_unique<platform::Ui>(backend);
    game = std::make_unique<app::Game>(*ui, dir);
    game->Main();
  }
  ~Window() {
    game.reset();
    ui.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Send(InputEvent::Kind kind, int x, int y, int button = platform::kLeft) {
    InputEvent ev;
    ev.kind = kind;
    ev.x = x;
    ev.y = y;
    ev.button = kind == InputEvent::MouseMove ? 0 : button;
    ev.buttons = kind == InputEvent::MouseDown ? button : 0;
    ui->Dispatch(ev);
  }
  void Click(const Rect& r) {
    Send(InputEvent::MouseDown, r.x + r.w / 2, r.y + r.h / 2);
    Send(InputEvent::MouseUp, r.x + r.w / 2, r.y + r.h / 2);
  }
  void EnableHotSpots(bool on) {
    for (auto& l : game->Lblbutton) l->Enabled = on;
  }
};

TEST(Layout, EachHotSpotTakesPressesUpToItsEdgesAndNoFurther) {
  Window w;
  const std::vector<Rect> spots(std::begin(kHotSpots), std::end(kHotSpots));
  for (int i = 0; i < 6; ++i)
    for (const Probe& p : EdgeProbes(kHotSpots[i])) {
      SCOPED_TRACE("hot spot " + std::to_string(i) + ", " + p.where + " (" + std::to_string(p.x) + ", " +
                   std::to_string(p.y) + ")");
      // All answer while pressed; none acts on the release.
      w.EnableHotSpots(true);
      w.Send(InputEvent::MouseDown, p.x, p.y);
      const platform::Control* took = w.ui->Captured();
      w.EnableHotSpots(false);
      w.Send(InputEvent::MouseUp, p.x, p.y);
      const int want = TopmostAt(spots, p.x, p.y);
      for (int j = 0; j < 6; ++j)
        EXPECT_EQ(took == w.game->Lblbutton[j].get(), j == want) << "hot spot " << j;
    }
  EXPECT_FALSE(w.ui->Closed());
}

TEST(Layout, EachMenuRowLightsUpToItsEdgesAndNoFurther) {
  // The End menu during play, and the Load menu over picture choice.
  for (int rows : {4, 2}) {
    SCOPED_TRACE(rows == 4 ? "End menu" : "Load menu");
    Window w;
    if (rows == 4) {
      w.Click({45, 320, 1, 1});  // the first thumbnail
      w.Click(kHotSpots[app::kStart]);
      w.Click(kHotSpots[app::kEnd]);
      ASSERT_EQ(w.game->s.Mode, kModeEndMenu);
    } else {
      w.game->Lblbutton[app::kLoad]->Enabled = true;  // as with a save
      w.Click(kHotSpots[app::kLoad]);
      ASSERT_EQ(w.game->s.Mode, kModeLoadMenuChoose);
    }
    std::vector<Rect> menu;
    for (int k = 0; k < rows; ++k) menu.push_back(MenuRow(k));
    for (int k = 0; k < rows; ++k)
      for (const Probe& p : EdgeProbes(menu[k])) {
        SCOPED_TRACE("row " + std::to_string(k) + ", " + p.where);
        const int want = TopmostAt(menu, p.x, p.y);
        // Lit first on another row, so that a move that lights nothing shows.
        const int before = want == 0 ? 1 : 0;
        const Rect& b = menu[before];
        w.Send(InputEvent::MouseMove, b.x + b.w / 2, b.y + b.h / 2);
        ASSERT_EQ(w.game->MenuRow(), before);
        w.Send(InputEvent::MouseMove, p.x, p.y);
        EXPECT_EQ(w.game->MenuRow(), want < 0 ? before : want);
      }
  }
}

}  // namespace
}  // namespace kel
