// The game's own modal message box: a caption bar, the text and an OK
// button, drawn over the middle of the window in the skin's colours with a
// soft shadow on what lies beneath. The event loop shows it and serves its
// button (platform/forms/message_box_face.h).
#pragma once

#include <string>
#include <vector>

#include "platform/forms/message_box_face.h"
#include "platform/gfx/surface.h"

namespace kel::app {

class MessageBoxView : public platform::MessageBoxFace {
 public:
  // The text in `font`; the caption and OK in it, bold.
  explicit MessageBoxView(const platform::Font& font) : MessageBoxFace("MessageBox"), font_(font) {}

  // Captioned "Kel" and centred in a window of the size given; long lines
  // are broken to fit.
  void Set(const std::string& text, int windowW, int windowH) override;
  const platform::Rect& Button() const override { return button_; }
  void SetPressed(bool pressed) override;
  bool Pressed() const override { return pressed_; }

  // The lines the text was broken into.
  const std::vector<std::string>& Lines() const { return lines_; }

  // The shadow lies beyond the box's own rectangle.
  static constexpr int kShadow = 4;

  void AddPaintState(platform::PaintState& st) const override;

 protected:
  void PaintSelf(platform::Surface& frame, int ox, int oy, const platform::Rect& clip) const override;

 private:
  void Draw();

  std::string caption_;
  std::vector<std::string> lines_;
  platform::Font font_;
  platform::Rect button_;
  bool pressed_ = false;
  uint64_t version_ = 0;         // moves with every redraw of the picture
  platform::Surface image_;      // the box as drawn
  std::vector<uint8_t> inside_;  // 1 where the rounded box covers its rectangle
};

}  // namespace kel::app
