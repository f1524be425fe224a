#include "platform/gfx/surface.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kel::platform {

Rect Rect::Intersect(const Rect& o) const {
  int l = std::max(x, o.x), t = std::max(y, o.y);
  int r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
  return Rect{l, t, std::max(0, r - l), std::max(0, b - t)};
}

Rect Clip(const Rect& to, const Rect& bounds, int& sx, int& sy, const Rect& from) {
  // The source's rectangle where it falls in destination pixels.
  const Rect fromAtTo{from.x + to.x - sx, from.y + to.y - sy, from.w, from.h};
  const Rect r = to.Intersect(bounds).Intersect(fromAtTo);
  if (r.Empty()) return Rect{};
  sx += r.x - to.x;
  sy += r.y - to.y;
  return r;
}

Rect Clip(const Rect& to, const Rect& bounds) {
  int sx = to.x, sy = to.y;
  return Clip(to, bounds, sx, sy, to);
}

Rect Bound(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  return Rect{l, t, std::max(a.x + a.w, b.x + b.w) - l, std::max(a.y + a.h, b.y + b.h) - t};
}

int SubtractRect(const Rect& r, const Rect& hole, Rect (&parts)[4]) {
  const Rect h = r.Intersect(hole);
  if (h.Empty()) {
    parts[0] = r;
    return r.Empty() ? 0 : 1;
  }
  const Rect all[4] = {
      {r.x, r.y, r.w, h.y - r.y},                      // above
      {r.x, h.y + h.h, r.w, r.y + r.h - (h.y + h.h)},  // below
      {r.x, h.y, h.x - r.x, h.h},                      // left
      {h.x + h.w, h.y, r.x + r.w - (h.x + h.w), h.h},  // right
  };
  int n = 0;
  for (const Rect& p : all)
    if (!p.Empty()) parts[n++] = p;
  return n;
}

void SubtractRect(const Rect& r, const Rect& hole, std::vector<Rect>& out) {
  Rect parts[4];
  const int n = SubtractRect(r, hole, parts);
  out.insert(out.end(), parts, parts + n);
}

namespace {

int64_t Area(const Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

}  // namespace

bool DamageList::Joins(const Rect& a, const Rect& b) { return Waste(a, b) <= 0; }

int64_t DamageList::Waste(const Rect& a, const Rect& b) { return Area(Bound(a, b)) - Area(a) - Area(b); }

void DamageList::Add(const Rect& added) {
  if (added.Empty()) return;
  Rect r = added;
  for (size_t i = 0; i < n_;) {
    if (Joins(rects_[i], r)) {
      // The box may now join one passed over.
      r = Bound(rects_[i], r);
      rects_[i] = rects_[--n_];
      i = 0;
    } else {
      ++i;
    }
  }
  if (n_ == kMax) {
    // Full: of the listed and the new one, the two whose box adds least.
    size_t a = 0, b = kMax;
    int64_t least = INT64_MAX;
    for (size_t i = 0; i < kMax; ++i) {
      for (size_t j = i + 1; j <= kMax; ++j) {
        const int64_t w = Waste(rects_[i], j == kMax ? r : rects_[j]);
        if (w < least) {
          least = w;
          a = i;
          b = j;
        }
      }
    }
    if (b == kMax) {  // the new one joins a listed one
      r = Bound(rects_[a], r);
      rects_[a] = rects_[--n_];
    } else {  // two listed become one; the new one takes the other's place
      rects_[a] = Bound(rects_[a], rects_[b]);
      rects_[b] = r;
      return;
    }
  }
  rects_[n_++] = r;
}

uint64_t Surface::NewEpoch() {
  static std::atomic<uint64_t> epochs{1};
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
    plain_ = o.plain_;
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
    plain_ = o.plain_;
    bgKnown_ = o.bgKnown_ && o.bgSince_ == o.writes_;
    bgColor_ = o.bgColor_;
    o.width_ = o.height_ = 0;
    o.pixels_.clear();
    o.TouchAll();
  }
  epoch_ = NewEpoch();
  writes_ = logBase_ = bgSince_ = 0;
  logSize_ = 0;
  return *this;
}

void Surface::TouchSlow(Rect r) {
  r = Clip(r, Bounds());
  if (r.Empty()) return;
  if (logSize_ > 0 && !sealed_) {
    // Row after row of one blit, or the same place again, is one change.
    Change& last = log_[static_cast<size_t>(logSize_ - 1)];
    if (writes_ - last.from + 1 < kRun && DamageList::Joins(last.r, r)) {
      last.r = Bound(last.r, r);
      last.upto = ++writes_;
      return;
    }
  }
  ++writes_;
  if (logSize_ == static_cast<int>(log_.size())) {
    // Full: the two neighbours whose bounding box adds the least become one.
    size_t best = 0;
    int64_t bestWaste = INT64_MAX;
    for (size_t k = 0; k + 1 < log_.size(); ++k) {
      const int64_t waste = DamageList::Waste(log_[k].r, log_[k + 1].r);
      if (waste < bestWaste) {
        best = k;
        bestWaste = waste;
      }
    }
    log_[best + 1].r = Bound(log_[best].r, log_[best + 1].r);
    log_[best + 1].from = log_[best].from;
    std::copy(log_.begin() + static_cast<std::ptrdiff_t>(best) + 1, log_.end(),
              log_.begin() + static_cast<std::ptrdiff_t>(best));
    --logSize_;
  }
  log_[static_cast<size_t>(logSize_++)] = Change{writes_, writes_, r};
  sealed_ = false;
}

void Surface::TouchAll() {
  ++writes_;
  logSize_ = 0;
  logBase_ = writes_;
  bgKnown_ = false;
}

int Surface::WrittenSince(uint64_t since, std::array<Rect, kLog>& out) const {
  if (since < logBase_ || since > writes_) return -1;
  int n = 0;
  for (int i = 0; i < logSize_; ++i)
    if (log_[static_cast<size_t>(i)].upto > since)
      out[static_cast<size_t>(n++)] = log_[static_cast<size_t>(i)].r;
  return n;
}

bool Surface::ChangedSince(std::pair<uint64_t, uint64_t> version, DamageList& out) const {
  if (version.first != epoch_) return false;
  std::array<Rect, kLog> rects;
  const int n = WrittenSince(version.second, rects);
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) out.Add(rects[static_cast<size_t>(i)]);
  return true;
}

void Surface::Resize(int width, int height, Color fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Many surfaces are only ever one colour (the window under its skin, the
  // tray's strip, the empty slots): their pixels wait for the first write.
  std::vector<Color>().swap(pixels_);
  plain_ = fill;
  TouchAll();
  NowUniform(fill);
}

void Surface::MakePixels() const { pixels_.assign(static_cast<size_t>(width_) * height_, plain_); }

void Surface::NowUniform(Color c) {
  bgKnown_ = true;
  bgColor_ = c;
  bgSince_ = writes_;
  sealed_ = true;  // what is written next is apart from what was cleared
}

// One row by hand, the rest by copying it: much faster than a fill loop.
void Surface::FillRows(const Rect& r, Color c) {
  Color* first = Block(r.x, r.y, r.w, r.h);
  std::fill(first, first + r.w, c);
  for (int y = 1; y < r.h; ++y)
    std::memcpy(first + static_cast<size_t>(y) * width_, first, sizeof(Color) * r.w);
}

void Surface::Fill(Color c) {
  if (Empty()) return;
  if (Plain()) {
    // Still no pixels of its own: only its colour changes.
    if (c != plain_) {
      plain_ = c;
      TouchAll();
    }
    NowUniform(c);
    return;
  }
  std::array<Rect, kLog> rects;
  const int n = WrittenSinceUniform(c, rects);
  int64_t area = 0;
  for (int i = 0; i < n; ++i) area += Area(rects[static_cast<size_t>(i)]);
  if (n < 0 || area >= static_cast<int64_t>(width_) * height_) {
    FillRows(Rect{0, 0, width_, height_}, c);
    TouchAll();
  } else {
    for (int i = 0; i < n; ++i) FillRows(rects[static_cast<size_t>(i)], c);
  }
  NowUniform(c);
}

void Surface::FillAround(Color c, Rect keep) {
  if (Empty()) return;
  Materialise();
  const Rect all = Bounds();
  keep = Clip(keep, all);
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
  Touch(keep);
}

void Surface::FillRect(const Rect& r, Color c, const Rect& within) {
  const Rect f = Clip(r, Bounds().Intersect(within));
  if (!f.Empty()) FillRows(f, c);
}

void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Rop rop) {
  if (&dst == &src) {
    Surface copy = src;
    BitBlt(dst, dx, dy, w, h, copy, sx, sy, rop);
    return;
  }
  const Rect r = Clip(Rect{dx, dy, w, h}, dst.Bounds(), sx, sy, src.Bounds());
  if (r.Empty()) return;
  // A plain source is read as one row of its colour: it keeps no pixels.
  std::vector<Color> plainRow;
  if (src.Plain()) plainRow.assign(static_cast<size_t>(r.w), src.At(0, 0));
  Color* block = dst.Block(r.x, r.y, r.w, r.h);
  for (int j = 0; j < r.h; ++j) {
    const Color* s = plainRow.empty() ? src.Row(sy + j) + sx : plainRow.data();
    Color* d = block + static_cast<size_t>(j) * dst.Width();
    switch (rop) {
      case Rop::Copy: std::copy(s, s + r.w, d); break;
      case Rop::Erase:
        for (int i = 0; i < r.w; ++i) d[i] = (s[i] & ~d[i]) & 0xFFFFFF;
        break;
      case Rop::Invert:
        for (int i = 0; i < r.w; ++i) d[i] = (s[i] ^ d[i]) & 0xFFFFFF;
        break;
    }
  }
}

Rect BlitRect(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
  return Clip(Rect{dx, dy, w, h}, dst.Bounds(), sx, sy, src.Bounds());
}

void StretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh) {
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
  // Destination column i shows source column sx + floor(i * sw / dw), and
  // rows likewise. The columns that land on [a, b) of the source rectangle
  // are [ceil(a * dw / sw), ceil(b * dw / sw)): the source rectangle cut to
  // its surface, taken over, then cut to the destination.
  const Rect s = Clip(Rect{sx, sy, sw, sh}, src.Bounds());
  if (s.Empty()) return;
  auto first = [](int a, int d, int n) {
    return static_cast<int>((static_cast<int64_t>(a) * d + n - 1) / n);
  };
  const int i0 = first(s.x - sx, dw, sw), i1 = first(s.x + s.w - sx, dw, sw);
  const int j0 = first(s.y - sy, dh, sh), j1 = first(s.y + s.h - sy, dh, sh);
  const Rect r = Clip(Rect{dx + i0, dy + j0, i1 - i0, j1 - j0}, dst.Bounds());
  if (r.Empty()) return;
  if (src.Plain()) {
    dst.FillRect(r, src.At(0, 0), r);
    return;
  }
  Color* block = dst.Block(r.x, r.y, r.w, r.h);
  for (int y = r.y; y < r.y + r.h; ++y) {
    const Color* from = src.Row(sy + static_cast<int>(static_cast<int64_t>(y - dy) * sh / dh));
    Color* d = block + static_cast<size_t>(y - r.y) * dst.Width();
    for (int x = r.x; x < r.x + r.w; ++x) d[x - r.x] = from[sx + static_cast<int64_t>(x - dx) * sw / dw];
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
    if (e2 >= ddy) {
      err += ddy;
      x1 += stepx;
    }
    if (e2 <= ddx) {
      err += ddx;
      y1 += stepy;
    }
  }
}

}  // namespace

void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Color c, LineKind kind) {
  int width = std::max(1, dst.DrawWidth);
  switch (kind) {
    case LineKind::Line: ThickLine(dst, x1, y1, x2, y2, width, c); break;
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

void PaintMask(Surface& dst, int x, int y, int w, int h, const std::vector<uint8_t>& mask, Color c,
               const Rect& within) {
  if (w <= 0 || h <= 0 || mask.size() < static_cast<size_t>(w) * h) return;
  int mx = 0, my = 0;
  const Rect r = Clip(Rect{x, y, w, h}, dst.Bounds().Intersect(within), mx, my, Rect{0, 0, w, h});
  if (r.Empty()) return;
  Color* block = dst.Block(r.x, r.y, r.w, r.h);
  for (int j = 0; j < r.h; ++j) {
    const uint8_t* m = mask.data() + static_cast<size_t>(my + j) * w + mx;
    Color* d = block + static_cast<size_t>(j) * dst.Width();
    for (int i = 0; i < r.w; ++i)
      if (m[i]) d[i] = Blend(d[i], c, m[i]);
  }
}

}  // namespace kel::platform
