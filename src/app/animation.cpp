// The animation tick: the scene steps and the tiles are composed again.
#include "app/game.h"
#include "render/compose.h"
#include "render/scenes.h"

namespace kel::app {

void Game::ComposeTiles() {
  render::TileSurfaces t;
  t.frame = &Work(0).Image;
  t.scratch1 = &Work(1).Image;
  t.scratch2 = &Work(2).Image;
  t.board = &PicMain.Image;
  for (int i = 0; i < 16; ++i) t.slots[i] = &Box(i).Image;
  t.memo = &composeMemo;
  render::ComposeTiles(s, t);
  // Slots and board of one tick cost one present.
  ui.Refresh();
}

void Game::AnimationTick() {
  s.BoardFresh = kFalse;
  render::SceneStep(s, Work(0).Image, Work(3).Image, Work(4).Image, Work(5).Image, ui.Rng());
  ComposeTiles();
  s.BoardFresh = kTrue;
}

}  // namespace kel::app
