// A short notice over the board in the skin's style (the sound switched off
// or on): a snow ribbon with a speaker drawn beside its first line. The
// game hides it again after a while; it lets the mouse through.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/gfx/surface.h"

namespace kel::app {

class NoticeView : public platform::Control {
 public:
  enum class Icon { None, SoundOn, SoundOff };

  NoticeView() : Control("Notice") {}

  // Laid out for the lines (the first in bold), centred on centreX with its
  // top at `top`, no wider than maxW (longer lines break); then shown.
  void Set(const std::vector<std::string>& lines, Icon icon, const platform::Font& font, int centreX, int top,
           int maxW);
  const std::vector<std::string>& Lines() const { return lines_; }

  bool TakesMouse() const override { return false; }
  void AddPaintState(platform::PaintState& st) const override;

 protected:
  void PaintSelf(platform::Surface& frame, int ox, int oy, const platform::Rect& clip) const override;

 private:
  std::vector<std::string> lines_;
  uint64_t version_ = 0;  // moves with every new picture
  platform::Surface image_;
  std::vector<uint8_t> inside_;
};

}  // namespace kel::app
