// Arbitrary bytes as save.dat, loaded through the game as a player would:
// Load, "continue". Afterwards the game is either the loaded game,
// consistent and playing, or back at picture choice with the damage
// reported once; then a second of play must run without fault, and the way
// back to picture choice offers Load again when a game is saved.
//
// One game and its folder serve every input: started once, and brought
// back to picture choice after each, with what an input may leave behind
// (the generator, the chasers' headings, the best times, the phase of the
// clock's second) put back the same every time, so an input does the same
// whatever came before it.
#include <cstdint>
#include <memory>
#include <string>

#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "fuzz_util.h"
#include "platform/headless/headless_backend.h"
#include "platform/forms/ui.h"
#include "store/save_codec.h"

namespace {

using kel::platform::InputEvent;

void Click(kel::platform::Ui& ui, int x, int y) {
  InputEvent e;
  e.x = x;
  e.y = y;
  e.button = e.buttons = kel::platform::kLeft;
  e.kind = InputEvent::MouseDown;
  ui.Dispatch(e);
  e.kind = InputEvent::MouseUp;
  e.buttons = 0;
  ui.Dispatch(e);
  ui.PresentIfDirty();
}

// Virtual time forward, every due timer in order, as the real loop runs them.
void Run(kel::platform::HeadlessBackend& b, kel::platform::Ui& ui, uint64_t ms) {
  const uint64_t end = b.NowMs() + ms;
  while (!ui.Closed()) {
    const uint64_t next = ui.NextDue();
    if (next > end) break;
    b.SetNow(std::max(next, b.NowMs()));
    ui.FireDueTimers();
    ui.PresentIfDirty();
  }
  b.SetNow(end);
}

struct Rig {
  kel::platform::HeadlessBackend backend;
  kel::platform::Ui ui{backend};
  kel::app::Game g{ui, kel::fuzz::Scratch()};

  Rig() {
    std::filesystem::remove(kel::fuzz::Scratch() / "save.dat");
    g.Main();
    // No save yet: the title offers no Load.
    KEL_FUZZ_CHECK(g.s.Mode == kel::kModeChoose && !g.Lblbutton[2]->Enabled);
  }

  // The next whole minute, a second or more away: each input's clock starts
  // at the same second, and no click pairs with one of the input before.
  void NextMinute() {
    const uint64_t at = (backend.NowMs() + 1000 + 59999) / 60000 * 60000;
    Run(backend, ui, at - backend.NowMs());
  }
};

Rig& TheRig() {
  static std::unique_ptr<Rig> rig = std::make_unique<Rig>();
  return *rig;
}

}  // namespace

// How many inputs loaded as a game and how many were reported damaged.
long kel_fuzz_loaded = 0;
long kel_fuzz_damaged = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  Rig& rig = TheRig();
  app::Game& g = rig.g;
  platform::Ui& ui = rig.ui;
  const auto& dir = fuzz::Scratch();
  fuzz::PutFile(dir / "save.dat", data, size);
  std::filesystem::remove(dir / "score.dat");
  rig.NextMinute();
  ui.Rng().Seed(1);
  g.s.Heading = {};
  g.s.ScoreRec = {};
  KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
  // The file may change between start-up and the press, so the loader
  // must cope with any bytes whatever the title offered.
  g.Lblbutton[2]->Enabled = true;

  const size_t before = ui.Messages().size();
  Click(ui, 298, 89);  // Load
  KEL_FUZZ_CHECK(g.s.Mode == kModeLoadMenuChoose);
  Click(ui, 49, 82);  // its first row: continue the saved game

  const size_t shown = ui.Messages().size() - before;
  if (g.s.Mode == kModePlay) {
    KEL_FUZZ_CHECK(shown == 0);
    KEL_FUZZ_CHECK(IsConsistentTable(g.s.Pieces));
    const SaveRecord& r = g.s.SaveRec;
    KEL_FUZZ_CHECK(r.Picture >= 1 && r.Picture <= 3);
    KEL_FUZZ_CHECK(r.Hours <= 9 && r.Minutes <= 59 && r.Seconds <= 59);
    KEL_FUZZ_CHECK(g.TimAnimation.Enabled() && g.TimTime.Enabled());
    ++kel_fuzz_loaded;
  } else {
    KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
    KEL_FUZZ_CHECK(shown == 1);
    KEL_FUZZ_CHECK(!g.Lblbutton[2]->Enabled);
    KEL_FUZZ_CHECK(!g.PicMain.Enabled);
    for (int i = 0; i < 16; ++i) {
      const PieceRec& p = g.s.Pieces[i];
      KEL_FUZZ_CHECK(p.OnBoard == 1 && p.CellPiece == i && p.Mirror == 0);
      KEL_FUZZ_CHECK(p.PosX == 64 * (i % 4) && p.PosY == 64 * (i / 4));
    }
    ++kel_fuzz_damaged;
  }
  // Play on: the loaded table is drawn, ticked and checked for a clear.
  Run(rig.backend, ui, 1200);
  KEL_FUZZ_CHECK(ui.Messages().size() - before == shown);
  KEL_FUZZ_CHECK(!ui.Closed());

  // Back to picture choice for the next input: End, "choose another
  // picture" (a clear in that second has gone back by itself).
  if (g.s.Mode == kModePlay) {
    Click(ui, 342, 59);
    KEL_FUZZ_CHECK(g.s.Mode == kModeEndMenu);
    Click(ui, 29, 117);
    KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
    if (g.s.SaveRec.Version != 0) KEL_FUZZ_CHECK(g.Lblbutton[2]->Enabled);
  }
  KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
  return 0;
}
