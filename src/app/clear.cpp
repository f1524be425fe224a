// The clock, the completion check, the clear screen and the closing animation.
#include <string>

#include "app/draw.h"
#include "app/game.h"
#include "core/records.h"
#include "core/rules.h"
#include "platform/i18n.h"
#include "platform/text.h"
#include "render/closing.h"
#include "store/best_times.h"

namespace kel::app {

namespace {

// "The record could not be saved."
const char kBestTimesNotSaved[] =
    N_("\xE8\xA8\x98\xE9\x8C\xB2\xE3\x82\x92\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96\xE3\x81\xA7\xE3\x81\x8D"
    "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82");

}  // namespace

void Game::ClockTick() {
  int second = ui.WallSecond();
  if (second != s.LastSecond) {
    s.LastSecond = static_cast<uint8_t>(second);
    const bool advanced = AdvanceClock(s.SaveRec);
    std::string text = ClockText(s.SaveRec.Hours, s.SaveRec.Minutes, s.SaveRec.Seconds);
    // A clock that stands still at its limit is shown too: a game saved at
    // 9:59:59 and loaded again would otherwise keep an empty label.
    if (advanced || LblTime[0]->Caption != text) {
      LblTime[0]->Caption = text;
      LblTime[1]->Caption = text;
      ui.Refresh();
    }
  }

  int32_t total = CompletionTotal(s.Pieces);
  if (total < 0 || s.BoardFresh != kTrue || !IsFinishedTotal(total, s.SaveRec.Picture)) return;

  // Freeze the finished picture for the closing animation.
  platform::BitBlt(Work(0).Image, 0, 0, 256, 256, PicMain.Image, 0, 0, platform::Rop::Copy);
  ShowClear();
  StopPlay();
  PlayClosing();
  // Told once the clear screen has been seen: a best time that is not on
  // disk is lost at the next start.
  if (bestTimesUnsaved_) ui.MessageBox(platform::Tr(kBestTimesNotSaved));
}

void Game::ShowClear() {
  using platform::Rgb;
  platform::Surface& w = Work(3).Image;
  w.Clear();
  w.TextFont.Size = FontSize(22);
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
  s.ScoreRec.Cleared = UnlockCleared(s.ScoreRec.Cleared, s.SaveRec.Picture, s.SaveRec.Hours,
                                     s.SaveRec.Minutes);
  std::array<std::string, 5> list = MergeBestTimes(s.ScoreRec, s.SaveRec.Picture, t);
  for (int j = 0; j < 5; ++j) {
    w.TextFont.Size = FontSize(12);
    w.ForeColor = list[j] == LblTime[0]->Caption ? Rgb(0, 255, 0) : platform::kWhite;
    PrintAt(w, 50, 85 + 14 * j, std::to_string(j + 1) + "  " + list[j]);
  }
  bestTimesUnsaved_ = !WriteRecordFile("Score.dat", 1);
}

void Game::StopPlay() {
  PicMain.Enabled = false;
  PicSel[0]->Enabled = false;
  TimTime.SetEnabled(false);
  ParkFrames();
  TimAnimation.SetEnabled(false);
  SetHotSpots({0, 1, 2, 3, 4, 5}, false);
}

void Game::PlayClosing() {
  render::PlayClosingFrames(PicMain.Image, Work(0).Image, Work(3).Image, [this] { ui.PresentNow(); });

  s.Mode = kModeChoose;
  for (auto& b : PicBox) b->Cls();
  PrepareSelection(1);
  s.SelStage = 0;
  Work(0).Cls();
  PicSel[0]->Enabled = true;
  Hsr01.SetValue(0);
  Lblbutton[1]->Enabled = true;
  EnableLoadIfSaved();
  ui.Refresh();
}

}  // namespace kel::app
