// The clock tick: the time shown, and the completion check that ends play.
#include <string>

#include "app/game.h"
#include "core/rules.h"
#include "platform/host/i18n.h"

namespace kel::app {

namespace {

// "The record could not be saved."
// TRANSLATORS: Message: the best times could not be saved
const char kBestTimesNotSaved[] = N_("記録をセーブできませんでした。");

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

}  // namespace kel::app
