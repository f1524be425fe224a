// The title screen and the thumbnails.
#include <string>

#include "app/draw.h"
#include "app/game.h"
#include "core/rules.h"
#include "platform/host/resources.h"
#include "platform/gfx/text.h"
#include "render/compose.h"
#include "render/scenes.h"

namespace kel::app {

using platform::BitBlt;
using platform::Rop;

// Sets up picture choice. With arg 0 it also draws the title into Work(0) and copies it to the
// board; other values redo only the thumbnails. Boxes 0 and 1 end up enabled, box 2 only if the
// third picture is earned, and boxes 3 to 15 disabled.
void Game::PrepareSelection(int arg) {
  using platform::Rgb;
  for (int i = 2; i < 16; ++i) Box(i).Enabled = false;

  platform::Surface& work0 = Work(0).Image;
  platform::Surface& work3 = Work(3).Image;
  if (arg == 0) {
    // Work(3) is borrowed for the title's bitmap, which must be copied out before the thumbnails
    // below clear it.
    Work(3).SetPicture(platform::DecodeBitmapResource(s.AssetBase + 3));
    BitBlt(work0, 10, 35, 235, 157, work3, 0, 0, Rop::Copy);
    work0.TextFont = platform::Font{kJapaneseFace, static_cast<double>(FontSize(kTitlePoints)), false};
    PrintAt(work0, 65, 225, "'");
    work0.ForeColor = Rgb(0, 255, 255);
    PrintAt(work0, 70, 225, "K");
    work0.ForeColor = Rgb(255, 255, 0);
    PrintAt(work0, 79, 225, "e");
    work0.ForeColor = Rgb(255, 0, 255);
    PrintAt(work0, 86, 225, "l");
    work0.ForeColor = platform::kWhite;
    PrintAt(work0, 97, 225,
            "' System Ver" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor));
    PrintAt(work0, 65, 240, kCredit);
    BitBlt(PicMain.Image, 0, 0, 256, 256, work0, 0, 0, Rop::Copy);
    // OpenMenu sets only the face on this surface, so the size left here carries over to its rows.
    work0.TextFont.Size = FontSize(12);
  }

  // Picture 1: the moon with the sleigh across it.
  work3.Clear();
  Work(4).SetPicture(platform::LoadBitmapResource(s.AssetBase + 18));
  BitBlt(work3, 35, 33, 185, 189, Work(4).Image, 0, 0, Rop::Copy);
  Work(4).SetPicture(platform::LoadBitmapResource(s.AssetBase + 16));
  // Drawn after the moon so that it lies in front; the mask lets the moon show around it.
  render::DrawMasked(work3, 80, 100, 145, 41, Work(4).Image);
  // Composed at 256 x 256 and shrunk to a quarter: the moon's left edge at 35 lands near 8.
  platform::StretchBlt(Box(0).Image, 0, 0, 64, 64, work3, 0, 0, 256, 256);

  // Picture 2: Santa.
  work3.Clear();
  Work(4).SetPicture(platform::LoadBitmapResource(s.AssetBase + 19));
  BitBlt(work3, 80, 50, 129, 161, Work(4).Image, 0, 0, Rop::Copy);
  platform::StretchBlt(Box(1).Image, 0, 0, 64, 64, work3, 0, 0, 256, 256);

  Box(0).Enabled = true;
  Box(1).Enabled = true;
  for (int i = 0; i < 3; ++i) s.Pieces[i].SlotPiece = kEmpty;

  // Picture 3 only once both others were cleared fast.
  if (s.ScoreRec.Cleared == 3) {
    work3.Clear();
    Work(4).SetPicture(platform::LoadBitmapResource(s.AssetBase + 22));
    Work(5).SetPicture(platform::LoadBitmapResource(s.AssetBase + 23));
    render::DrawMasked(work3, 10, 40, 16, 16, Work(4).Image);
    render::DrawMasked(work3, 40, 5, 8, 8, Work(5).Image);
    // Copied unscaled, unlike the first two, so the positions above are already thumbnail pixels.
    BitBlt(Box(2).Image, 0, 0, 64, 64, work3, 0, 0, Rop::Copy);
    Box(2).Image.TextFont.Size = FontSize(48);
    PrintAt(Box(2).Image, 0, 0, "？");  // the full-width question mark
    Box(2).Enabled = true;
  }

  SolvedLayout(s.Pieces);
  ui.Refresh();
}

// Uses surfaces 3 to 5, which PrepareSelection also draws on. The animation timer keeps its old
// interval when the render step returns false.
void Game::SetupScene() {
  if (render::SetupScene(s, Work(3), Work(4), Work(5))) TimAnimation.SetInterval(50);
}

}  // namespace kel::app
