/*
 * Checks the closing animation in two layers: first the rectangles that FoldStrip and UnfoldStrip
 * compute for the eight vertical strips of the turning picture, then the 64 frames of
 * PlayClosingFrames. Closing fills both source pictures with pixels that encode their own position
 * and keeps a copy of the board at each frame callback, so a test can trace a stored pixel back to
 * its source. Frames 0 to 15 shrink the board, 16 to 62 turn it for a = 33 to 79, and 63 is the
 * clear screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/surface.h"
#include "render/closing.h"

using namespace kel;
using namespace kel::platform;
using render::StripRect;

TEST(ClosingStrips, FoldAtTheFirstFrame) {
  // At a = 33 the eight strips of 23 columns cover x = 36 to 219. Top and height step separately:
  // strip 2 still starts at 32 but is 191 high, so it ends one row sooner than strip 1.
  const int tops[] = {32, 32, 32, 33, 33, 33, 34, 34};
  const int heights[] = {192, 192, 191, 190, 190, 190, 189, 188};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(render::FoldStrip(33, i), (StripRect{36 + 23 * i, tops[i], 23, heights[i]})) << i;
}

TEST(ClosingStrips, EdgesOfTheTurn) {
  struct Case {
    bool fold;
    int a, i;
    StripRect want;
  };
  const Case cases[] = {
      {true, 55, 7, {131, 72, 1, 112}},  // 111.5 to the even 112
      {true, 55, 0, {124, 32, 1, 192}},           {true, 44, 7, {164, 53, 12, 150}},
      {false, 79, 0, {36, 34, 23, 188}},  // b = 7
      {false, 79, 7, {36 + 23 * 7, 32, 23, 192}}, {false, 57, 0, {124, 72, 1, 112}},
      {false, 57, 7, {131, 32, 1, 192}},
  };
  for (const Case& c : cases) {
    const StripRect got = c.fold ? render::FoldStrip(c.a, c.i) : render::UnfoldStrip(c.a, c.i);
    EXPECT_EQ(got, c.want) << (c.fold ? "fold " : "unfold ") << c.a << " strip " << c.i;
  }
}

TEST(ClosingStrips, StaySideBySideAroundTheCentre) {
  for (int a = 33; a <= 55; ++a) {
    // The outer edges mirror each other about x = 128: a = 33 gives 36 and 220, a = 55 gives 124
    // and 132, where each strip is one column wide.
    EXPECT_EQ(render::FoldStrip(a, 0).x, 4 * a - 96) << a;
    const StripRect last = render::FoldStrip(a, 7);
    EXPECT_EQ(last.x + last.w, 352 - 4 * a) << a;
    for (int i = 1; i < 8; ++i) {
      const StripRect l = render::FoldStrip(a, i - 1), r = render::FoldStrip(a, i);
      EXPECT_EQ(l.x + l.w, r.x);
      // Equal rows are allowed, since whole pixels put neighbours level: at a = 33 strips 0 to 2
      // all start at 32.
      EXPECT_GE(r.y, l.y) << "each next strip starts lower";
      EXPECT_LE(r.y + r.h, l.y + l.h) << "and ends higher";
    }
  }
  for (int a = 57; a <= 79; ++a) {
    EXPECT_EQ(render::UnfoldStrip(a, 0).x, 352 - 4 * a) << a;
    const StripRect last = render::UnfoldStrip(a, 7);
    EXPECT_EQ(last.x + last.w, 4 * a - 96) << a;
    EXPECT_EQ(last.h, 192);
  }
}

namespace {

// The completed board and the clear screen, each pixel telling its origin.
struct Closing {
  Surface board{256, 256, 0x101010}, work0{256, 256}, work3{256, 256};
  std::vector<Surface> frames;

  Closing() {
    board.BackColor = kWindowColor;
    board.DrawWidth = 5;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // Both coordinates stay below 256, so each fits its own byte and the top byte is left to
        // name the picture: (3, 5) in work0 is 0x010305.
        work0.Set(x, y, 0x010000 | (x << 8) | y);
        work3.Set(x, y, 0x020000 | (x << 8) | y);
      }
  }
  void Play() {
    // Each callback stores a full copy, because the same board is drawn over for the next frame.
    render::PlayClosingFrames(board, work0, work3, [this] { frames.push_back(board); });
  }
};

bool IsClearScreen(Color c) { return (c >> 16) == 0x02; }
bool IsBoard(Color c) { return (c >> 16) == 0x01; }

}  // namespace

TEST(PlayClosingFrames, SixtyFourFramesEndingOnTheClearScreen) {
  Closing c;
  // Copied before the play, so that a write to c.work3 would show in the last check.
  const Surface work3 = c.work3;
  c.Play();
  ASSERT_EQ(c.frames.size(), 64u);
  EXPECT_EQ(c.frames.back().Pixels(), c.board.Pixels());
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= 32 && x < 224 && y >= 32 && y < 224;
      ASSERT_EQ(c.board.At(x, y), inside ? work3.At(x - 32, y - 32) : kLightYellow) << x << "," << y;
    }
  EXPECT_EQ(c.work3.Pixels(), work3.Pixels()) << "the clear screen is only read";
}

TEST(PlayClosingFrames, ShrinkFramesShowTheBoardOnTheWindowColour) {
  Closing c;
  const Surface work0 = c.work0;
  c.Play();
  EXPECT_EQ(c.frames[0].Pixels(), work0.Pixels());
  const Surface& last = c.frames[15];  // s = 30: at (30, 30), 196 x 196
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= 30 && x < 226 && y >= 30 && y < 226;
      ASSERT_EQ(IsBoard(last.At(x, y)), inside) << x << "," << y;
      if (!inside) {
        ASSERT_EQ(last.At(x, y), kWindowColor);
      }
    }
  // The source corners reach the picture's corners.
  EXPECT_EQ(last.At(30, 30), work0.At(0, 0));
  // Only the origin is checked here: shrinking 256 columns to 196 drops some, and the test does
  // not fix which.
  EXPECT_EQ(last.At(225, 225) >> 16, 0x01u);
}

TEST(PlayClosingFrames, FirstTurningFrameIsTheFoldAtThirtyThree) {
  // No frame 31: frame 17 already folds the capture of frame 16's centre.
  Closing c;
  c.Play();
  const Surface& shrunk = c.frames[15];
  const Surface& fold = c.frames[16];
  for (int i = 0; i < 8; ++i) {
    const StripRect r = render::FoldStrip(33, i);
    EXPECT_TRUE(IsBoard(fold.At(r.x, r.y))) << i;
    EXPECT_TRUE(IsBoard(fold.At(r.x + r.w - 1, r.y + r.h - 1))) << i;
    EXPECT_EQ(fold.At(r.x, r.y - 1), kLightYellow) << i;
    EXPECT_EQ(fold.At(r.x, r.y + r.h), kLightYellow) << i;
  }
  // Strip 0 at full height is the capture's first column, row for row.
  for (int y = 0; y < 192; ++y) ASSERT_EQ(fold.At(36, 32 + y), shrunk.At(32, 32 + y)) << y;
  EXPECT_EQ(fold.At(35, 100), kLightYellow);
  EXPECT_EQ(fold.At(220, 100), kLightYellow);
}

TEST(PlayClosingFrames, EdgeOnFrameIsTwoColumns) {
  Closing c;
  c.Play();
  const Surface& shrunk = c.frames[15];
  const Surface& edge = c.frames[16 + 23];  // a = 56
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool column = (x == 127 || x == 128) && y >= 32 && y < 224;
      if (!column) {
        ASSERT_EQ(edge.At(x, y), kLightYellow) << x << "," << y;
      }
    }
  for (int y = 0; y < 192; ++y) {
    EXPECT_EQ(edge.At(127, 32 + y), c.work3.At(0, y)) << y;
    EXPECT_EQ(edge.At(128, 32 + y), shrunk.At(32, 32 + y)) << y;
  }
}

TEST(PlayClosingFrames, TurningFramesShowOnlyTheirOwnStrips) {
  Closing c;
  c.Play();
  for (int a = 33; a <= 79; ++a) {
    // By the edge formulas below a = 56 gives 128 twice, an empty span, yet that frame shows two
    // columns; it has its own test.
    if (a == 56) continue;
    const Surface& f = c.frames[16 + (a - 33)];
    int x0 = a < 56 ? 4 * a - 96 : 352 - 4 * a, x1 = a < 56 ? 352 - 4 * a : 4 * a - 96;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const Color px = f.At(x, y);
        if (x < x0 || x >= x1 || y < 32 || y >= 224) {
          ASSERT_EQ(px, kLightYellow) << a;
        } else if (px != kLightYellow) {
          // Light yellow is accepted between the edges too, as the shorter strips leave it above
          // and below them.
          ASSERT_TRUE(a < 56 ? IsBoard(px) : IsClearScreen(px)) << a;
        }
      }
    }
  }
}
