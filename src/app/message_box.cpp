#include "app/message_box.h"

#include <algorithm>

#include "app/skin_style.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_wrap.h"
#include "platform/host/i18n.h"

namespace kel::app {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::RenderText;
using platform::Rgb;
using platform::Surface;
using platform::TextImage;
using platform::Tr;

namespace {

using namespace skin;

constexpr int kBarH = 20;
constexpr int kPadX = 24;
constexpr int kButtonW = 72, kButtonH = 24;
constexpr int kMinW = 200;

}  // namespace

void MessageBoxView::Set(const std::string& text, int windowW, int windowH) {
  // TRANSLATORS: Caption of the message box
  caption_ = Tr(N_("Kel"));
  pressed_ = false;
  const int maxBoxW = std::max(kMinW, windowW - 16 - kShadow);
  lines_ = platform::WrapText(text, maxBoxW - 2 * kPadX,
                              [this](const std::string& s) { return platform::TextWidth(font_, s); });
  int textW = 0;
  for (const auto& l : lines_) textW = std::max(textW, TextWidth(font_, l));
  const int lineH = std::max(RenderText(font_, "M").Height, 12);
  const int w = std::clamp(textW + 2 * kPadX, kMinW, maxBoxW);
  const int h = kBarH + 16 + lineH * static_cast<int>(lines_.size()) + 14 + kButtonH + 12;
  button_ = Rect{(w - kButtonW) / 2, h - 12 - kButtonH, kButtonW, kButtonH};
  // The box in the middle of the window; its shadow hangs off to the lower right.
  Move((windowW - w) / 2, (windowH - h) / 2, w + kShadow, h + kShadow);
  Draw();
}

void MessageBoxView::SetPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  Draw();
}

void MessageBoxView::Draw() {
  ++version_;
  const int w = Width - kShadow, h = Height - kShadow;
  DrawCard(image_, w, h, kBarH, inside_);

  // The caption in white with a dark rim, as on the button faces.
  Font bold = font_;
  bold.Bold = true;
  bold.Size = font_.Size * 0.85;
  DrawCaption(image_, 10, kBarH, bold, caption_);

  // The text, each line centred.
  const int lineH = std::max(RenderText(font_, "M").Height, 12);
  int y = kBarH + 16;
  for (const auto& l : lines_) {
    const TextImage& img = RenderText(font_, l);
    Ink(image_, (w - img.Width) / 2, y, img, kInk);
    y += lineH;
  }

  // The OK button: a snow cap with a blue shade below, pressed down-right.
  const Rect b = button_;
  const int shift = pressed_ ? 1 : 0;
  for (int yy = 0; yy < b.h; ++yy)
    for (int xx = 0; xx < b.w; ++xx) {
      if (!InRounded(xx, yy, b.w, b.h, b.h / 2)) continue;
      Color c;
      if (!InRounded(xx - 1, yy - 1, b.w - 2, b.h - 2, b.h / 2 - 1))
        c = kSnowDeep;
      else if (pressed_)
        c = yy < 3 ? kSnowDeep : kSnowShade;
      else
        c = yy >= b.h - 4 ? kSnowShade : kSnow;
      image_.Set(b.x + xx, b.y + yy, c);
    }
  // TRANSLATORS: The message box's button
  const TextImage& ok = RenderText(bold, Tr(N_("OK")));
  Ink(image_, b.x + (b.w - ok.Width) / 2 + shift, b.y + (b.h - ok.Height) / 2 + shift,
      RenderText(bold, Tr(N_("OK"))), kInk);
}

void MessageBoxView::AddPaintState(platform::PaintState& st) const {
  st.Add(version_);
  st.Add(pressed_ ? 1 : 0);
}

void MessageBoxView::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  const int w = image_.Width(), h = image_.Height();
  const Rect area = platform::Clip(Rect{ox, oy, Width, Height}, frame.Bounds().Intersect(clip));
  auto inside = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && inside_[static_cast<size_t>(y) * w + x];
  };
  for (int fy = area.y; fy < area.y + area.h; ++fy) {
    for (int fx = area.x; fx < area.x + area.w; ++fx) {
      const int x = fx - ox, y = fy - oy;
      if (inside(x, y)) {
        frame.Set(fx, fy, image_.At(x, y));
      } else if (inside(x - kShadow, y - kShadow)) {
        // Half as bright beneath the shadow; what lies there was painted
        // afresh just before, so it darkens only once.
        Color c = frame.At(fx, fy);
        frame.Set(fx, fy, Dimmed(c));
      }
    }
  }
}

}  // namespace kel::app
