// Presenting only what changed: after every present, the window composed
// piece by piece must be the window painted whole, and a backend that keeps
// only the rectangles it is told of must show that same window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "platform/headless/headless_backend.h"
#include "core/random.h"
#include "platform/forms/scrollbar.h"
#include "platform/forms/ui.h"
#include "render/compose.h"
#include "store/save_codec.h"

namespace kel {
namespace {

namespace fs = std::filesystem;
using platform::Color;
using platform::Rect;
using platform::Surface;

// Keeps what it was shown, one changed rectangle at a time, and counts the
// presents where that differs from the whole frame.
class RectBackend : public platform::HeadlessBackend {
 public:
  Surface shown;
  int presents = 0;
  int wrong = 0;
  long pixelsSent = 0;
  std::string firstWrong;

  // Shown whole, as the closing animation's frames are.
  void PresentPaced(const Surface& frame) override {
    HeadlessBackend::PresentPaced(frame);
    shown = frame;
  }

  platform::DamageList lastChanged;
  void PresentChanged(const Surface& frame, const platform::DamageList& changed) override {
    lastChanged = changed;
    Present(frame);
    if (shown.Width() != frame.Width() || shown.Height() != frame.Height())
      shown.Resize(frame.Width(), frame.Height(), 0x123456);
    for (const Rect& r : changed) {
      const Rect c = r.Intersect(Rect{0, 0, frame.Width(), frame.Height()});
      pixelsSent += static_cast<long>(c.w) * c.h;
      for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) shown.Set(x, y, frame.At(x, y));
    }
    ++presents;
    if (shown.Pixels() != frame.Pixels()) {
      if (wrong++ == 0) firstWrong = "present " + std::to_string(presents);
    }
  }
};

// The window painted whole, from scratch.
Surface PaintedWhole(platform::Ui& ui) {
  Surface s(platform::Ui::kWidth, platform::Ui::kHeight, 0x654321);
  ui.Window().Paint(s, 0, 0, Rect{0, 0, platform::Ui::kWidth, platform::Ui::kHeight});
  return s;
}

struct Rig {
  fs::path dir;
  RectBackend backend;
  std::unique_ptr<platform::Ui> ui;
  std::unique_ptr<app::Game> game;
  int checks = 0, mismatches = 0;
  std::string firstMismatch;

  explicit Rig(const std::vector<uint8_t>& save = {}) {
    std::string tmpl = (fs::temp_directory_path() / "kel-present-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) dir = tmpl;
    if (!save.empty()) {
      State s;
      s.SaveRec = DecodeSaveRecord(save.data(), save.size());
      WriteRecord(dir, "save.dat", 0, s);
    }
    ui = std::make_unique<platform::Ui>(backend);
    ui->Rng().Seed(5);
    game = std::make_unique<app::Game>(*ui, dir);
    game->Main();
    Check("start");
  }
  ~Rig() {
    game.reset();
    ui.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The tiles as drawn tick by tick, redrawing only what the frame's
  // changes touch, against the whole composition on copies; and how much of
  // the board each redraw changed.
  int tileChecks = 0, tileMismatches = 0;
  std::string firstTileMismatch;
  long boardPixelsChanged = 0, boardRedraws = 0;
  std::pair<uint64_t, uint64_t> boardSeen{};
  void CheckTiles(const std::string& after) {
    app::Game& gm = *game;
    const render::ComposeMemo& memo = gm.composeMemo;
    if (!memo.valid || memo.pieces != gm.s.Pieces || memo.mode != gm.s.Mode) return;
    for (size_t k = 0; k < memo.surfaces.size(); ++k)
      if (memo.surfaces[k]->Version() != memo.versions[k]) return;
    platform::DamageList changed;
    if (boardSeen != memo.versions[3] && gm.PicMain.Image.ChangedSince(boardSeen, changed)) {
      Surface covered(256, 256, 0);
      for (const Rect& r : changed) covered.FillRect(r.x, r.y, r.w, r.h, 1);
      for (Color px : covered.Pixels()) boardPixelsChanged += px;
      ++boardRedraws;
    }
    boardSeen = memo.versions[3];
    std::vector<Surface> copies;
    copies.reserve(20);
    for (const Surface* from : memo.surfaces) copies.push_back(*from);
    render::TileSurfaces t;
    t.frame = &copies[0];
    t.scratch1 = &copies[1];
    t.scratch2 = &copies[2];
    t.board = &copies[3];
    for (size_t k = 0; k < 16; ++k) t.slots[k] = &copies[4 + k];
    render::ComposeTiles(gm.s, t);
    ++tileChecks;
    for (size_t k = 1; k < copies.size(); ++k)
      if (copies[k].Pixels() != memo.surfaces[k]->Pixels() && tileMismatches++ == 0)
        firstTileMismatch = after + ", surface " + std::to_string(k);
  }
  void Check(const std::string& after) {
    ++checks;
    if (ui->Closed()) return;
    if (ui->Compose().Pixels() != PaintedWhole(*ui).Pixels() && mismatches++ == 0) firstMismatch = after;
    CheckTiles(after);
  }
  void Event(platform::InputEvent::Kind kind, int x, int y, int buttons, int clicks = 1) {
    platform::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = kind == platform::InputEvent::MouseMove ? 0 : platform::kLeft;
    e.buttons = buttons;
    e.clicks = clicks;
    ui->Dispatch(e);
    ui->PresentIfDirty();
  }
  void Click(int x, int y) {
    Event(platform::InputEvent::MouseDown, x, y, platform::kLeft);
    Event(platform::InputEvent::MouseUp, x, y, 0);
    Check("click " + std::to_string(x) + " " + std::to_string(y));
  }
  void Move(int x, int y) {
    Event(platform::InputEvent::MouseMove, x, y, 0);
    Check("move " + std::to_string(x) + " " + std::to_string(y));
  }
  void Wait(uint64_t ms) {
    const uint64_t end = backend.NowMs() + ms;
    while (!ui->Closed() && ui->NextDue() <= end) {
      backend.SetNow(std::max(ui->NextDue(), backend.NowMs()));
      ui->FireDueTimers();
      ui->PresentIfDirty();
      Check("tick at " + std::to_string(backend.NowMs()));
    }
    backend.SetNow(end);
  }
};

// Window pixels of the places the game is played with: the middles of the
// hot spots, of the scroll bar's right arrow, of tray slot k unscrolled (at
// y 320), of a cell and of a menu row.
struct At {
  int x, y;
  constexpr int operator[](int i) const { return i == 0 ? x : y; }
};
constexpr At HotSpot(int i) {
  const app::Rect& r = app::kButtons[i].hotSpot;
  return {r.x + r.w / 2, r.y + r.h / 2};
}
constexpr At kStart = HotSpot(app::kStart), kEnd = HotSpot(app::kEnd), kLoad = HotSpot(app::kLoad),
             kPause = HotSpot(app::kPause), kMirrorLR = HotSpot(app::kMirrorLR),
             kMirrorTB = HotSpot(app::kMirrorTB);
constexpr At kRightArrow = {app::kScrollBar.x + app::kScrollBar.w - 7,
                            app::kScrollBar.y + app::kScrollBar.h / 2};
constexpr int Slot(int k) { return app::kTrayView.x + app::SlotInStrip(k).x + kCellSize / 2; }
constexpr int CellX(int c) { return app::kBoard.x + kCellSize * (c % 4) + kCellSize / 2; }
constexpr int CellY(int c) { return app::kBoard.y + kCellSize * (c / 4) + kCellSize / 2; }
constexpr int MenuRow(int k) { return app::MenuRowInWindow(k).y + app::kMenuRowHeight / 2; }

TEST(PresentChanged, AWholeGameShowsWhatPaintingItWholeShows) {
  Rig g;
  g.Wait(300);
  g.Click(Slot(1), 320);  // Santa
  g.Wait(2000);
  g.Click(Slot(0), 320);  // the moon
  g.Wait(1500);
  g.Click(kStart[0], kStart[1]);
  g.Wait(1200);
  for (int k = 0; k < 4; ++k) {  // four tiles onto the board, two turned
    g.Click(Slot(k), 320);
    if (k % 2) g.Click(kMirrorLR[0], kMirrorLR[1]);
    g.Click(CellX(5 * k % 16), CellY(5 * k % 16));
    g.Click(CellX(5 * k % 16), CellY(5 * k % 16));
    g.Wait(160);
  }
  g.Click(CellX(0), CellY(0));  // a board tile picked and turned the other way
  g.Click(kMirrorTB[0], kMirrorTB[1]);
  g.Wait(300);
  for (int i = 0; i < 6; ++i) g.Click(kRightArrow[0], kRightArrow[1]);  // the tray scrolled
  g.Wait(300);
  g.Click(kPause[0], kPause[1]);
  g.Wait(500);
  g.Click(kPause[0], kPause[1]);
  g.Wait(500);
  g.Click(kEnd[0], kEnd[1]);
  for (int row = 0; row < 4; ++row) g.Move(60, MenuRow(row));  // the highlight follows
  g.Click(60, MenuRow(3));                                     // back to the game
  g.Wait(1100);
  g.Click(kLoad[0], kLoad[1]);
  g.Move(60, MenuRow(1));
  g.Click(60, MenuRow(1));  // back
  g.Wait(600);
  g.Click(kEnd[0], kEnd[1]);
  g.Click(60, MenuRow(2));  // another picture
  g.Wait(800);
  EXPECT_EQ(g.mismatches, 0) << "the window composed piece by piece differs, first after " << g.firstMismatch;
  EXPECT_EQ(g.backend.wrong, 0) << "a backend keeping the changed rectangles is wrong from "
                                << g.backend.firstWrong;
  EXPECT_EQ(g.tileMismatches, 0) << "tiles redrawn in parts differ from the whole, first after "
                                 << g.firstTileMismatch;
  EXPECT_GT(g.tileChecks, 100);
  EXPECT_GT(g.backend.presents, 100);
  // The point of it: an animating board is a fraction of the window, and
  // of it only where the sprites moved is drawn again.
  EXPECT_LT(g.boardPixelsChanged, g.boardRedraws * 256L * 256 * 3 / 4);
  EXPECT_LT(g.backend.pixelsSent,
            static_cast<long>(g.backend.presents) * platform::Ui::kWidth * platform::Ui::kHeight / 2);
}

// A window that lost its picture (SDL made its surface anew) gets it whole
// with the next present, changed or not.
TEST(PresentChanged, ALostPictureIsSentWhole) {
  Rig g;
  g.Wait(300);
  platform::InputEvent e;
  e.kind = platform::InputEvent::Redraw;
  g.ui->Dispatch(e);
  g.ui->PresentIfDirty();
  ASSERT_EQ(g.backend.lastChanged.size(), 1u);
  EXPECT_EQ(g.backend.lastChanged[0], (Rect{0, 0, platform::Ui::kWidth, platform::Ui::kHeight}));
}

TEST(PresentChanged, TheClosingAnimationAndTheWayBack) {
  // A saved game one clock tick from its clear.
  State s;
  SolvedLayout(s.Pieces);
  for (PieceRec& p : s.Pieces) p.SlotPiece = kEmpty;
  Random rng(9);
  s.SaveRec.Version = 91;
  s.SaveRec.Picture = 2;
  s.SaveRec.Minutes = 3;
  s.SaveRec.State = EncodeState(s.Pieces, rng, 4);
  Rig g(EncodeSaveRecord(s.SaveRec));
  g.Click(kLoad[0], kLoad[1]);
  g.Click(60, MenuRow(0));  // continue
  g.Wait(1500);             // cleared: the closing animation, then picture choice
  ASSERT_EQ(g.game->s.Mode, kModeChoose);
  g.Click(Slot(0), 320);
  g.Wait(700);
  EXPECT_EQ(g.mismatches, 0) << "first after " << g.firstMismatch;
  EXPECT_EQ(g.backend.wrong, 0) << "from " << g.backend.firstWrong;
}

// Random trees of controls, changed in every way a control can change
// between two presents: the window composed piece by piece is always the
// window painted whole.
TEST(PresentChanged, ControlsChangedAtRandom) {
  Random rng(21);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng.Next() * (hi - lo + 1)); };
  for (int round = 0; round < 40; ++round) {
    RectBackend backend;
    platform::Ui ui(backend);
    std::vector<std::unique_ptr<platform::Control>> owned;
    std::vector<platform::Control*> all{&ui.Window()};
    for (int i = 0; i < 14; ++i) {
      platform::Control* parent = all[static_cast<size_t>(pick(0, static_cast<int>(all.size()) - 1))];
      std::unique_ptr<platform::Control> c;
      switch (pick(0, 3)) {
        case 0: {
          auto box = std::make_unique<platform::PictureBox>("box", 0x101010u * static_cast<Color>(i + 1));
          box->Image.Resize(pick(0, 120), pick(0, 120), 0x00FF00);
          c = std::move(box);
          break;
        }
        case 1: c = std::make_unique<platform::Shape>("frame", 0xFF0000); break;
        case 2: {
          auto l = std::make_unique<platform::Label>("label");
          l->Border = true;
          c = std::move(l);
          break;
        }
        default: {
          auto bar = std::make_unique<platform::HScrollBar>("bar");
          bar->Model = platform::ScrollModel{0, 100, 0, 5, 20};
          c = std::move(bar);
          break;
        }
      }
      c->Move(pick(-20, 300), pick(-20, 300), pick(0, 200), pick(0, 150));
      parent->AddChild(c.get());
      all.push_back(c.get());
      owned.push_back(std::move(c));
    }
    ui.ShowWindow();
    for (int step = 0; step < 30; ++step) {
      platform::Control* c = all[static_cast<size_t>(pick(1, static_cast<int>(all.size()) - 1))];
      switch (pick(0, 5)) {
        case 0: c->Move(c->Left + pick(-30, 30), c->Top + pick(-30, 30)); break;
        case 1: c->Move(c->Left, c->Top, pick(0, 200), pick(0, 150)); break;
        case 2: c->Visible = !c->Visible; break;
        case 3: c->BringToFront(); break;
        default:
          if (auto* box = dynamic_cast<platform::PictureBox*>(c)) {
            // Up to two dozen writes of every kind between presents, so the
            // image's record of where it was written runs over too.
            Surface& im = box->Image;
            const Color ink = 0x0000FF * static_cast<Color>(step + 1);
            const Surface sprite(pick(1, 30), pick(1, 30), 0x33CC99);
            for (int w = pick(1, 24); w > 0; --w) {
              if (im.Empty()) break;
              const int x = pick(-10, im.Width()), y = pick(-10, im.Height());
              switch (pick(0, 6)) {
                case 0: im.FillRect(x, y, pick(1, 40), pick(1, 40), ink); break;
                case 1:
                  if (im.Contains(x, y)) im.Set(x, y, ink);
                  break;
                case 2:
                  BitBlt(im, x, y, sprite.Width(), sprite.Height(), sprite, 0, 0, platform::Rop::Invert);
                  break;
                case 3: im.Clear(); break;
                case 4: im.FillAround(im.BackColor, Rect{x, y, pick(0, 50), pick(0, 50)}); break;
                case 5:
                  if (y >= 0 && y < im.Height()) im.Row(y)[0] = ink;
                  break;
                default: BitBlt(im, x, y, 9, 9, sprite, 0, 0, platform::Rop::Copy); break;
              }
            }
            if (pick(0, 3) == 0) box->SetBackColor(0x0F0F0F * static_cast<Color>(step));
          } else if (auto* shape = dynamic_cast<platform::Shape*>(c)) {
            shape->BorderColor ^= 0x00FFFF;
          } else if (auto* bar = dynamic_cast<platform::HScrollBar*>(c)) {
            bar->SetValue(pick(0, 100));
          }
          break;
      }
      ui.Refresh();
      ui.PresentIfDirty();
      ASSERT_EQ(ui.Compose().Pixels(), PaintedWhole(ui).Pixels()) << "round " << round << " step " << step;
    }
    EXPECT_EQ(backend.wrong, 0) << "round " << round << ", from " << backend.firstWrong;
  }
}

}  // namespace
}  // namespace kel
