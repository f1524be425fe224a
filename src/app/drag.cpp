// Dragging the window by its skin.

#include "app/game.h"

namespace kel::app {

void Game::SkinDown(float x, float y) {
  s.ClickX = x;
  s.ClickY = y;
}

void Game::SkinMove(int buttons, float x, float y) {
  // Only a press the skin took anchors a drag: one swallowed by a disabled
  // control and slid onto the frame left ClickX and ClickY as they were.
  if (buttons != platform::kLeft || ui.Captured() != &picform) return;
  ui.PlaceWindow(ui.WindowLeft() + (x - s.ClickX), ui.WindowTop() + (y - s.ClickY));
}

}  // namespace kel::app
