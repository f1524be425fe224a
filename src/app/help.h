// The help screen: how a move is made, the buttons and the keys, in the
// player's language, on a card of the skin's that lies over the whole window
// and dims what is around it. It takes every press; the game closes it.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/gfx/surface.h"

namespace kel::app {

class HelpView : public platform::Control {
 public:
  // One line of text as laid out: where it is drawn on the card, the room
  // its column gives it, and its width.
  struct Line {
    std::string text;
    int x, y;
    int room, width;
  };

  HelpView() : Control("Help") {}

  // Lays the help out and draws it, in `face` (the game's text face), for a
  // window of the size given. The texts are looked up as it is laid out.
  void Build(const char* face, int windowW, int windowH);
  bool Built() const { return !image_.Empty(); }

  const std::vector<Line>& Lines() const { return lines_; }
  // The print size the texts fit in (points).
  double PrintSize() const { return size_; }
  // The card, in the view's pixels, and the lowest pixel its texts reach.
  const platform::Rect& Card() const { return card_; }
  int TextBottom() const { return textBottom_; }
  // Where the line that says how to close it starts, at the card's foot.
  int HintTop() const { return hintTop_; }

  void AddPaintState(platform::PaintState& st) const override;

 protected:
  void PaintSelf(platform::Surface& frame, int ox, int oy, const platform::Rect& clip) const override;

 private:
  std::vector<Line> lines_;
  platform::Rect card_;
  // Lays the texts out at one print size; false when they overflow.
  bool Lay(const char* face, double size, int leading);
  void DrawSnowCap();

  double size_ = 0;
  int textBottom_ = 0;
  int hintTop_ = 0;
  uint64_t version_ = 0;
  platform::Surface image_;  // the card
  std::vector<uint8_t> inside_;
};

}  // namespace kel::app
