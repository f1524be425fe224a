// The window's size: whole multiples of the game's pixels, chosen on the
// command line (this run only) or by Ctrl+Plus, Ctrl+Minus and Ctrl+0
// (remembered in the settings). Only the real window's size changes: the
// game's coordinates are its pixels at every size.
#include <cstdio>

#include "app/game.h"

namespace kel::app {

std::optional<int> ZoomStep(int key) {
  switch (key) {
    case platform::kKeyPlus:
    case platform::kKeyEquals:  // + without Shift on most layouts
    case platform::kKeyKeypadPlus: return +1;
    case platform::kKeyMinus:
    case platform::kKeyKeypadMinus: return -1;
    case platform::kKeyZero:
    case platform::kKeyKeypadZero: return 0;
    default: return std::nullopt;
  }
}

void Game::ShowChosenScale() {
  const platform::ScaleRange range = ui.GetBackend().Scales();
  if (range.largest <= 0) return;
  const int chosen = CommandScale >= 0 ? CommandScale : settings.Values().Scale;
  const int shown = platform::ShownScale(chosen, range);
  // Asked for now, on the command line: say why it is not what was asked.
  if (CommandScale > shown)
    std::fprintf(stderr,
                 "kel: a window %d times as large does not fit this screen; it is %d times as large\n",
                 CommandScale, shown);
  ui.SetScale(shown);
}

void Game::StepScale(int step) {
  const platform::ScaleRange range = ui.GetBackend().Scales();
  if (range.largest <= 0) return;
  const bool changed = ui.SetScale(platform::SteppedScale(ui.Scale(), step, range));
  // A step against a stop chooses nothing.
  if (step != 0 && !changed) return;
  // Ctrl+0 is remembered as "the screen's own", whatever screen comes next.
  kel::Settings v = settings.Values();
  const int remember = step == 0 ? 0 : ui.Scale();
  if (v.Scale == remember) return;
  v.Scale = remember;
  SaveSettings(v, {}, NoticeView::Icon::None);
}

}  // namespace kel::app
