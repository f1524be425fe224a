#include "platform/surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kel::platform {

uint64_t Surface::NewEpoch() {
  static std::atomic<uint64_t> epochs{1};
  return epochs.fetch_add(1, std::memory_order_relaxed);
}

Surface& Surface::operator=(const Surface& o) {
  if (this != &o) {
    BackColor = o.BackColor;
    ForeColor = o.ForeColor;
    TextFont = o.TextFont;
    CurrentX = o.CurrentX;
    CurrentY = o.CurrentY;
    DrawWidth = o.DrawWidth;
    width_ = o.width_;
    height_ = o.height_;
    pixels_ = o.pixels_;
    uniform_ = o.uniform_;
    uniformColor_ = o.uniformColor_;
  }
  epoch_ = NewEpoch();
  writes_ = 0;
  return *this;
}

Surface& Surface::operator=(Surface&& o) noexcept {
  if (this != &o) {
    BackColor = o.BackColor;
    ForeColor = o.ForeColor;
    TextFont = std::move(o.TextFont);
    CurrentX = o.CurrentX;
    CurrentY = o.CurrentY;
    DrawWidth = o.DrawWidth;
    width_ = o.width_;
    height_ = o.height_;
    pixels_ = std::move(o.pixels_);
    uniform_ = o.uniform_;
    uniformColor_ = o.uniformColor_;
    o.width_ = o.height_ = 0;
    o.pixels_.clear();
    o.Touch();
  }
  epoch_ = NewEpoch();
  writes_ = 0;
  return *this;
}

void Surface::Resize(int width, int height, Color fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
  ++writes_;
  uniform_ = true;
  uniformColor_ = fill;
}

void Surface::Fill(Color c) {
  // One row by hand, the rest by copying it: much faster than a fill loop.
  if (pixels_.empty()) return;
  Color* first = Row(0);
  for (int x = 0; x < width_; ++x) first[x] = c;
  for (int y = 1; y < height_; ++y) std::memcpy(Row(y), first, sizeof(Color) * width_);
  uniform_ = true;  // the rows above counted as writes
  uniformColor_ = c;
}

void Surface::FillRect(int x, int y, int w, int h, Color c) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
  // A rectangle wholly beside the surface leaves x1 below x0.
  if (x0 >= x1 || y0 >= y1) return;
  for (int yy = y0; yy < y1; ++yy) std::fill(Row(yy) + x0, Row(yy) + x1, c);
}

namespace {

// The one clipping idiom: shrink a w x h transfer so that both the source
// and the destination rectangles lie inside their surfaces.
bool ClipTransfer(const Surface& dst, int& dx, int& dy, int& w, int& h, const Surface& src,
                  int& sx, int& sy) {
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, src.Width() - sx, dst.Width() - dx});
  h = std::min({h, src.Height() - sy, dst.Height() - dy});
  return w > 0 && h > 0;
}

}  // namespace

void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
            Rop rop) {
  if (&dst == &src) {
    Surface copy = src;
    BitBlt(dst, dx, dy, w, h, copy, sx, sy, rop);
    return;
  }
  if (!ClipTransfer(dst, dx, dy, w, h, src, sx, sy)) return;
  for (int j = 0; j < h; ++j) {
    const Color* s = src.Row(sy + j) + sx;
    Color* d = dst.Row(dy + j) + dx;
    switch (rop) {
      case Rop::Copy:
        std::copy(s, s + w, d);
        break;
      case Rop::Erase:
        for (int i = 0; i < w; ++i) d[i] = (s[i] & ~d[i]) & 0xFFFFFF;
        break;
      case Rop::Invert:
        for (int i = 0; i < w; ++i) d[i] = (s[i] ^ d[i]) & 0xFFFFFF;
        break;
    }
  }
}

void StretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy,
                int sw, int sh) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (&dst == &src) {
    Surface copy = src;
    StretchBlt(dst, dx, dy, dw, dh, copy, sx, sy, sw, sh);
    return;
  }
  if (dw == sw && dh == sh) {
    BitBlt(dst, dx, dy, dw, dh, src, sx, sy, Rop::Copy);
    return;
  }
  for (int j = 0; j < dh; ++j) {
    int y = dy + j;
    if (y < 0 || y >= dst.Height()) continue;
    int syy = sy + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
    if (syy < 0 || syy >= src.Height()) continue;
    const Color* s = src.Row(syy);
    Color* d = dst.Row(y);
    for (int i = 0; i < dw; ++i) {
      int x = dx + i;
      if (x < 0 || x >= dst.Width()) continue;
      int sxx = sx + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
      if (sxx < 0 || sxx >= src.Width()) continue;
      d[x] = s[sxx];
    }
  }
}

namespace {

void Dot(Surface& dst, int cx, int cy, int width, Color c) {
  // A square pen centred on the point, as wide as the draw width.
  int lo = -(width - 1) / 2;
  dst.FillRect(cx + lo, cy + lo, width, width, c);
}

void ThickLine(Surface& dst, int x1, int y1, int x2, int y2, int width, Color c) {
  int ddx = std::abs(x2 - x1), ddy = -std::abs(y2 - y1);
  int stepx = x1 < x2 ? 1 : -1, stepy = y1 < y2 ? 1 : -1;
  int err = ddx + ddy;
  for (;;) {
    Dot(dst, x1, y1, width, c);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= ddy) { err += ddy; x1 += stepx; }
    if (e2 <= ddx) { err += ddx; y1 += stepy; }
  }
}

}  // namespace

void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Color c, LineKind kind) {
  int width = std::max(1, dst.DrawWidth);
  switch (kind) {
    case LineKind::Line:
      ThickLine(dst, x1, y1, x2, y2, width, c);
      break;
    case LineKind::Box:
      ThickLine(dst, x1, y1, x2, y1, width, c);
      ThickLine(dst, x2, y1, x2, y2, width, c);
      ThickLine(dst, x2, y2, x1, y2, width, c);
      ThickLine(dst, x1, y2, x1, y1, width, c);
      break;
    case LineKind::FilledBox: {
      int l = std::min(x1, x2), t = std::min(y1, y2);
      int r = std::max(x1, x2), b = std::max(y1, y2);
      // The pen's width widens the filled box by its outline.
      int lo = (width - 1) / 2, hi = width / 2;
      dst.FillRect(l - lo, t - lo, r - l + 1 + lo + hi, b - t + 1 + lo + hi, c);
      break;
    }
  }
}

void PaintMask(Surface& dst, int x, int y, int w, int h, const std::vector<uint8_t>& mask,
               Color c) {
  for (int j = 0; j < h; ++j) {
    int yy = y + j;
    if (yy < 0 || yy >= dst.Height()) continue;
    for (int i = 0; i < w; ++i) {
      int xx = x + i;
      if (xx < 0 || xx >= dst.Width()) continue;
      if (mask[static_cast<size_t>(j) * w + i]) dst.Set(xx, yy, c);
    }
  }
}

}  // namespace kel::platform
