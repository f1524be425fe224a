// Arbitrary bytes as save.dat, loaded through the game as a player would:
// start, Load, "continue". Afterwards the game is either the loaded game,
// consistent and playing, or back at picture choice with the damage
// reported once; then a second of play must run without fault.
#include <cstdint>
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

}  // namespace

// How many inputs loaded as a game and how many were reported damaged.
long kel_fuzz_loaded = 0;
long kel_fuzz_damaged = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const auto& dir = fuzz::Scratch();
  fuzz::PutFile(dir / "save.dat", data, size);
  std::filesystem::remove(dir / "score.dat");

  platform::HeadlessBackend backend;
  platform::Ui ui(backend);
  app::Game g(ui, dir);
  g.Main();
  KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
  // Without a version the title offers no Load; the file may still change
  // before the press, so the loader must cope with that too.
  KEL_FUZZ_CHECK(g.Lblbutton[2]->Enabled == (g.s.SaveRec.Version != 0));
  g.Lblbutton[2]->Enabled = true;

  Click(ui, 298, 89);  // Load
  KEL_FUZZ_CHECK(g.s.Mode == kModeLoadMenuChoose);
  Click(ui, 49, 82);  // its first row: continue the saved game

  const std::vector<std::string> shown = ui.Messages();
  if (g.s.Mode == kModePlay) {
    KEL_FUZZ_CHECK(shown.empty());
    KEL_FUZZ_CHECK(IsConsistentTable(g.s.Pieces));
    const SaveRecord& r = g.s.SaveRec;
    KEL_FUZZ_CHECK(r.Picture >= 1 && r.Picture <= 3);
    KEL_FUZZ_CHECK(r.Hours <= 9 && r.Minutes <= 59 && r.Seconds <= 59);
    KEL_FUZZ_CHECK(g.TimAnimation.Enabled() && g.TimTime.Enabled());
    ++kel_fuzz_loaded;
  } else {
    KEL_FUZZ_CHECK(g.s.Mode == kModeChoose);
    KEL_FUZZ_CHECK(shown.size() == 1);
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
  Run(backend, ui, 1200);
  KEL_FUZZ_CHECK(ui.Messages().size() == shown.size());
  return 0;
}
