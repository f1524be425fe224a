#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/gfx/surface.h"

using namespace kel::platform;

namespace {

Surface Filled(int w, int h, Color c) { return Surface(w, h, c); }

}  // namespace

TEST(RasterOps, PixelTable) {
  struct Case {
    Rop rop;
    Color src, dst, want;
  };
  const Case cases[] = {
      {Rop::Copy, 0x123456, 0xABCDEF, 0x123456},
      {Rop::Erase, 0xFFFFFF, 0x000000, 0xFFFFFF},  // white mask on black: white
      {Rop::Erase, 0xFFFFFF, 0x336699, 0xCC9966},  // white mask: NOT dst
      {Rop::Erase, 0x000000, 0x336699, 0x000000},  // black mask: black
      {Rop::Erase, 0xF0F0F0, 0x0FF00F, 0xF000F0},
      {Rop::Invert, 0xFFFFFF, 0xCC9966, 0x336699},
      {Rop::Invert, 0x000000, 0x336699, 0x336699},
      {Rop::Invert, 0x123456, 0x123456, 0x000000},
  };
  for (const auto& c : cases) {
    Surface src = Filled(1, 1, c.src), dst = Filled(1, 1, c.dst);
    BitBlt(dst, 0, 0, 1, 1, src, 0, 0, c.rop);
    EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.src << " " << c.dst;
  }
}

TEST(RasterOps, MaskedSpriteKeepsBackgroundWhereMaskIsWhite) {
  // 2 x 1 sprite over a 2 x 2 bitmap: image on top, mask below.
  Surface sprite(2, 2, kWhite);
  sprite.Set(0, 0, 0xD0202A);  // opaque pixel of the image
  sprite.Set(0, 1, kBlack);    // its mask: black = opaque
  Surface bg(2, 1, 0x0A1030);
  BitBlt(bg, 0, 0, 2, 1, sprite, 0, 1, Rop::Erase);
  BitBlt(bg, 0, 0, 2, 1, sprite, 0, 0, Rop::Invert);
  EXPECT_EQ(bg.At(0, 0), 0xD0202Au);
  EXPECT_EQ(bg.At(1, 0), 0x0A1030u);
}

TEST(RasterOps, ClipsAtEveryEdge) {
  // A 4 x 4 source of distinct pixels copied partly outside a 4 x 4 target.
  Surface src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.Set(x, y, static_cast<Color>(1 + x + 4 * y));
  struct Case {
    int dx, dy, sx, sy;
    int px, py;  // a pixel of the target
    Color want;  // 0: untouched
  };
  const Case cases[] = {
      {-2, 0, 0, 0, 0, 0, 3},                           // left edge: source column 2 lands at 0
      {0, -3, 0, 0, 0, 0, 13},                          // top edge
      {3, 0, 0, 0, 3, 0, 1},                            // right edge: only one column fits
      {0, 3, 0, 0, 0, 3, 1},                            // bottom edge
      {0, 0, -1, 0, 0, 0, 0},                           // source left of its surface: nothing there
      {0, 0, -1, 0, 1, 0, 1},  {0, 0, 2, 2, 1, 1, 16},  // source runs off its right/bottom
      {0, 0, 2, 2, 2, 2, 0},
  };
  for (const auto& c : cases) {
    Surface dst(4, 4, 0);
    BitBlt(dst, c.dx, c.dy, 4, 4, src, c.sx, c.sy, Rop::Copy);
    EXPECT_EQ(dst.At(c.px, c.py), c.want) << c.dx << "," << c.dy << " " << c.sx << "," << c.sy;
  }
}

TEST(RasterOps, StretchShrinksByDroppingAndGrowsByRepeating) {
  Surface src(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) src.Set(x, y, static_cast<Color>(x | (y << 8)));
  Surface small(64, 64, 0);
  StretchBlt(small, 0, 0, 64, 64, src, 0, 0, 256, 256);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(small.At(x, y), static_cast<Color>(4 * x | (4 * y << 8)));
  Surface big(8, 2, 0);
  StretchBlt(big, 0, 0, 8, 2, src, 10, 20, 2, 1);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(big.At(x, 0), static_cast<Color>((10 + x / 4) | (20 << 8)));
    EXPECT_EQ(big.At(x, 1), big.At(x, 0));
  }
  // One column: every row of a 192-high picture squeezed into x = 0.
  Surface col(3, 192, 0);
  StretchBlt(col, 1, 0, 1, 192, src, 0, 0, 192, 192);
  EXPECT_EQ(col.At(1, 100), static_cast<Color>(0 | (100 << 8)));
  EXPECT_EQ(col.At(0, 100), 0u);
  EXPECT_EQ(col.At(2, 100), 0u);
}

TEST(RasterOps, FilledBoxCoversCornersWithPenWidth) {
  Surface s(256, 256, 0);
  s.DrawWidth = 5;
  DrawLine(s, 0, 0, 255, 255, kLightYellow, LineKind::FilledBox);
  EXPECT_EQ(s.At(0, 0), kLightYellow);
  EXPECT_EQ(s.At(255, 255), kLightYellow);
  EXPECT_EQ(s.At(128, 17), kLightYellow);
}

TEST(Surface, KnowsWhenItIsOneColourUntilWrittenTo) {
  struct Case {
    const char* what;
    void (*step)(Surface&);
    bool uniform;
  };
  const Case cases[] = {
      {"made with a fill", [](Surface&) {}, true},
      {"filled again", [](Surface& s) { s.Fill(0x00AA00); }, true},
      {"one pixel set, even to the same colour", [](Surface& s) { s.Set(1, 1, 0x00AA00); }, false},
      {"a row handed out for writing", [](Surface& s) { s.Row(0); }, false},
      {"a rectangle filled", [](Surface& s) { s.FillRect(0, 0, 1, 1, 0x00AA00); }, false},
      {"blitted into", [](Surface& s) { BitBlt(s, 0, 0, 1, 1, Surface(1, 1, 0x00AA00), 0, 0, Rop::Copy); },
       false},
      {"resized", [](Surface& s) { s.Resize(3, 3, 0x00AA00); }, true},
      {"copied", [](Surface& s) { s = Surface(s); }, true},
      {"cleared in its back colour",
       [](Surface& s) {
         s.Set(0, 0, 1);
         s.BackColor = 0x00AA00;
         s.Clear();
       },
       true},
  };
  for (const Case& c : cases) {
    Surface s(4, 4, 0x00AA00);
    c.step(s);
    EXPECT_EQ(s.KnownUniform(0x00AA00), c.uniform) << c.what;
    EXPECT_FALSE(s.KnownUniform(0x00AA01)) << c.what;
  }
  // Reading never forgets it.
  const Surface& r = Surface(2, 2, 7);
  EXPECT_EQ(r.Row(1)[0], 7u);
  EXPECT_TRUE(r.KnownUniform(7));
}

TEST(RasterOps, FillsAndLinesBesideTheSurfaceTouchNothing) {
  struct Case {
    const char* what;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"right of it, across its rows", 6, 0, 3, 4},
      {"below it, across its columns", 0, 5, 4, 2},
      {"left of it", -5, 1, 3, 2},
      {"above it", 1, -4, 2, 3},
      {"empty", 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Surface s(4, 4, 0x111111);
    s.FillRect(c.x, c.y, c.w, c.h, 0xFFFFFF);
    for (Color px : s.Pixels()) ASSERT_EQ(px, 0x111111u) << c.what;
  }
  // A wide pen's dots past the right edge are rectangles beside it too.
  Surface s(4, 4, 0x111111);
  s.DrawWidth = 3;
  DrawLine(s, 9, 1, 12, 2, 0xFFFFFF, LineKind::Line);
  for (Color px : s.Pixels()) EXPECT_EQ(px, 0x111111u);
}

// Random writes of every kind: the rectangles a surface reports as written
// since a version hold every pixel that differs from a snapshot taken at
// that version, and a fill that fills only them leaves one colour.
TEST(Surface, ReportsWhereItWasWrittenAndFillsOnlyThere) {
  kel::Random rng(3);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng.Next() * (hi - lo + 1)); };
  const Surface sprite(12, 7, 0x00CC99);
  for (int round = 0; round < 300; ++round) {
    Surface s(pick(1, 90), pick(1, 90), 0x222222);
    s.BackColor = 0x222222;
    const Surface before = s;
    const auto version = s.Version();
    for (int w = pick(0, 40); w > 0; --w) {
      const int x = pick(-15, s.Width()), y = pick(-15, s.Height());
      const Color ink = 0x010203u * static_cast<Color>(w);
      switch (pick(0, 5)) {
        case 0: s.FillRect(x, y, pick(0, 30), pick(0, 30), ink); break;
        case 1:
          if (s.Contains(x, y)) s.Set(x, y, ink);
          break;
        case 2: BitBlt(s, x, y, 12, 7, sprite, 0, 0, Rop::Invert); break;
        case 3:
          if (y >= 0 && y < s.Height()) s.Row(y)[s.Width() - 1] = ink;
          break;
        case 4: DrawLine(s, x, y, pick(-15, 90), pick(-15, 90), ink, LineKind::Line); break;
        default: s.FillAround(0x222222, Rect{x, y, pick(0, 40), pick(0, 40)}); break;
      }
    }
    DamageList changed;
    ASSERT_TRUE(s.ChangedSince(version, changed));
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        if (s.At(x, y) == before.At(x, y)) continue;
        bool inside = false;
        for (const Rect& r : changed) inside = inside || r.Contains(x, y);
        ASSERT_TRUE(inside) << "round " << round << ": (" << x << ", " << y << ") changed unreported";
      }
    s.Clear();
    ASSERT_EQ(s.Pixels(), before.Pixels()) << "round " << round;
    EXPECT_TRUE(s.KnownUniform(0x222222));
  }
  // What it cannot know it says so.
  Surface a(8, 8), b(8, 8);
  DamageList out;
  EXPECT_FALSE(a.ChangedSince(b.Version(), out));
  const auto old = a.Version();
  a.Resize(9, 9, 0);
  EXPECT_FALSE(a.ChangedSince(old, out));
  EXPECT_TRUE(a.ChangedSince(a.Version(), out));
  EXPECT_TRUE(out.empty());
}

TEST(PaintMask, BlendsByCoverageOverWhatLiesBeneath) {
  struct Case {
    Color under, ink;
    uint8_t a;
    Color want;
  };
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 0, 0x000000},    // no coverage leaves the ground
      {0x000000, 0xFFFFFF, 255, 0xFFFFFF},  // full coverage is the ink exactly
      {0x000000, 0xFF00FF, 128, 0x800080},  // half, rounded to nearest
      {0x0A1030, 0xFFFFFF, 64, 0x474C64},   // over a coloured ground
      {0x808080, 0x00FF00, 191, 0x20DF20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(Blend(c.under, c.ink, c.a), c.want);
    Surface s = Filled(3, 1, c.under);
    PaintMask(s, 1, 0, 1, 1, {c.a}, c.ink);
    EXPECT_EQ(s.At(1, 0), c.want);
    EXPECT_EQ(s.At(0, 0), c.under);
    EXPECT_EQ(s.At(2, 0), c.under);
  }
}

// One way of merging: a rectangle joins one whose bounding box with it is
// no larger than the two apart, a full list merges the two that waste
// least, and whatever was added stays covered.
TEST(DamageList, MergesOneWayAndNeverLosesAPixel) {
  struct Case {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> want;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"empty ones are left out", {{1, 1, 0, 5}, {2, 2, 3, -1}}, {}},
      {"apart", {{0, 0, 2, 2}, {5, 5, 2, 2}}, {{0, 0, 2, 2}, {5, 5, 2, 2}}},
      {"side by side", {{0, 0, 2, 2}, {2, 0, 3, 2}}, {{0, 0, 5, 2}}},
      {"one inside another", {{0, 0, 8, 8}, {2, 2, 1, 1}}, {{0, 0, 8, 8}}},
      {"corners touching stay apart", {{0, 0, 2, 2}, {2, 2, 2, 2}}, {{0, 0, 2, 2}, {2, 2, 2, 2}}},
      {"a bridge joins two", {{0, 0, 2, 2}, {4, 0, 2, 2}, {2, 0, 2, 2}}, {{0, 0, 6, 2}}},
      {"the whole swallows all", {{1, 1, 2, 2}, {6, 6, 1, 1}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    DamageList d;
    for (const Rect& r : c.added) d.Add(r);
    ASSERT_EQ(d.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(d[i], c.want[i]) << c.what;
  }
  // Far more than fit: every pixel added is still in the list.
  kel::Random rng(11);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng.Next() * (hi - lo + 1)); };
  for (int round = 0; round < 50; ++round) {
    DamageList d;
    Surface added(64, 64, 0);
    for (int k = pick(1, 60); k > 0; --k) {
      const Rect r{pick(0, 63), pick(0, 63), pick(0, 9), pick(0, 9)};
      d.Add(r);
      added.FillRect(r.x, r.y, r.w, r.h, 1);
    }
    EXPECT_LE(d.size(), DamageList::kMax);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        if (!added.At(x, y)) continue;
        bool in = false;
        for (const Rect& r : d) in = in || r.Contains(x, y);
        ASSERT_TRUE(in) << "round " << round << ": (" << x << ", " << y << ") lost";
      }
  }
}

// Reading a version changes nothing: the same writes with versions read
// between them or not leave the same record.
TEST(Surface, ReadingAVersionChangesNothing) {
  kel::Random rng(5);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng.Next() * (hi - lo + 1)); };
  for (int round = 0; round < 100; ++round) {
    Surface quiet(40, 40, 0), read(40, 40, 0);
    const auto q0 = quiet.Version(), r0 = read.Version();
    std::vector<std::pair<uint64_t, uint64_t>> qs;
    for (int w = pick(1, 80); w > 0; --w) {
      const int x = pick(-5, 40), y = pick(-5, 40), ww = pick(1, 12), hh = pick(1, 12);
      const Color ink = static_cast<Color>(w);
      quiet.FillRect(x, y, ww, hh, ink);
      read.FillRect(x, y, ww, hh, ink);
      qs.push_back(quiet.Version());
      for (int k = pick(0, 2); k > 0; --k) (void)read.Version();
    }
    auto same = [&](std::pair<uint64_t, uint64_t> q, std::pair<uint64_t, uint64_t> r) {
      DamageList a, b;
      ASSERT_EQ(quiet.ChangedSince(q, a), read.ChangedSince(r, b));
      ASSERT_EQ(a.size(), b.size()) << "round " << round;
      for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "round " << round;
    };
    same(q0, r0);
    for (size_t i = 0; i < qs.size(); ++i) same(qs[i], {r0.first, qs[i].second});
  }
}
