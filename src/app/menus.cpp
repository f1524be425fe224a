// The End and Load menus over the board and where their rows lead.
#include "app/draw.h"
#include "app/game.h"
#include "core/records.h"
#include "platform/host/i18n.h"
#include "platform/gfx/text.h"
#include "render/compose.h"
#include "store/save_codec.h"

namespace kel::app {

namespace {

const char* const kEndItems[4] = {
    // TRANSLATORS: End menu: quit without saving
    N_("そのまま終わる"),
    // TRANSLATORS: End menu: save the game and quit
    N_("セーブして終わる"),
    // TRANSLATORS: End menu: leave this game and choose another picture
    N_("別の絵を選ぶ"),
    // TRANSLATORS: End and Load menus: wrong button, go back to where the player was
    N_("まちがえた"),
};
const char* const kLoadItems[2] = {
    // TRANSLATORS: Load menu: continue the saved game
    N_("前回の続きを遊ぶ"),
    N_("まちがえた"),
};
// "Could not save."
// TRANSLATORS: Message: the game could not be saved
const char kSaveFailed[] = N_("セーブできませんでした。");

constexpr platform::Color kMagenta = platform::Rgb(255, 0, 255);

}  // namespace

void Game::OpenEndMenu() { OpenMenu(kEnd, kEndItems, 4, kModeEndMenu); }

void Game::OpenLoadMenu() {
  // Opened from picture choice (6) or from play (7), never over a menu.
  if (s.Mode != kModeChoose && s.Mode != kModePlay) return;
  OpenMenu(kLoad, kLoadItems, 2, static_cast<uint8_t>(s.Mode + 6));
}

void Game::OpenMenu(int button, const char* const* items, int count, uint8_t mode) {
  ApplyControls(Controls::Menu);
  PaintFace(button, false);
  platform::Surface& o = Work(0).Image;
  o.BackColor = platform::kBlack;
  o.Clear();
  o.ForeColor = platform::kWhite;
  o.TextFont.Face = TextFace();
  for (int k = 0; k < count; ++k) PrintAt(o, kMenuTextX, MenuRowTop(k), platform::Tr(items[k]));
  Work(0).Move(kBoard.x, kBoard.y, kBoard.w, kBoard.h);
  Work(0).Visible = true;
  s.Mode = mode;
  menuRow_ = -1;  // nothing lit until the pointer or a key lights a row
  ui.Refresh();
}

void Game::PrintMenu(int highlighted) {
  // Printing an item again in another colour recolours it. Its soft edges
  // would blend over the last print, so its ground (the menu's black) goes
  // back first.
  bool end = s.Mode == kModeEndMenu;
  const char* const* items = end ? kEndItems : kLoadItems;
  int rows = end ? 4 : 2;
  platform::Surface& o = Work(0).Image;
  auto reprint = [&](int k) {
    const platform::TextImage& img = platform::RenderText(o.TextFont, platform::Tr(items[k]));
    o.FillRect(kMenuTextX, MenuRowTop(k), img.Width, img.Height, o.BackColor);
    PrintAt(o, kMenuTextX, MenuRowTop(k), platform::Tr(items[k]));
  };
  o.ForeColor = kMagenta;
  reprint(highlighted);
  o.ForeColor = platform::kWhite;
  for (int k = 0; k < rows; ++k)
    if (k != highlighted) reprint(k);
  ui.Refresh();
}

void Game::OverlayMove(float y) {
  if (s.Mode == kModeEndMenu) {
    int row = MenuRowAt(y, 4);
    if (row >= 0) PrintMenu(row);
  } else if (s.Mode == kModeLoadMenuChoose || s.Mode == kModeLoadMenuPlay) {
    int row = MenuRowAt(y, 2);
    if (row >= 0) PrintMenu(row);
  }
}

void Game::OverlayUp(float y) {
  if (s.Mode != kModeEndMenu && s.Mode != kModeLoadMenuChoose && s.Mode != kModeLoadMenuPlay) return;
  PlaySound(57);
  if (s.Mode == kModeEndMenu) {
    switch (MenuRowAt(y, 4)) {
      case 0: ui.Close(); return;
      case 1:
        // Saved before the window goes, so a save that fails is told and
        // the game stays: the player may try again or quit without saving.
        if (!SaveForQuit()) {
          ui.MessageBox(platform::Tr(kSaveFailed));
          break;
        }
        quitSaved_ = true;
        s.Mode = kModeQuitSave;
        ui.Close();
        return;
      case 2: BackToChoice(); break;
      case 3: BackToGame(); break;
      default: break;
    }
  } else {
    switch (MenuRowAt(y, 2)) {
      case 0: ContinueSaved(); break;
      case 1: LoadMenuBack(); break;
      default: break;
    }
  }
  ui.Refresh();
}

void Game::BackToChoice() { ReturnToChoice(true); }

// Back to picture choice with fresh thumbnails; Load is offered again only
// on the menu's own way back, not after a damaged save.
void Game::ReturnToChoice(bool offerLoad) {
  s.Mode = kModeChoose;
  for (auto& b : PicBox) b->Cls();
  Work(0).Cls();
  PrepareSelection(0);
  Work(0).Visible = false;
  // Picture choice keeps the board closed, so the solved layout cannot be
  // rearranged before Start.
  ApplyControls(offerLoad ? Controls::Choosing : Controls::ChoosingNoLoad);
  kel::ParkFrames(Frames());
  s.SelStage = 0;
  Hsr01.SetValue(0);
}

void Game::BackToGame() { ResumePlay(Controls::Playing); }

void Game::ContinueSaved() {
  Work(0).Cls();
  Work(0).Visible = false;
  s.SceneCount = {};
  s.SpritePos = {};
  s.Paused = kFalse;
  if (SaveLoad(0) == SaveLoadResult::Damaged) {
    ReturnToChoice(false);
    return;
  }
  SetupScene();
  ApplyControls(Controls::Playing);
  s.Mode = kModePlay;
  kel::ParkFrames(Frames());
  s.SelStage = 0;
  for (int k = 2; k < 16; ++k) Box(k).Enabled = true;
}

void Game::LoadMenuBack() {
  if (s.Mode == kModeLoadMenuPlay) {
    ResumePlay(Controls::Dealt);
    return;
  }
  if (s.Mode != kModeLoadMenuChoose) return;
  PicMain.Cls();
  PrepareSelection(0);
  Work(0).Cls();
  Work(0).Visible = false;
  s.Mode = kModeChoose;
  s.SelStage = 0;
  s.Paused = kFalse;
  // The board stays closed in picture choice: an open board would let a
  // tile be moved into a thumbnail slot before Start.
  ApplyControls(Controls::Choosing);
}

}  // namespace kel::app
