// The window's whole-multiple sizes: which fit, where the steps stop, where
// the window goes when it grows, and the enlarged picture itself.
#include "platform/host/window_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/enlarge.h"

namespace kel::platform {
namespace {

TEST(WindowScale, TheLargestThatFitsTheUsableArea) {
  struct Case {
    int w, h, want;
  };
  const Case cases[] = {
      {1280, 1024, 2},  // 1140 x 1170 is too tall
      {1140, 1170, 3},  // exactly
      {1139, 1170, 2}, {1140, 1169, 2},        {1920, 1080, 2}, {3840, 2160, 5}, {760, 780, 2},
      {759, 780, 1},   {380, 390, 1},          {200, 100, 1},  // not even one to one: still one
      {0, 0, 1},                                               // unknown
      {-5, 1024, 1},   {1 << 30, 1 << 30, 64},                 // nonsense stays in range
  };
  for (const Case& c : cases)
    EXPECT_EQ(LargestScale(c.w, c.h, kWindowWidth, kWindowHeight), c.want) << c.w << " x " << c.h;
}

TEST(WindowScale, AChoiceIsShownAsFarAsTheScreenAllows) {
  const ScaleRange dense{2, 3, {0, 0, 1280, 1200}};
  const ScaleRange ordinary{1, 2, {0, 0, 1280, 1024}};
  const ScaleRange page{};  // the browser's: not ours to choose
  struct Case {
    int chosen;
    ScaleRange range;
    int want;
  };
  const Case cases[] = {
      {0, dense, 2},    {0, ordinary, 1},  {1, dense, 1}, {3, dense, 3},
      {3, ordinary, 2},  // chosen on a larger screen: kept, shown as large as fits
      {16, dense, 3},   {-4, ordinary, 1}, {0, page, 1},  {2, page, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShownScale(c.chosen, c.range), c.want) << c.chosen << " of " << c.range.largest;
}

TEST(WindowScale, TheStepsStopAtOneAndAtTheLargest) {
  const ScaleRange r{1, 2, {0, 0, 1280, 1024}};
  const ScaleRange dense{2, 3, {0, 0, 1280, 1200}};
  struct Case {
    int shown, step;
    ScaleRange range;
    int want;
  };
  const Case cases[] = {
      {1, +1, r, 2},
      {2, +1, r, 2},  // 3 does not fit 1280 x 1024
      {2, -1, r, 1},
      {1, -1, r, 1},
      {2, 0, r, 1},
      {1, 0, dense, 2},
      {3, 0, dense, 2},
      {3, +1, dense, 3},
      // The screen became smaller than the window: larger does nothing,
      // smaller goes to what fits now.
      {4, +1, r, 4},
      {4, -1, r, 2},
      {2, +1, ScaleRange{}, 2},  // the page's own fit
      {2, 0, ScaleRange{}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SteppedScale(c.shown, c.step, c.range), c.want)
        << c.shown << " by " << c.step << " up to " << c.range.largest;
}

TEST(WindowScale, AWindowGrowsAroundItsMiddleAndStaysOnTheScreen) {
  const Rect screen{0, 0, 1280, 1200};
  struct Case {
    const char* what;
    double left, top;
    int from, to;
    Rect usable;
    double wantLeft, wantTop;  // in game pixels of `to`
  };
  const Case cases[] = {
      // Centred on 1280 x 1200 at 1: (450, 405); its middle (640, 600).
      {"centred stays centred", 450, 405, 1, 2, screen, 260.0 / 2, 210.0 / 2},
      {"and back", 130, 105, 2, 1, screen, 450, 405},
      {"to three", 450, 405, 1, 3, screen, 70.0 / 3, 15.0 / 3},
      // Near the top-left corner the grown window is pushed back inside.
      {"corner", 10, 10, 1, 3, screen, 0, 0},
      {"off the bottom right", 1000, 900, 1, 2, screen, (1280 - 760) / 2.0, (1200 - 780) / 2.0},
      {"a panel at the top", 450, 0, 1, 2, Rect{0, 40, 1280, 1160}, 260.0 / 2, 40.0 / 2},
      // A second monitor to the left: negative places are fine.
      {"left monitor", -900, 200, 1, 2, Rect{-1280, 0, 1280, 1024}, -1090.0 / 2, 5.0 / 2},
      {"unknown area: only the middle kept", 10, 10, 1, 2, Rect{}, -180.0 / 2, -185.0 / 2},
      // Half a game pixel of a doubled window is a whole screen pixel.
      {"fraction kept", 100.5, 50.5, 2, 1, screen, 391, 296},
  };
  for (const Case& c : cases) {
    const WindowPlace p = RescaledPlace(c.left, c.top, c.from, c.to, kWindowWidth, kWindowHeight, c.usable);
    EXPECT_DOUBLE_EQ(p.left, c.wantLeft) << c.what;
    EXPECT_DOUBLE_EQ(p.top, c.wantTop) << c.what;
  }
}

TEST(WindowScale, ScaleNearestMakesBlocks) {
  // 3 x 2 source inside a 4-pixel pitch; the spare column must not leak.
  const std::vector<uint32_t> src = {1, 2, 3, 99, 4, 5, 6, 99};
  for (int n : {1, 2, 3}) {
    const int pitch = 3 * n + 1;  // a spare column on the right, left alone
    std::vector<uint32_t> dst(static_cast<size_t>(pitch) * 2 * n, 0);
    ScaleNearest(src.data(), 3, 2, 4, n, dst.data(), pitch);
    for (int y = 0; y < 2 * n; ++y)
      for (int x = 0; x < pitch; ++x) {
        uint32_t want = x < 3 * n ? src[(y / n) * 4 + x / n] : 0;
        EXPECT_EQ(dst[y * pitch + x], want) << "n " << n << " at " << x << "," << y;
      }
  }
}

TEST(WindowScale, AnEnlargedSurfaceIsBlocksOfTheSame) {
  Surface s(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) s.Set(x, y, static_cast<Color>(0x10 * y + x + 1));
  for (int n : {1, 3}) {
    const Surface big = Enlarged(s, n);
    ASSERT_EQ(big.Width(), 3 * n);
    ASSERT_EQ(big.Height(), 2 * n);
    for (int y = 0; y < big.Height(); ++y)
      for (int x = 0; x < big.Width(); ++x) EXPECT_EQ(big.At(x, y), s.At(x / n, y / n)) << n;
  }
  EXPECT_TRUE(Enlarged(Surface(), 2).Empty());
}

}  // namespace
}  // namespace kel::platform
