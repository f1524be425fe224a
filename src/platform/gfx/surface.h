// A retained 32-bit image (0x00RRGGBB) and the raster operations the game
// draws with. Every operation clips with Clip, and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel::platform {

using Color = uint32_t;

constexpr Color Rgb(int r, int g, int b) {
  return (static_cast<Color>(r & 255) << 16) | (static_cast<Color>(g & 255) << 8) |
         static_cast<Color>(b & 255);
}

constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kLightYellow = 0xFFFFC0;  // (255, 255, 192)
constexpr Color kWindowColor = 0xFFFFFF;  // the system window colour

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  Rect Intersect(const Rect& o) const;
  bool Empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Rect&) const = default;
};

// The one clip of every drawing operation: the part of `to` (destination
// pixels) inside `bounds` whose source pixels lie inside `from`. (sx, sy) is
// the source pixel drawn at to's top-left corner; it moves with the cut, and
// is left alone when nothing is left (an empty rectangle).
Rect Clip(const Rect& to, const Rect& bounds, int& sx, int& sy, const Rect& from);
// The same without a source.
Rect Clip(const Rect& to, const Rect& bounds);

// The smallest rectangle holding both (an empty one adds nothing).
Rect Bound(const Rect& a, const Rect& b);
// Where pixels changed: a short list of rectangles to draw, paint or send
// again. Every such list merges one way, and so does a surface's record of
// its writes: a rectangle joins another when their bounding box is no larger
// than the two apart, and a full list makes one of the two whose bounding
// box adds least. A list only ever grows coarser, never misses a pixel.
class DamageList {
 public:
  static constexpr size_t kMax = 16;
  // Adds r (nothing, when it is empty).
  void Add(const Rect& r);
  void Add(const DamageList& o) {
    for (const Rect& r : o) Add(r);
  }
  void Clear() { n_ = 0; }
  bool empty() const { return n_ == 0; }
  size_t size() const { return n_; }
  const Rect& operator[](size_t i) const { return rects_[i]; }
  const Rect* begin() const { return rects_.data(); }
  const Rect* end() const { return rects_.data() + n_; }

  // The merge rule: whether a and b become their bounding box, and what
  // that box adds to the two.
  static bool Joins(const Rect& a, const Rect& b);
  static int64_t Waste(const Rect& a, const Rect& b);

 private:
  std::array<Rect, kMax> rects_{};
  size_t n_ = 0;
};

// r without `hole`: at most four rectangles, appended to out, or put in
// parts (their number is returned).
void SubtractRect(const Rect& r, const Rect& hole, std::vector<Rect>& out);
int SubtractRect(const Rect& r, const Rect& hole, Rect (&parts)[4]);

enum class Rop {
  Copy,    // source
  Erase,   // source AND NOT destination
  Invert,  // source XOR destination
};

enum class LineKind { Line, FilledBox };

struct Font {
  std::string Face;    // empty: the default face
  double Size = 8.25;  // points
  bool Bold = false;
  bool operator==(const Font&) const = default;
};

class Surface {
 public:
  Surface() : epoch_(NewEpoch()) {}
  Surface(int width, int height, Color fill = kBlack) : epoch_(NewEpoch()) { Resize(width, height, fill); }
  // A copy is another picture from then on: it starts a version of its own.
  Surface(const Surface& o) { *this = o; }
  Surface(Surface&& o) noexcept { *this = std::move(o); }
  Surface& operator=(const Surface& o);
  Surface& operator=(Surface&& o) noexcept;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  Rect Bounds() const { return Rect{0, 0, width_, height_}; }

  // New size; the content is refilled with `fill`.
  void Resize(int width, int height, Color fill);

  Color At(int x, int y) const { return Plain() ? plain_ : pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Color c) {
    Touch(Rect{x, y, 1, 1});
    Materialise();
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Write access to a whole row: it counts as changed.
  Color* Row(int y) {
    Touch(Rect{0, y, width_, 1});
    Materialise();
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  // Write access to the w x h block at (x, y), which must lie inside,
  // counted as one change: the pixel at (x, y); rows are Width() apart.
  Color* Block(int x, int y, int w, int h) {
    Touch(Rect{x, y, w, h});
    Materialise();
    return pixels_.data() + static_cast<size_t>(y) * width_ + x;
  }
  // A row to read; rows are Width() apart. Reading rows or every pixel
  // gives a plain surface its pixels; the raster operations read a plain
  // source by its colour instead.
  const Color* Row(int y) const {
    Materialise();
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  // Every pixel, row after row.
  const std::vector<Color>& Pixels() const {
    Materialise();
    return pixels_;
  }
  // Whether the surface has no pixels of its own yet: a new or resized one
  // is all its fill colour, and keeps no memory for it until first written
  // or read whole.
  bool Plain() const { return pixels_.empty() && !Empty(); }

  // Fill with c. A surface remembers when it was last all one colour and
  // where it was written since, so filling it with that colour again only
  // fills those places; the animation clears its frame 20 times a second.
  void Fill(Color c);
  // Fill(c) everywhere but `keep`, whose pixels are left as they are (and
  // count as changed): for a picture about to be drawn over all of keep.
  void FillAround(Color c, Rect keep);
  // True while every pixel is known to be c: from a fill with c up to the
  // next write access.
  bool KnownUniform(Color c) const { return bgKnown_ && bgColor_ == c && bgSince_ == writes_; }
  // Changes with every access that may write, and differs between any two
  // surfaces (a copy counts as another): equal versions mean the same,
  // unchanged pixels. The window repaints only pictures whose version moved.
  std::pair<uint64_t, uint64_t> Version() const { return {epoch_, writes_}; }
  // Adds to `out` rectangles holding every pixel written since this surface
  // had `version`; false when that is not known (another surface's version,
  // or one from before the last resize), and then anything may have changed.
  bool ChangedSince(std::pair<uint64_t, uint64_t> version, DamageList& out) const;
  // Clipped to the surface, and to `within` when given.
  void FillRect(int x, int y, int w, int h, Color c) { FillRect(Rect{x, y, w, h}, c, Bounds()); }
  void FillRect(const Rect& r, Color c, const Rect& within);

  // Drawing attributes, as a picture box keeps them.
  Color BackColor = kBlack;
  Color ForeColor = kWhite;
  Font TextFont;
  int CurrentX = 0;
  int CurrentY = 0;
  int DrawWidth = 1;

  // Clear the picture: fill with the back colour.
  void Clear() { Fill(BackColor); }

 private:
  static uint64_t NewEpoch();
  // Counts a write of r (clipped; nothing when that is empty) in the log.
  // Inline for what nearly every write is: the next row of a blit, or a
  // place the last record holds already.
  void Touch(const Rect& r) {
    if (logSize_ > 0 && !sealed_ && r.x >= 0 && r.w > 0 && r.x + r.w <= width_ && r.y >= 0 && r.h > 0 &&
        r.y + r.h <= height_ && writes_ - log_[static_cast<size_t>(logSize_ - 1)].from + 1 < kRun) {
      Change& last = log_[static_cast<size_t>(logSize_ - 1)];
      Rect& l = last.r;
      const bool inside = r.x >= l.x && r.y >= l.y && r.x + r.w <= l.x + l.w && r.y + r.h <= l.y + l.h;
      const bool below = r.x == l.x && r.w == l.w && r.y == l.y + l.h;
      const bool above = r.x == l.x && r.w == l.w && r.y + r.h == l.y;
      if (inside || below || above) {
        if (above) l.y = r.y;
        if (!inside) l.h += r.h;
        last.upto = ++writes_;
        return;
      }
    }
    TouchSlow(r);
  }
  void TouchSlow(Rect r);
  // Counts a write of everything: the log starts afresh.
  void TouchAll();
  // The rectangles written since write count `since`, if the log knows
  // (else -1); WrittenSinceUniform: since the surface was last all c.
  static constexpr size_t kLog = 32;
  int WrittenSince(uint64_t since, std::array<Rect, kLog>& out) const;
  int WrittenSinceUniform(Color c, std::array<Rect, kLog>& out) const {
    return bgKnown_ && bgColor_ == c ? WrittenSince(bgSince_, out) : -1;
  }
  // Every pixel is c from now on.
  void NowUniform(Color c);
  void FillRows(const Rect& r, Color c);
  // Gives a plain surface its pixels (reading them whole needs them too).
  void Materialise() const {
    if (Plain()) MakePixels();
  }
  void MakePixels() const;

  int width_ = 0;
  int height_ = 0;
  // Empty while plain: then every pixel is plain_.
  mutable std::vector<Color> pixels_;
  Color plain_ = 0;
  uint64_t epoch_;
  uint64_t writes_ = 0;
  // Writes (logBase_, log_[0].upto] lie in log_[0].r, the next ones up to
  // log_[1].upto in log_[1].r, and so on up to writes_; when full, two
  // neighbours are merged into their bounding box. A record takes in at
  // most kRun writes (the first is number `from`): a version may be read
  // between any two writes, and then the writes of its record before it
  // count as written after it, so the record is kept short.
  static constexpr uint64_t kRun = 16;
  struct Change {
    uint64_t from;
    uint64_t upto;
    Rect r;
  };
  std::array<Change, kLog> log_{};
  int logSize_ = 0;
  uint64_t logBase_ = 0;
  // The next write starts a record of its own.
  bool sealed_ = false;
  // All pixels were bgColor_ at write count bgSince_.
  bool bgKnown_ = false;
  Color bgColor_ = 0;
  uint64_t bgSince_ = 0;
};

// The destination rectangle a BitBlt with these arguments writes.
Rect BlitRect(const Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);

// One-to-one block transfer of w x h from src (sx, sy) to dst (dx, dy).
void BitBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Rop rop);

// Nearest-neighbour stretch (rows and columns dropped or repeated, never
// blended) of the source rectangle onto the destination rectangle, copying.
void StretchBlt(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                int sh);

// The combined line-and-box operation: a line between the corners, or the
// filled box, in the surface's draw width.
void DrawLine(Surface& dst, int x1, int y1, int x2, int y2, Color c, LineKind kind);

// c over `under` at coverage a (0 leaves under, 255 gives c), per channel
// rounded to nearest.
inline Color Blend(Color under, Color c, uint8_t a) {
  if (a == 255) return c;
  if (a == 0) return under;
  Color out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t u = (under >> shift) & 255, v = (c >> shift) & 255;
    out |= ((v * a + u * (255u - a) + 127u) / 255u) << shift;
  }
  return out;
}

// Paint a coverage mask (0 none, 255 full) of w x h at (x, y) in colour c,
// blended over what lies there, clipped to the surface and to `within`.
void PaintMask(Surface& dst, int x, int y, int w, int h, const std::vector<uint8_t>& mask, Color c,
               const Rect& within);
inline void PaintMask(Surface& dst, int x, int y, int w, int h, const std::vector<uint8_t>& mask, Color c) {
  PaintMask(dst, x, y, w, h, mask, c, dst.Bounds());
}

}  // namespace kel::platform
