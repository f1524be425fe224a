// What a player may call up at any time, none of it touching the game's
// state: the help (F1 or ?), a look at the finished picture while I is held,
// and the sound switched off and on (M), remembered in the settings.
#include <cstdio>

#include "app/game.h"
#include "platform/host/i18n.h"

namespace kel::app {

namespace {

using platform::InputEvent;

// TRANSLATORS: Notice over the board: the sound was switched off
const char kSoundOff[] = N_("サウンド オフ");
// TRANSLATORS: Notice over the board: the sound was switched on
const char kSoundOn[] = N_("サウンド オン");
// "This setting could not be saved."
// TRANSLATORS: Notice, second line: the choice could not be written to the settings file
const char kSettingNotSaved[] = N_("この設定はセーブできませんでした。");

// How long a notice stays: long enough to read it.
constexpr int kNoticeMs = 1500;
constexpr int kLongNoticeMs = 3000;

}  // namespace

void Game::BuildAids() {
  platform::PictureBox& win = ui.Window();
  Goal.Source = &Work(0).Image;
  Goal.Move(kBoard.x, kBoard.y, kBoard.w, kBoard.h);
  Goal.Visible = false;
  win.AddChild(&Goal);
  Notice.Visible = false;
  win.AddChild(&Notice);
  Help.Visible = false;
  win.AddChild(&Help);
  // Any click closes the help, on the release of the button that pressed.
  Help.MouseUp = [this](int b, int, float, float) {
    if (b == ui.CaptureButton()) CloseHelp();
  };
  TimNotice.Tick = [this] {
    TimNotice.SetEnabled(false);
    Notice.Visible = false;
    ui.Refresh();
  };
  // A press of the mouse ends the look at the goal, as any other key does.
  auto press = ui.OnMousePress;
  ui.OnMousePress = [this, press] {
    if (press) press();
    ShowGoal(false);
  };
}

bool Game::AidKey(const InputEvent& ev) {
  if (Help.Visible) {
    switch (ev.key) {
      case platform::kKeyEscape:
      case platform::kKeyReturn:
      case platform::kKeyKeypadEnter:
      case platform::kKeyF1:
      case platform::kKeyQuestion:
        if (!ev.repeat) CloseHelp();
        break;
      default: break;
    }
    return true;  // nothing else answers while it is up
  }
  if (ev.key != platform::kKeyI) ShowGoal(false);
  // Held down, each acts once.
  if (ev.repeat)
    return ev.key == platform::kKeyI || ev.key == platform::kKeyM || ev.key == platform::kKeyF1 ||
           ev.key == platform::kKeyQuestion;
  switch (ev.key) {
    case platform::kKeyF1:
    case platform::kKeyQuestion: OpenHelp(); return true;
    case platform::kKeyM: ToggleSound(); return true;
    case platform::kKeyI: ShowGoal(true); return true;
    default: return false;
  }
}

void Game::OpenHelp() {
  if (Help.Visible) return;
  // Laid out at the first call, in the language of the whole run.
  if (!Help.Built()) Help.Build(TextFace(), platform::Ui::kWidth, platform::Ui::kHeight);
  ShowGoal(false);
  TimNotice.SetEnabled(false);
  Notice.Visible = false;
  Help.BringToFront();
  Help.Visible = true;
  // The clock and the animation wait, as under a message box.
  ui.HoldTimers(true);
  ui.Refresh();
}

void Game::CloseHelp() {
  if (!Help.Visible) return;
  Help.Visible = false;
  ui.HoldTimers(false);
  ui.Refresh();
}

void Game::ShowGoal(bool show) {
  // Only over a game in play: not paused, no menu over the board.
  if (show && (s.Mode != kModePlay || s.Paused != kFalse || MenuOpen() || Help.Visible)) show = false;
  if (Goal.Visible == show) return;
  Goal.Visible = show;
  ui.Refresh();
}

void Game::ToggleSound() {
  kel::Settings v = settings.Values();
  v.Sound = !v.Sound;
  ui.SetSoundOn(v.Sound);
  SaveSettings(v, {platform::Tr(v.Sound ? kSoundOn : kSoundOff)},
               v.Sound ? NoticeView::Icon::SoundOn : NoticeView::Icon::SoundOff);
}

void Game::SaveSettings(const kel::Settings& v, std::vector<std::string> lines, NoticeView::Icon icon) {
  const FileIo io = settings.Save(v);
  if (!io.ok) {
    std::fprintf(stderr, "kel: %s\n", io.reason.c_str());
    lines.push_back(platform::Tr(kSettingNotSaved));
  }
  if (lines.empty()) return;
  Notice.Set(lines, icon, platform::Font{TextFace(), 9, false}, kBoard.x + kBoard.w / 2, kBoard.y + 12,
             kBoard.w - 16);
  TimNotice.SetInterval(io.ok ? kNoticeMs : kLongNoticeMs);
  TimNotice.SetEnabled(true);
  ui.Refresh();
}

}  // namespace kel::app
