// The whole game by keyboard, and the wheel over the tray. Every key is a
// press (and release) at a place the mouse could press, handed to the
// window's own dispatch, so a key does exactly what that click does and
// nothing where that click would do nothing: the control-state table
// (control_states.cpp) decides for a key as it does for the mouse.
#include "app/game.h"

namespace kel::app {

namespace {

using platform::InputEvent;

// A menu row's middle, in window pixels.
constexpr int kMenuX = kBoard.x + kBoard.w / 2;
constexpr int MenuRowY(int row) { return MenuRowInWindow(row).y + kMenuRowHeight / 2; }
// Above the first row: a release there only sounds.
constexpr int kMenuNoRowY = kBoard.y + kMenuFirstRowY / 2;

bool IsArrow(int key) {
  return key == platform::kKeyLeft || key == platform::kKeyRight || key == platform::kKeyUp ||
         key == platform::kKeyDown;
}

// The letter keys that press a button, the same in play and in a menu.
int ShortcutHotSpot(int key) {
  switch (key) {
    case platform::kKeyH: return kMirrorLR;
    case platform::kKeyV: return kMirrorTB;
    case platform::kKeyP: return kPause;
    case platform::kKeyS: return kStart;
    case platform::kKeyL: return kLoad;
    case platform::kKeyQ: return kEnd;
    default: return -1;
  }
}

}  // namespace

void Game::BuildKeyboard() {
  ui.Window().AddChild(&FocusFrame);
  PicSel[1]->AddChild(&TrayFocusFrame);
  FocusFrame.Visible = false;
  TrayFocusFrame.Visible = false;
  ui.OnKey = [this](const InputEvent& ev) { KeyDown(ev); };
  // The mouse takes over: the focus frame goes until the next key.
  ui.OnMousePress = [this] {
    if (!focusShown_) return;
    focusShown_ = false;
    PlaceFocus();
  };
  // The pointer lighting a row is where Up and Down go on from.
  auto move = Work(0).MouseMove;
  Work(0).MouseMove = [this, move](int b, int sh, float x, float y) {
    if (move) move(b, sh, x, y);
    const int row = MenuRowAt(y, s.Mode == kModeEndMenu ? 4 : 2);
    if (MenuOpen() && row >= 0) menuRow_ = row;
  };
  // A slot keeps its frame as the strip scrolls.
  auto change = Hsr01.Change;
  Hsr01.Change = [this, change] {
    if (change) change();
    PlaceFocus();
  };
  PicSel[0]->MouseWheel = [this](int n) { TrayWheel(n); };
  Hsr01.MouseWheel = [this](int n) { TrayWheel(n); };
}

bool Game::MenuOpen() const {
  return PicWork[0]->Visible &&
         (s.Mode == kModeEndMenu || s.Mode == kModeLoadMenuChoose || s.Mode == kModeLoadMenuPlay);
}

void Game::TrayWheel(int notches) {
  // One slot a notch, as the bar's large change; the bar clamps.
  if (!Hsr01.EffectivelyEnabled() || notches == 0) return;
  const long long v = Hsr01.Value() + static_cast<long long>(notches) * Hsr01.Model.LargeChange;
  Hsr01.SetValue(
      static_cast<int>(std::max<long long>(Hsr01.Model.Min, std::min<long long>(Hsr01.Model.Max, v))));
}

void Game::PlaceFocus() {
  bool show = focusShown_ && !MenuOpen();
  if (show) {
    // Never over what does not answer (a board at picture choice, a game
    // stopped at its clear): the focus goes where a key can act, or hides.
    kel::FocusAnswers a;
    bool anyButton = false;
    for (const auto& b : Lblbutton) anyButton = anyButton || b->EffectivelyEnabled();
    a.area = {PicMain.EffectivelyEnabled(), PicSel[0]->EffectivelyEnabled(), anyButton};
    for (int k = 0; k < 16; ++k) a.slots[k] = PicBox[k]->EffectivelyEnabled();
    const kel::Focus was = focus_;
    show = kel::FocusWhereItActs(focus_, a);
    if (focus_.area == kel::Focus::Tray && (was.area != focus_.area || was.index != focus_.index)) {
      // Shown whole; the bar's change places the frame again.
      Hsr01.SetValue(kel::ScrollToShow(focus_.index, Hsr01.Value(), kFocusLayout));
    }
  }
  const bool tray = focus_.area == kel::Focus::Tray;
  FocusFrame.Visible = show && !tray;
  TrayFocusFrame.Visible = show && tray;
  if (tray) {
    const int k = std::max(0, std::min(15, focus_.index));
    const Rect r = SlotInStrip(k);
    TrayFocusFrame.Move(r.x, r.y, r.w, r.h);
  } else {
    const kel::FocusRect r = kel::FocusedRect(focus_, Hsr01.Value(), kFocusLayout);
    FocusFrame.Move(r.x, r.y, r.w, r.h);
  }
  ui.Refresh();
}

void Game::PressAtFocus(int button) {
  if (focus_.area == kel::Focus::Tray)
    Hsr01.SetValue(kel::ScrollToShow(focus_.index, Hsr01.Value(), kFocusLayout));
  const kel::FocusRect r = kel::FocusedRect(focus_, Hsr01.Value(), kFocusLayout);
  ui.Click(r.x + r.w / 2, r.y + r.h / 2, button);
}

void Game::PressHotSpot(int index) {
  const Rect& r = kButtons[index].hotSpot;
  ui.Click(r.x + r.w / 2, r.y + r.h / 2, platform::kLeft);
}

void Game::KeyDown(const InputEvent& ev) {
  // A release matters only to the look at the goal, which lasts while I is held.
  if (ev.kind == InputEvent::KeyUp) {
    if (ev.key == platform::kKeyI) ShowGoal(false);
    return;
  }
  // Alt, and Ctrl with anything but Q and the window's size, are the
  // desktop's.
  if (ev.mods & platform::kModAlt) return;
  if (const std::optional<int> step = ZoomStep(ev.key)) {
    // In any mode and over the help, which is drawn again at the new size;
    // not while a press is held, which would lose its anchor.
    if ((ev.mods & platform::kModCtrl) && !ev.repeat && !ui.Captured()) StepScale(*step);
    return;
  }
  if ((ev.mods & platform::kModCtrl) && ev.key != platform::kKeyQ) return;
  if (ev.key == platform::kKeyOther) return;
  // A key never joins a press of the mouse's.
  if (ui.Captured()) return;
  if (AidKey(ev)) return;
  if (MenuOpen()) {
    MenuKey(ev);
    return;
  }
  if (ev.repeat && !IsArrow(ev.key)) return;
  const bool wasShown = focusShown_;
  focusShown_ = true;
  switch (ev.key) {
    case platform::kKeyLeft:
    case platform::kKeyRight:
    case platform::kKeyUp:
    case platform::kKeyDown:
    case platform::kKeyTab: {
      // The first key shows where the focus is; the next ones move it.
      if (!wasShown) break;
      kel::FocusMove m = ev.key == platform::kKeyLeft      ? kel::FocusMove::Left
                         : ev.key == platform::kKeyRight   ? kel::FocusMove::Right
                         : ev.key == platform::kKeyUp      ? kel::FocusMove::Up
                         : ev.key == platform::kKeyDown    ? kel::FocusMove::Down
                         : (ev.mods & platform::kModShift) ? kel::FocusMove::Previous
                                                           : kel::FocusMove::Next;
      focus_ = kel::MoveFocus(focus_, m, Hsr01.Value(), kFocusLayout);
      if (focus_.area == kel::Focus::Tray)
        Hsr01.SetValue(kel::ScrollToShow(focus_.index, Hsr01.Value(), kFocusLayout));
      break;
    }
    case platform::kKeyReturn:
    case platform::kKeyKeypadEnter:
    case platform::kKeySpace: PressAtFocus(platform::kLeft); break;
    case platform::kKeyEscape:
      // A right press drops the pick; on a button it would press it, so
      // from the buttons it goes to the board's last focused cell.
      if (focus_.area == kel::Focus::Buttons) {
        const kel::FocusRect r =
            kel::FocusedRect(kel::Focus{kel::Focus::Board, focus_.last[0], {}}, 0, kFocusLayout);
        ui.Click(r.x + r.w / 2, r.y + r.h / 2, platform::kRight);
      } else {
        PressAtFocus(platform::kRight);
      }
      break;
    default:
      if (const int h = ShortcutHotSpot(ev.key); h >= 0) PressHotSpot(h);
      break;
  }
  if (!ui.Closed()) PlaceFocus();
}

void Game::MenuKey(const InputEvent& ev) {
  const int rows = s.Mode == kModeEndMenu ? 4 : 2;
  switch (ev.key) {
    case platform::kKeyUp:
    case platform::kKeyDown: {
      const bool up = ev.key == platform::kKeyUp;
      menuRow_ =
          menuRow_ < 0 ? (up ? rows - 1 : 0) : std::max(0, std::min(rows - 1, menuRow_ + (up ? -1 : 1)));
      // The pointer over that row, as the mouse would light it.
      InputEvent move;
      move.kind = InputEvent::MouseMove;
      move.x = kMenuX;
      move.y = MenuRowY(menuRow_);
      ui.Dispatch(move);
      break;
    }
    case platform::kKeyReturn:
    case platform::kKeyKeypadEnter:
    case platform::kKeySpace:
      if (ev.repeat) return;
      ui.Click(kMenuX, menuRow_ >= 0 ? MenuRowY(menuRow_) : kMenuNoRowY, platform::kLeft);
      break;
    case platform::kKeyEscape:
      if (ev.repeat) return;
      // The menu's way back is its last row.
      ui.Click(kMenuX, MenuRowY(rows - 1), platform::kLeft);
      break;
    default:
      if (const int h = ShortcutHotSpot(ev.key); h >= 0) PressHotSpot(h);
      break;
  }
  if (!ui.Closed()) PlaceFocus();
}

}  // namespace kel::app
