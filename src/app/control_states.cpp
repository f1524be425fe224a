// Which controls answer in each stage of the game: one table, read like the
// enabled-state table of the hot spots test.
#include "app/game.h"

namespace kel::app {

namespace {

// '1' on, '0' off, '-' as it was, 's' (Load only) on when a game is saved,
// else as it was.
struct ControlRow {
  Controls stage;
  const char* hotSpots;  // Start End Load Pause MirrorLR MirrorTB
  char board, strip, clock, animation;
};

// clang-format off
constexpr ControlRow kTable[] = {
    // stage                     hot spots  board strip clock animation
    {Controls::Picked,           "1-----",  '-',  '-',  '-',  '1'},
    {Controls::Playing,          "11s111",  '1',  '1',  '1',  '1'},
    {Controls::Dealt,            "-1s111",  '1',  '1',  '1',  '1'},
    {Controls::Paused,           "0---00",  '0',  '0',  '0',  '0'},
    {Controls::Resumed,          "1---11",  '1',  '1',  '1',  '1'},
    {Controls::Menu,             "000000",  '-',  '0',  '0',  '0'},
    {Controls::Choosing,         "-1s---",  '0',  '1',  '-',  '-'},
    {Controls::ChoosingNoLoad,   "-1----",  '0',  '1',  '-',  '-'},
    {Controls::Stopped,          "000000",  '0',  '0',  '0',  '0'},
    {Controls::Closed,           "-1s---",  '-',  '1',  '-',  '-'},
};
// clang-format on

}  // namespace

void Game::ApplyControls(Controls c) {
  for (const ControlRow& row : kTable) {
    if (row.stage != c) continue;
    const bool saved = s.SaveRec.Version != 0;
    for (int i = 0; i < 6; ++i) {
      const char w = row.hotSpots[i];
      if (w == '1' || (w == 's' && saved)) Lblbutton[i]->Enabled = true;
      if (w == '0') Lblbutton[i]->Enabled = false;
    }
    auto set = [](char w, auto&& to) {
      if (w != '-') to(w == '1');
    };
    set(row.board, [this](bool on) { PicMain.Enabled = on; });
    set(row.strip, [this](bool on) { PicSel[0]->Enabled = on; });
    set(row.clock, [this](bool on) { TimTime.SetEnabled(on); });
    set(row.animation, [this](bool on) { TimAnimation.SetEnabled(on); });
    // The keyboard's focus follows what answers now.
    PlaceFocus();
    return;
  }
}

void Game::ResumePlay(Controls c) {
  Work(0).Cls();
  Work(0).Visible = false;
  PicMain.Cls();
  s.Mode = kModePlay;
  s.Paused = kFalse;
  ApplyControls(c);
}

}  // namespace kel::app
