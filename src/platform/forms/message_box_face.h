// What the event loop asks of the box it shows modally (Ui::MessageBox):
// laid out for a text, with an OK button that a click presses. How it looks
// is the game's.
#pragma once

#include <string>

#include "platform/forms/controls.h"
#include "platform/gfx/surface.h"

namespace kel::platform {

class MessageBoxFace : public Control {
 public:
  using Control::Control;

  // Lays the box out for the text in a window of the size given.
  virtual void Set(const std::string& text, int windowW, int windowH) = 0;
  // The OK button, in the box's own pixels.
  virtual const Rect& Button() const = 0;
  // Drawn pressed (while the button is held on it).
  virtual void SetPressed(bool pressed) = 0;
  virtual bool Pressed() const = 0;
};

}  // namespace kel::platform
