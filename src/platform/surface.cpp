/*
 * Draws into a pixel buffer and keeps a short log of the rectangles written, so that clears and
 * repaints can be confined to what changed. Each recorded write raises a counter, and a log entry
 * holds a rectangle with the count up to which it is current. NowUniform marks a count at which
 * the picture was one colour; Fill and FillAround then repaint just what was written after it.
 * ChangedSince reads the same log for a caller holding an older version. Blits, lines and masks
 * clip first.
 */
#include "platform/surface.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kel::platform {

// Rectangles that don't meet give a width or height of 0, never a negative one.
Rect Rect::Intersect(const Rect& o) const {
  int l = std::max(x, o.x), t = std::max(y, o.y);
  int r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
  return Rect{l, t, std::max(0, r - l), std::max(0, b - t)};
}

// An empty rectangle is left out, or its position would stretch the result.
Rect Bound(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  return Rect{l, t, std::max(a.x + a.w, b.x + b.w) - l, std::max(a.y + a.h, b.y + b.h) - t};
}

// Appends up to four parts of r that don't overlap, the upper and lower ones at full width. For r
// {0,0,10,10} and hole {2,3,4,5} they are {0,0,10,3}, {0,8,10,2}, {0,3,2,5} and {6,3,4,5}: 80
// pixels, which is 100 less the hole's 20.
void SubtractRect(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
  const Rect h = r.Intersect(hole);
  if (h.Empty()) {
    if (!r.Empty()) out.push_back(r);
    return;
  }
  const Rect parts[4] = {
      {r.x, r.y, r.w, h.y - r.y},                          // above
      {r.x, h.y + h.h, r.w, r.y + r.h - (h.y + h.h)},      // below
      {r.x, h.y, h.x - r.x, h.h},                          // left
      {h.x + h.w, h.y, r.x + r.w - (h.x + h.w), h.h},      // right
  };
  for (const Rect& p : parts)
    if (!p.Empty()) out.push_back(p);
}

namespace {

int64_t Area(const Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

}  // namespace

uint64_t Surface::NewEpoch() {
  static std::atomic<uint64_t> epochs{1};
  // Relaxed order is enough: the numbers need only be distinct.
  return epochs.fetch_add(1, std::memory_order_relaxed);
}

// A copy starts a version of its own, so all it keeps of the history is
// whether it is one colour.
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
    // The log isn't copied, so the colour carries over only if nothing was written after the
    // clear; otherwise the copy couldn't tell which pixels differ.
    bgKnown_ = o.bgKnown_ && o.bgSince_ == o.writes_;
    bgColor_ = o.bgColor_;
  }
  epoch_ = NewEpoch();
  writes_ = logBase_ = bgSince_ = 0;
  logSize_ = 0;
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
    bgKnown_ = o.bgKnown_ && o.bgSince_ == o.writes_;
    bgColor_ = o.bgColor_;
    o.width_ = o.height_ = 0;
    o.pixels_.clear();
    // The source keeps its epoch, so its log must be dropped: versions taken before the move then
    // get no answer from ChangedSince.
    o.TouchAll();
  }
  epoch_ = NewEpoch();
  writes_ = logBase_ = bgSince_ = 0;
  logSize_ = 0;
  return *this;
}

void Surface::TouchSlow(Rect r) {
  r = r.Intersect(Rect{0, 0, width_, height_});
  if (r.Empty()) return;
  ++writes_;
  if (logSize_ > 0 && !sealed_) {
    // Row after row of one blit, or the same place again, is one change.
    Change& last = log_[static_cast<size_t>(logSize_ - 1)];
    const Rect b = Bound(last.r, r);
    // Merges only where the box covers no more than the two areas together. Rows of 100x1, one
    // under the other, give 200 <= 200 and merge; two 10x10 squares in opposite corners of a
    // 100x100 area give 10000 > 200 and stay apart.
    if (Area(b) <= Area(last.r) + Area(r)) {
      last.r = b;
      last.upto = writes_;
      return;
    }
  }
  if (logSize_ == static_cast<int>(log_.size())) {
    // Full: the two neighbours whose bounding box adds the least become one.
    size_t best = 0;
    int64_t bestWaste = INT64_MAX;
    for (size_t k = 0; k + 1 < log_.size(); ++k) {
      const int64_t waste = Area(Bound(log_[k].r, log_[k + 1].r)) - Area(log_[k].r) - Area(log_[k + 1].r);
      if (waste < bestWaste) {
        best = k;
        bestWaste = waste;
      }
    }
    // The union goes into the later entry, which has the higher count. A reader may thus be told
    // of too much, never of too little, and the log stays in order of count.
    log_[best + 1].r = Bound(log_[best].r, log_[best + 1].r);
    std::copy(log_.begin() + static_cast<std::ptrdiff_t>(best) + 1, log_.end(),
              log_.begin() + static_cast<std::ptrdiff_t>(best));
    --logSize_;
  }
  log_[static_cast<size_t>(logSize_++)] = Change{writes_, r};
  sealed_ = false;
}

void Surface::TouchAll() {
  ++writes_;
  logSize_ = 0;
  // Any version older than this write now gets -1 from WrittenSince, which means the whole
  // picture.
  logBase_ = writes_;
  bgKnown_ = false;
}

int Surface::WrittenSince(uint64_t since, std::array<Rect, kLog>& out) const {
  // With logBase_ 5 and entries up to 7 and 9, since 7 yields the second entry, since 9 yields
  // none and since 4 yields -1, as the log doesn't reach back that far.
  if (since < logBase_ || since > writes_) return -1;
  int n = 0;
  for (int i = 0; i < logSize_; ++i)
    if (log_[static_cast<size_t>(i)].upto > since) out[static_cast<size_t>(n++)] = log_[static_cast<size_t>(i)].r;
  return n;
}

// On false, out is untouched and the caller must take everything as changed; true with nothing
// added means no change.
bool Surface::ChangedSince(std::pair<uint64_t, uint64_t> version, std::vector<Rect>& out) const {
  if (version.first != epoch_) return false;
  std::array<Rect, kLog> rects;
  const int n = WrittenSince(version.second, rects);
  if (n < 0) return false;
  out.insert(out.end(), rects.begin(), rects.begin() + n);
  return true;
}

void Surface::Resize(int width, int height, Color fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * height_, fill);
  TouchAll();
  // Must follow TouchAll, which clears bgKnown_.
  NowUniform(fill);
}

void Surface::NowUniform(Color c) {
  bgKnown_ = true;
  bgColor_ = c;
  bgSince_ = writes_;
  sealed_ = true;  // what is written next is apart from what was cleared
}

// One row by hand, the rest by copying it: much faster than a fill loop.
void Surface::FillRows(const Rect& r, Color c) {
  // r must be non-empty and inside the surface: the first row is written whatever r.h is.
  Color* first = Block(r.x, r.y, r.w, r.h);
  std::fill(first, first + r.w, c);
  for (int y = 1; y < r.h; ++y) std::memcpy(first + static_cast<size_t>(y) * width_, first, sizeof(Color) * r.w);
}

void Surface::Fill(Color c) {
  if (pixels_.empty()) return;
  std::array<Rect, kLog> rects;
  const int n = WrittenSinceUniform(c, rects);
  int64_t area = 0;
  for (int i = 0; i < n; ++i) area += Area(rects[static_cast<size_t>(i)]);
  // Overlapping rectangles count twice in area, which at worst leads to a full fill.
  if (n < 0 || area >= static_cast<int64_t>(width_) * height_) {
    FillRows(Rect{0, 0, width_, height_}, c);
    TouchAll();
  } else {
    for (int i = 0; i < n; ++i) FillRows(rects[static_cast<size_t>(i)], c);
  }
  NowUniform(c);
}

void Surface::FillAround(Color c, Rect keep) {
  if (pixels_.empty()) return;
  const Rect all{0, 0, width_, height_};
  keep = keep.Intersect(all);
  std::array<Rect, kLog> rects;
  int n = WrittenSinceUniform(c, rects);
  if (n < 0) {
    rects[0] = all;
    n = 1;
  }
  std::vector<Rect> parts;
  for (int i = 0; i < n; ++i) SubtractRect(rects[static_cast<size_t>(i)], keep, parts);
  for (const Rect& p : parts) FillRows(p, c);
  NowUniform(c);
  // Must come after NowUniform: keep still holds other pixels, and counted as written later it is
  // repainted by the next clear. The other way round it would pass for colour c.
  Touch(keep);
}

void Surface::FillRect(int x, int y, int w, int h, Color c) {
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
  // A rectangle wholly beside the surface leaves x1 below x0.
  if (x0 >= x1 || y0 >= y1) return;
  FillRows(Rect{x0, y0, x1 - x0, y1 - y0}, c);
}

namespace {

// The one clipping idiom: shrink a w x h transfer so that both the source
// and the destination rectangles lie inside their surfaces.
bool ClipTransfer(const Surface& dst, int& dx, int& dy, int& w, int& h, const Surface& src,
                  int& sx, int& sy) {
  // Each cut at the left or top moves both origins alike: dx -4, sx 0, w 10 become dx 0, sx 4, w
  // 6. The later cuts only raise sx and sy, so they can't undo the earlier ones.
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
    // Reading from a copy keeps overlapping areas from picking up pixels already written.
    Surface copy = src;
    BitBlt(dst, dx, dy, w, h, copy, sx, sy, rop);
    return;
  }
  if (!ClipTransfer(dst, dx, dy, w, h, src, sx, sy)) return;
  Color* block = dst.Block(dx, dy, w, h);
  for (int j = 0; j < h; ++j) {
    const Color* s = src.Row(sy + j) + sx;
    Color* d = block + static_cast<size_t>(j) * dst.Width();
    switch (rop) {
      case Rop::Copy:
        std::copy(s, s + w, d);
        break;
      case Rop::Erase:
        // The mask clears the top byte, which ~d would otherwise let through from the source.
        for (int i = 0; i < w; ++i) d[i] = (s[i] & ~d[i]) & 0xFFFFFF;
        break;
      case Rop::Invert:
        for (int i = 0; i < w; ++i) d[i] = (s[i] ^ d[i]) & 0xFFFFFF;
        break;
    }
  }
}

Rect BlitRect(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
  if (!ClipTransfer(dst, dx, dy, w, h, src, sx, sy)) return Rect{};
  return Rect{dx, dy, w, h};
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
    // Rounds down, in 64 bits so that the product can't overflow: 3 rows onto 6 read 0,0,1,1,2,2,
    // and 6 onto 3 read 0,2,4. Clipping skips pixels without shifting this mapping.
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

// Bresenham's line with both ends drawn; equal ends give one dot. From (0,0) to (3,1) err starts
// at 2 and the dots fall on (0,0), (1,0), (2,1) and (3,1).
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
      // The index uses the unclipped i and j, so a mask partly off the surface keeps its place.
      // Zero entries cause no write.
      if (uint8_t a = mask[static_cast<size_t>(j) * w + i]) dst.Set(xx, yy, Blend(dst.At(xx, yy), c, a));
    }
  }
}

}  // namespace kel::platform
