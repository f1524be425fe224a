// Every drawing operation clipped at every edge: on a 4 x 4 target, each
// one must leave exactly what a pixel-by-pixel version of it, testing every
// pixel against both surfaces, leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/scrollbar.h"
#include "platform/gfx/surface.h"
#include "render/compose.h"

using namespace kel::platform;

namespace {

// The colour both frames start with in the painters' test, so a pixel left unpainted is equal in
// both.
constexpr Color kGround = 0x0A0B0C;

// Where an operation draws, against the 4 x 4 target.
struct Place {
  const char* what;
  int x, y, w, h;
};
// "Over the left edge" covers columns -2 to 1, so two of its four columns land. The "wholly"
// places right and below start at 4, the first column or row outside, where an off-by-one would
// show. Negative and zero sizes must draw nothing.
const Place kPlaces[] = {
    {"inside", 1, 1, 2, 2},
    {"over the left edge", -2, 1, 4, 2},
    {"over the right edge", 2, 1, 4, 2},
    {"over the top edge", 1, -3, 2, 4},
    {"over the bottom edge", 1, 2, 2, 5},
    {"over every edge", -1, -1, 6, 6},
    {"wholly left", -5, 0, 3, 4},
    {"wholly right", 4, 0, 2, 4},
    {"wholly above", 0, -4, 4, 4},
    {"wholly below", 0, 4, 4, 1},
    {"negative width", 2, 1, -2, 2},
    {"negative height", 1, 2, 2, -3},
    {"empty", 1, 1, 0, 0},
};

// Where the source pixels come from, in a 4 x 4 source.
struct From {
  const char* what;
  int sx, sy;
};
// The source has edges of its own. From (2, 3) a 2 x 2 copy reads rows 3 and 4, and row 4 does not
// exist, so half of it must be left out.
const From kFroms[] = {
    {"source inside", 0, 0},
    {"source off its left and top", -1, -2},
    {"source off its right and bottom", 2, 3},
    {"source wholly beside it", 5, -6},
};

// Gives each pixel of a 4 x 4 source its own colour, so a copy shifted by one pixel is noticed:
// (2, 3) is 0x300024.
Color Distinct(int x, int y) { return 0x300000 | static_cast<Color>(16 * x + y + 1); }

Surface Pattern(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Set(x, y, Distinct(x, y));
  return s;
}

::testing::AssertionResult SamePixels(const Surface& got, const Surface& want) {
  // Compares over the expected surface's size and stops at the first difference, naming the pixel
  // and both colours.
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x)
      if (got.At(x, y) != want.At(x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is 0x" << std::hex << got.At(x, y)
                                             << " instead of 0x" << want.At(x, y);
  return ::testing::AssertionSuccess();
}

// The pixel-by-pixel versions.
Color Apply(Rop rop, Color s, Color d) {
  switch (rop) {
    case Rop::Copy: return s;
    // Keeps the source bits that are clear in the target. The mask holds the result to the 24
    // colour bits, since ~d also sets the bits above them.
    case Rop::Erase: return (s & ~d) & 0xFFFFFF;
    default: return (s ^ d) & 0xFFFFFF;
  }
}

// Asks of each pixel whether it lies in both surfaces, so there is no clipping arithmetic to get
// wrong. The loops don't run for a zero or negative size.
void SlowBlt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Rop rop) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (dst.Contains(dx + i, dy + j) && src.Contains(sx + i, sy + j))
        dst.Set(dx + i, dy + j, Apply(rop, src.At(sx + i, sy + j), dst.At(dx + i, dy + j)));
}

void SlowStretch(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw,
                 int sh) {
  if (dw <= 0 || dh <= 0) return;
  for (int j = 0; j < dh; ++j)
    for (int i = 0; i < dw; ++i) {
      // Picks the source pixel by whole-number division: 3 source columns over 4 target columns
      // read 0, 0, 1, 2. The source origin is added after the division, so a negative origin does
      // not change the rounding.
      const int x = sx + i * sw / dw, y = sy + j * sh / dh;
      if (dst.Contains(dx + i, dy + j) && src.Contains(x, y)) dst.Set(dx + i, dy + j, src.At(x, y));
    }
}

// A pixel is painted where its mask byte is not 0 and it lies in both the target and the within
// rectangle. The byte is the weight handed to Blend, and the mask is stored row by row, w bytes to
// a row.
void SlowMask(Surface& dst, int x0, int y0, int w, int h, const std::vector<uint8_t>& mask, Color c,
              const Rect& within) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (mask[static_cast<size_t>(j * w + i)] && dst.Contains(x0 + i, y0 + j) &&
          within.Contains(x0 + i, y0 + j))
        dst.Set(x0 + i, y0 + j, Blend(dst.At(x0 + i, y0 + j), c, mask[static_cast<size_t>(j * w + i)]));
}

void SlowMapped(Surface& dst, int ox, int oy, const Surface& src, int sx, int sy, int m, const Rect& part) {
  for (int y = part.y; y < part.y + part.h; ++y)
    for (int x = part.x; x < part.x + part.w; ++x) {
      // Bit 1 of m mirrors left to right and bit 2 mirrors top to bottom, within a 64 x 64 tile:
      // column 1 goes to column 62. The part is given in source coordinates, before mirroring.
      const int tx = (m & 1) ? 63 - x : x, ty = (m & 2) ? 63 - y : y;
      if (dst.Contains(ox + tx, oy + ty)) dst.Set(ox + tx, oy + ty, src.At(sx + x, sy + y));
    }
}

// A coverage mask of w x h (none when either is not positive).
std::vector<uint8_t> Checker(int w, int h) {
  // Both sizes are tested, because two negative ones would multiply to a positive count.
  std::vector<uint8_t> m(w > 0 && h > 0 ? static_cast<size_t>(w * h) : 0);
  const uint8_t kinds[] = {0, 255, 100};
  // Adding the row number shifts the cycle of none, full and partial cover by one on each row.
  // Without it, a mask 6 wide would repeat the same row and a wrong row could go unnoticed. An
  // empty mask never reaches the division.
  for (size_t i = 0; i < m.size(); ++i) m[i] = kinds[(i + i / static_cast<size_t>(w)) % 3];
  return m;
}

// For each case the real operation and its slow version start from equal copies of the target and
// must end equal.
TEST(Clip, EveryOperationAtEveryEdge) {
  const Surface src = Pattern(4, 4);
  // The target starts as a pattern of its own, so an Erase or Invert shows.
  const Surface target = [] {
    Surface t(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) t.Set(x, y, 0x0F0F00 ^ static_cast<Color>(x * 0x010101 + y * 0x100));
    return t;
  }();
  for (const Place& p : kPlaces) {
    for (const From& f : kFroms) {
      SCOPED_TRACE(std::string(p.what) + ", " + f.what);
      for (Rop rop : {Rop::Copy, Rop::Erase, Rop::Invert}) {
        Surface got = target, want = target;
        BitBlt(got, p.x, p.y, p.w, p.h, src, f.sx, f.sy, rop);
        SlowBlt(want, p.x, p.y, p.w, p.h, src, f.sx, f.sy, rop);
        EXPECT_TRUE(SamePixels(got, want)) << "BitBlt, rop " << static_cast<int>(rop);
        // The rectangle it reports holds every pixel it wrote.
        const Rect r = BlitRect(got, p.x, p.y, p.w, p.h, src, f.sx, f.sy);
        // A one-way check: a pixel that changed must lie in the rectangle, but the rectangle may
        // hold pixels that kept their colour.
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x)
            if (got.At(x, y) != target.At(x, y)) {
              EXPECT_TRUE(r.Contains(x, y)) << "BlitRect";
            }
      }
      // Stretched from a 3 x 2 source rectangle (grown or shrunk to the place).
      {
        Surface got = target, want = target;
        StretchBlt(got, p.x, p.y, p.w, p.h, src, f.sx, f.sy, 3, 2);
        SlowStretch(want, p.x, p.y, p.w, p.h, src, f.sx, f.sy, 3, 2);
        EXPECT_TRUE(SamePixels(got, want)) << "StretchBlt 3 x 2";
        Surface got2 = target, want2 = target;
        // 7 x 9 is larger than the whole 4 x 4 source, so part of the sampled area can fall
        // outside it even from (0, 0).
        StretchBlt(got2, p.x, p.y, p.w, p.h, src, f.sx, f.sy, 7, 9);
        SlowStretch(want2, p.x, p.y, p.w, p.h, src, f.sx, f.sy, 7, 9);
        EXPECT_TRUE(SamePixels(got2, want2)) << "StretchBlt 7 x 9";
      }
      // The compositor's mapped copy: the tile's corner nearest the target
      // (source clipping does not apply: its block lies inside its source).
      const Surface tile = Pattern(64, 64);
      // The whole tile, a piece on its bottom edge and a piece on its right edge.
      const Rect parts[] = {{0, 0, 64, 64}, {1, 60, 3, 4}, {60, 0, 4, 2}};
      for (int m = 0; m < 4; ++m)
        for (const Rect& part : parts) {
          // Moves a tile that starts left of or above the target a further 60 pixels, so that its
          // far edge is the one crossing. From -2 it becomes -62, and tile columns 62 and 63 land
          // on columns 0 and 1.
          const int ox = p.x < 0 ? p.x - 60 : p.x, oy = p.y < 0 ? p.y - 60 : p.y;
          Surface got = target, want = target;
          kel::render::DrawMapped(got, ox, oy, tile, 0, 0, m, part);
          SlowMapped(want, ox, oy, tile, 0, 0, m, part);
          EXPECT_TRUE(SamePixels(got, want)) << "DrawMapped m " << m << " part " << part.x << "," << part.y;
        }
    }
    SCOPED_TRACE(p.what);
    // The target itself, a smaller area inside it, and one far larger than it, which must not let
    // drawing past the target's own edges.
    for (const Rect& within : {Rect{0, 0, 4, 4}, Rect{1, 0, 2, 3}, Rect{-9, -9, 30, 30}}) {
      Surface got = target, want = target;
      got.FillRect(Rect{p.x, p.y, p.w, p.h}, 0xABCDEF, within);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          if (Rect{p.x, p.y, p.w, p.h}.Contains(x, y) && within.Contains(x, y)) want.Set(x, y, 0xABCDEF);
      EXPECT_TRUE(SamePixels(got, want)) << "FillRect within " << within.x << "," << within.y;
      // Has w x h bytes, or none when the place has a zero or negative size.
      const std::vector<uint8_t> mask = Checker(p.w, p.h);
      Surface gotMask = target, wantMask = target;
      PaintMask(gotMask, p.x, p.y, p.w, p.h, mask, 0x123456, within);
      SlowMask(wantMask, p.x, p.y, p.w, p.h, mask, 0x123456, within);
      EXPECT_TRUE(SamePixels(gotMask, wantMask)) << "PaintMask within " << within.x << "," << within.y;
    }
  }
}

// The control painters: painted into the 4 x 4 frame through a clip, each
// shows inside the clip what it shows painted unclipped into a large frame,
// and nothing outside it.
TEST(Clip, ControlPaintersAtEveryEdge) {
  // Holds functions that make a control, not the controls, so that each case paints a fresh one.
  std::vector<std::pair<const char*, std::function<std::unique_ptr<Control>()>>> kinds;
  kinds.emplace_back("picture box", [] {
    auto b = std::make_unique<PictureBox>("PicTest", 0x445566);
    b->Image = Pattern(3, 3);
    b->Image.BackColor = 0x445566;
    return b;
  });
  kinds.emplace_back("label", [] {
    auto l = std::make_unique<Label>("LblTest");
    l->Border = true;
    l->Caption = "Ww";
    l->ForeColor = 0xFF0000;
    return l;
  });
  kinds.emplace_back("frame shape", [] { return std::make_unique<Shape>("ShpTest", 0x00FF00); });
  kinds.emplace_back("scroll bar", [] {
    auto b = std::make_unique<HScrollBar>("HsrTest");
    b->Model = ScrollModel{0, 10, 4, 1, 3};
    return b;
  });
  // Moves every place clear of the large frame's edges. The leftmost, at -5, goes to 7, and the
  // lowest bottom edge, at 7, goes to 19 of 40, so the frame itself cuts nothing off.
  constexpr int kOff = 12;
  for (const auto& [kind, make] : kinds)
    for (const Place& p : kPlaces)
      for (const Rect& clip : {Rect{0, 0, 4, 4}, Rect{1, 0, 2, 3}, Rect{3, 3, 5, 5}}) {
        SCOPED_TRACE(std::string(kind) + ", " + p.what + ", clip " + std::to_string(clip.x) + "," +
                     std::to_string(clip.y));
        std::unique_ptr<Control> c = make();
        c->Move(p.x, p.y, p.w, p.h);
        Surface got(4, 4, kGround), whole(40, 40, kGround);
        // The third clip, 5 x 5 from (3, 3), reaches past the frame and shares just one pixel with
        // it, so a painter has to respect the frame as well as the clip.
        c->Paint(got, p.x, p.y, clip);
        c->Paint(whole, p.x + kOff, p.y + kOff, Rect{0, 0, 40, 40});
        Surface want(4, 4, kGround);
        // Outside the clip the expected frame keeps the ground colour, so a painter that draws
        // beyond its clip fails here.
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 4; ++x)
            if (clip.Contains(x, y)) want.Set(x, y, whole.At(x + kOff, y + kOff));
        EXPECT_TRUE(SamePixels(got, want));
      }
}

}  // namespace
