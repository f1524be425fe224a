// The clear screen, the end of play and the closing animation.
#include <string>

#include "app/draw.h"
#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "platform/gfx/text.h"
#include "render/closing.h"
#include "store/best_times.h"

namespace kel::app {

// Draws the clear screen into Work(3), which PlayClosing hands on to the closing frames, so
// ClockTick calls this first.
void Game::ShowClear() {
  using platform::Rgb;
  platform::Surface& w = Work(3).Image;
  w.Clear();
  w.TextFont.Size = FontSize(22);
  // Grey goes down first, two pixels right and below, so the green text printed next leaves it as
  // a shadow.
  w.ForeColor = Rgb(128, 128, 128);
  PrintAt(w, 5, 5, "Congratulation");
  w.ForeColor = Rgb(0, 255, 0);
  PrintAt(w, 3, 3, "Congratulation");

  std::string t = ClockText(s.SaveRec.Hours, s.SaveRec.Minutes, s.SaveRec.Seconds);
  w.TextFont.Size = FontSize(12);
  w.ForeColor = platform::kWhite;
  PrintAt(w, 24, 48, "Clear Time : " + t);

  // Read again: changes made to the file meanwhile take part in the merge.
  ReadRecordFile("Score.dat", 1);
  s.ScoreRec.Cleared =
      UnlockCleared(s.ScoreRec.Cleared, s.SaveRec.Picture, s.SaveRec.Hours, s.SaveRec.Minutes);
  std::array<std::string, 5> list = MergeBestTimes(s.ScoreRec, s.SaveRec.Picture, t);
  for (int j = 0; j < 5; ++j) {
    w.TextFont.Size = FontSize(12);
    // Rows are matched by text against the clock label, so each row equal to the time just played
    // turns green.
    w.ForeColor = list[j] == LblTime[0]->Caption ? Rgb(0, 255, 0) : platform::kWhite;
    PrintAt(w, 50, 85 + 14 * j, std::to_string(j + 1) + "  " + list[j]);
  }
  // ClockTick reads this flag after the closing animation to decide on its message.
  bestTimesUnsaved_ = !WriteRecordFile("Score.dat", 1);
}

void Game::StopPlay() {
  // Both timers stop here, so no clock tick can find the finished board again during the closing.
  ApplyControls(Controls::Stopped);
  kel::ParkFrames(Frames());
}

void Game::PlayClosing() {
  render::PlayClosingFrames(PicMain.Image, Work(0).Image, Work(3).Image, [this] { ui.PresentNow(); });

  s.Mode = kModeChoose;
  for (auto& b : PicBox) b->Cls();
  PrepareSelection(1);
  s.SelStage = 0;
  Work(0).Cls();
  ApplyControls(Controls::Closed);
  Hsr01.SetValue(0);
  ui.Refresh();
}

}  // namespace kel::app
