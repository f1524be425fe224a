// The keyboard focus frame: a dotted yellow outline, two pixels wide, drawn
// inside its rectangle. It lets the mouse through.
#pragma once

#include "platform/forms/controls.h"

namespace kel::platform {

class FocusFrame : public Control {
 public:
  explicit FocusFrame(std::string name) : Control(std::move(name)) {}
  static constexpr Color kDot = Rgb(255, 224, 0);
  static constexpr Color kGap = Rgb(40, 32, 0);
  bool TakesMouse() const override { return false; }
  void AddPaintState(PaintState& st) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;
};

}  // namespace kel::platform
