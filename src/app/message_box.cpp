#include "app/message_box.h"

#include <algorithm>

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

// The skin's colours: brick for the caption bar, snow for the body, the
// buttons' white caps with their cold blue shade.
constexpr Color kOutline = Rgb(0x5A, 0x3A, 0x1E);
constexpr Color kBrick = Rgb(0xC8, 0xA0, 0x70);
constexpr Color kBrickLight = Rgb(0xE0, 0xBE, 0x8C);
constexpr Color kBrickDark = Rgb(0x8C, 0x6A, 0x44);
constexpr Color kSnow = Rgb(0xFF, 0xFF, 0xFF);
constexpr Color kSnowShade = Rgb(0xD8, 0xE4, 0xF0);
constexpr Color kSnowDeep = Rgb(0xA8, 0xB8, 0xCC);
constexpr Color kInk = Rgb(0x2A, 0x1A, 0x10);

constexpr int kRadius = 6;
constexpr int kBarH = 20;
constexpr int kPadX = 24;
constexpr int kButtonW = 72, kButtonH = 24;
constexpr int kMinW = 200;

// Whether (x, y) lies in a w x h rectangle with corners rounded by r.
bool InRounded(int x, int y, int w, int h, int r) {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  int cx = x < r ? r : x >= w - r ? w - r - 1 : x;
  int cy = y < r ? r : y >= h - r ? h - r - 1 : y;
  int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

void Mask(Surface& s, int x, int y, const TextImage& img, Color c) {
  platform::PaintMask(s, x, y, img.Width, img.Height, img.Mask, c);
}

}  // namespace

void MessageBoxView::Set(const std::string& text, int windowW, int windowH) {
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
  image_.Resize(w, h, kSnow);
  inside_.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!InRounded(x, y, w, h, kRadius)) continue;
      inside_[static_cast<size_t>(y) * w + x] = 1;
      Color c = kSnow;
      if (!InRounded(x - 1, y - 1, w - 2, h - 2, kRadius - 1)) {
        c = kOutline;
      } else if (y < kBarH) {
        c = y == 1 ? kBrickLight : y == kBarH - 1 ? kBrickDark : kBrick;
      } else if (y >= h - 3) {
        c = kSnowShade;  // the snow's shade along the foot
      }
      image_.Set(x, y, c);
    }

  // The caption in white with a dark rim, as on the button faces.
  Font bold = font_;
  bold.Bold = true;
  bold.Size = font_.Size * 0.85;
  const TextImage& cap = RenderText(bold, caption_);
  const int cx = 10, cy = (kBarH - cap.Height) / 2;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) Mask(image_, cx + dx, cy + dy, RenderText(bold, caption_), kBrickDark);
  Mask(image_, cx, cy, RenderText(bold, caption_), kSnow);

  // The text, each line centred.
  const int lineH = std::max(RenderText(font_, "M").Height, 12);
  int y = kBarH + 16;
  for (const auto& l : lines_) {
    const TextImage& img = RenderText(font_, l);
    Mask(image_, (w - img.Width) / 2, y, img, kInk);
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
  const TextImage& ok = RenderText(bold, Tr(N_("OK")));
  Mask(image_, b.x + (b.w - ok.Width) / 2 + shift, b.y + (b.h - ok.Height) / 2 + shift,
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
        frame.Set(fx, fy, (c >> 1) & 0x7F7F7F);
      }
    }
  }
}

}  // namespace kel::app
