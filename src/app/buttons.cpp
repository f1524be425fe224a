// The six drawn buttons: faces, sounds, the deal, the mirrors and the pause.
#include "app/game.h"
#include "core/rules.h"

namespace kel::app {

// The press gives the sound and the down face, and the work mostly waits for ButtonUp. Start in
// kModeChoose is the exception: its press already enables slots 2 to 15 and switches to kModePlay.
void Game::ButtonDown(int i) {
  switch (i) {
    case kStart:
      PlaySound(55);
      PaintFace(kStart, true);
      if (s.Mode == kModeChoose) {
        for (int k = 2; k < 16; ++k) Box(k).Enabled = true;
        s.Mode = kModePlay;
      }
      break;
    case kEnd:
    case kPause:
    case kLoad:
      PlaySound(55);
      PaintFace(i, true);
      break;
    case kMirrorLR:
    case kMirrorTB:
      // The mirrors answer in selection stages 1 and 3 alone; ButtonUp tests the same two stages
      // before it flips anything.
      if (s.SelStage == 1 || s.SelStage == 3) {
        PlaySound(55);
        PaintFace(i, true);
      }
      break;
    default: return;
  }
  ui.Refresh();
}

void Game::ButtonUp(int i) {
  switch (i) {
    case kEnd:
      if (s.Mode == kModeChoose) {
        ui.Close();
        return;
      }
      OpenEndMenu();
      break;
    case kLoad: OpenLoadMenu(); break;
    case kPause:
      TogglePause();
      PaintFace(kPause, false);
      break;
    case kMirrorLR:
    case kMirrorTB:
      if (s.SelStage != 1 && s.SelStage != 3) return;
      Mirror(i);
      break;
    case kStart:
      Deal();
      PaintFace(kStart, false);
      break;
    default: return;
  }
  ui.Refresh();
}

void Game::Deal() {
  // Dealt in one go, without yielding: no input can act on a half-dealt table.
  TimAnimation.SetEnabled(false);
  DealPieces(s, ui.Rng(), ui.ClockSeed());
  PicMain.Cls();
  s.SaveRec.Hours = 0;
  s.SaveRec.Minutes = 0;
  s.SaveRec.Seconds = 0;
  // Starting from the current wall second keeps ClockTick from counting a second on its first tick
  // after the deal.
  s.LastSecond = static_cast<uint8_t>(ui.WallSecond());
  // Switched off and on again: the animation counts afresh from the deal.
  ApplyControls(Controls::Dealt);
  kel::ParkFrames(Frames());
  s.SelStage = 0;
  s.Paused = kFalse;
}

void Game::Mirror(int i) {
  const int piece = kel::PickedPiece(s, Frames());
  // An index of 16 or more stands for no picked piece and must not reach Pieces.
  if (piece < 16) s.Pieces[piece].Mirror = FlipMirror(s.Pieces[piece].Mirror, i);
  PaintFace(i, false);
  // ClockTick skips its completion check until AnimationTick has composed the flipped tile and set
  // this back to kTrue.
  s.BoardFresh = kFalse;
}

void Game::TogglePause() {
  if (s.Paused == kFalse) {
    ApplyControls(Controls::Paused);
    s.Paused = kTrue;
  } else {
    ApplyControls(Controls::Resumed);
    s.Paused = kFalse;
    // Paused at second 10 and resumed at 40, the next tick would see a changed second and count
    // it. With 40 stored here, counting waits for 41.
    s.LastSecond = static_cast<uint8_t>(ui.WallSecond());
  }
}

void Game::BoardDown(int button, float x, float y) {
  kel::BoardPress(s, Frames(), button, x, y, [this](int id) { PlaySound(id); });
  ui.Refresh();
}

void Game::BoardDblClick() {
  kel::BoardDblClick(s, Frames(), [this](int id) { PlaySound(id); });
  ui.Refresh();
}

void Game::TrayDown(int slot, int button) {
  OnPictureChoice(kel::TrayPress(s, Frames(), slot, button, [this](int id) { PlaySound(id); }));
}

void Game::TrayDblClick(int slot) {
  OnPictureChoice(kel::TrayDblClick(s, Frames(), slot, [this](int id) { PlaySound(id); }));
}

void Game::OnPictureChoice(kel::PictureChoice c) {
  if (c == kel::PictureChoice::Choose) {
    // The scene is set up before ApplyControls starts the animation timer and enables Start. A
    // rechoice needs the scene alone.
    SetupScene();
    ApplyControls(Controls::Picked);
  } else if (c == kel::PictureChoice::Rechoose) {
    SetupScene();
  }
  ui.Refresh();
}

// Frames 0 and 1 lie on the board, 2 and 3 in the tray. The pointers are borrowed; ShpSel keeps
// ownership.
kel::Frames Game::Frames() {
  return kel::Frames{ShpSel[0].get(), ShpSel[1].get(), ShpSel[2].get(), ShpSel[3].get()};
}

}  // namespace kel::app
