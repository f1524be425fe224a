// The game's own modal message box: a caption bar, the text and an OK
// button, drawn over the middle of the window in the skin's colours with a
// soft shadow on what lies beneath.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/gfx/surface.h"

namespace kel::platform {

class MessageBoxView : public Control {
 public:
  MessageBoxView() : Control("MessageBox") {}

  // Lays the box out for the text and centres it in a window of the size
  // given; long lines are broken to fit.
  void Set(const std::string& caption, const std::string& text, const Font& font, int windowW, int windowH);
  // The OK button, in the box's own pixels.
  const Rect& Button() const { return button_; }
  // Drawn pressed (while the button is held on it).
  void SetPressed(bool pressed);
  bool Pressed() const { return pressed_; }

  // The lines the text was broken into.
  const std::vector<std::string>& Lines() const { return lines_; }

  // The shadow lies beyond the box's own rectangle.
  static constexpr int kShadow = 4;

  void AddPaintState(PaintState& st) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;

 private:
  void Draw();

  std::string caption_;
  std::vector<std::string> lines_;
  Font font_;
  Rect button_;
  bool pressed_ = false;
  uint64_t version_ = 0;         // moves with every redraw of the picture
  Surface image_;                // the box as drawn
  std::vector<uint8_t> inside_;  // 1 where the rounded box covers its rectangle
};

}  // namespace kel::platform
