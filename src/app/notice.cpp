/*
 * Draws a notice once, when it is set, and from then on only copies the finished picture. Set
 * wraps the lines, sizes the card from the widest and draws card, speaker and text into image_,
 * while inside_ marks the pixels the rounded card covers. PaintSelf copies just those, so the
 * window shows through at the corners. version_ tells the paint state that the picture has
 * changed.
 */
#include "app/notice.h"

#include <algorithm>
#include <cmath>

#include "app/skin_style.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_wrap.h"

namespace kel::app {

using namespace skin;
using platform::Font;
using platform::Rect;
using platform::Surface;

namespace {

constexpr int kPadX = 12, kPadY = 5;
constexpr int kIconW = 16, kIconH = 12;
constexpr Color kOffRed = Rgb(0xD0, 0x20, 0x2A);

// A small speaker, with its sound waves or struck through, its top-left at (x, y).
void DrawSpeaker(Surface& s, int x, int y, NoticeView::Icon icon) {
  auto dot = [&](int dx, int dy, Color c) {
    if (s.Contains(x + dx, y + dy)) s.Set(x + dx, y + dy, c);
  };
  for (int dy = 4; dy < 8; ++dy)
    for (int dx = 0; dx < 3; ++dx) dot(dx, dy, kInk);
  // The cone widens by a row above and below per column, from rows 3 to 8 at column 3 to rows 0 to
  // 11 at column 6.
  for (int dx = 3; dx < 7; ++dx)
    for (int dy = 4 - (dx - 2); dy < 8 + (dx - 2); ++dy) dot(dx, dy, kInk);
  if (icon == NoticeView::Icon::SoundOn) {
    for (int r : {3, 6})
      for (int dy = -r; dy <= r; ++dy) {
        const int dx = static_cast<int>(std::lround(std::sqrt(r * r - dy * dy)));
        // At dy = -r and r the offset is 0 and is skipped, which keeps the outer wave to rows 1 to
        // 11 of the icon's 12.
        if (dx >= 1) dot(7 + dx, 6 + dy, kInk);
      }
  } else if (icon == NoticeView::Icon::SoundOff) {
    for (int i = 0; i < 6; ++i) {
      dot(9 + i, 3 + i, kOffRed);
      dot(10 + i, 3 + i, kOffRed);
      dot(14 - i, 3 + i, kOffRed);
      dot(15 - i, 3 + i, kOffRed);
    }
  }
}

}  // namespace

void NoticeView::Set(const std::vector<std::string>& lines, Icon icon, const Font& font, int centreX, int top,
                     int maxW) {
  Font bold = font;
  bold.Bold = true;
  const int iconW = icon == Icon::None ? 0 : kIconW + 6;
  lines_.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const Font& f = i == 0 ? bold : font;
    // Only the first line gives up room for the speaker and its gap, 22 pixels.
    const int room = maxW - 2 * kPadX - (i == 0 ? iconW : 0);
    for (const std::string& l :
         platform::WrapText(lines[i], room, [&](const std::string& t) { return platform::TextWidth(f, t); }))
      lines_.push_back(l);
  }
  // At least the icon's height, so the speaker never reaches into the line below.
  const int lineH = std::max(platform::RenderText(font, "M").Height, kIconH);
  int textW = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    textW =
        std::max(textW, platform::RenderText(i == 0 ? bold : font, lines_[i]).Width + (i == 0 ? iconW : 0));
  const int w = std::min(maxW, textW + 2 * kPadX);
  const int h = lineH * static_cast<int>(lines_.size()) + 2 * kPadY;
  Move(centreX - w / 2, top, w, h);
  DrawCard(image_, w, h, 0, inside_);
  // The first line (and its speaker) centred, the rest centred below it.
  int y = kPadY;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Used up before the next RenderText call, since the text layer keeps only its latest texts.
    const platform::TextImage& img = platform::RenderText(i == 0 ? bold : font, lines_[i]);
    const int lw = img.Width + (i == 0 ? iconW : 0);
    int x = (w - lw) / 2;
    if (i == 0 && icon != Icon::None) {
      DrawSpeaker(image_, x, y + (lineH - kIconH) / 2, icon);
      x += iconW;
    }
    Ink(image_, x, y + (lineH - img.Height) / 2, img, kInk);
    y += lineH;
  }
  ++version_;
  Visible = true;
}

void NoticeView::AddPaintState(platform::PaintState& st) const { st.Add(version_); }

void NoticeView::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  const int w = image_.Width(), h = image_.Height();
  const Rect area = platform::Clip(Rect{ox, oy, w, h}, frame.Bounds().Intersect(clip));
  for (int fy = area.y; fy < area.y + area.h; ++fy)
    for (int fx = area.x; fx < area.x + area.w; ++fx)
      if (inside_[static_cast<size_t>(fy - oy) * w + (fx - ox)])
        frame.Set(fx, fy, image_.At(fx - ox, fy - oy));
}

}  // namespace kel::app
