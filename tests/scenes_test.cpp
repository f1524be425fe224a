/*
 * Ticks the three animated scenes through render::SceneStep and checks what was drawn and how the
 * state moved on; further tests cover render::SetupScene, which prepares a scene. A test fills a
 * State and flat-coloured work surfaces by hand, queues the random draws it expects, ticks, then
 * reads back pixels, counters, positions and headings. Flat colours let single pixels tell which
 * sprite was drawn and where it was cut. The pictures share State fields with different meanings:
 * SceneCount[0] paces the pass in pictures 1 and 2, but times a caught runner's absence in picture
 * 3. Pictures 1 and 2 draw before they move, so positions read after a tick belong to the next
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "core/state.h"
#include "platform/forms/controls.h"
#include "core/random.h"
#include "platform/host/resources.h"
#include "platform/gfx/surface.h"
#include "render/scenes.h"

using namespace kel;
using namespace kel::platform;

namespace {

constexpr Color kTitle = 0x203040;  // whatever the frame held before
constexpr double kFullTurn = 6.28318530717958;

// A sprite of one colour: the image in the upper half, an all-black
// (opaque) mask in the lower.
Surface Sprite(int w, int h, Color c) {
  // The sheet is twice the image's height, with the mask row for image row y at h + y. A black
  // mask is zero, so image ^ (mask & ~background) leaves the plain image colour, whatever lies
  // behind.
  Surface s(w, 2 * h, kBlack);
  s.FillRect(0, 0, w, h, c);
  return s;
}

// Uniform draws handed out in order; running out is a failure.
struct Draws {
  // taken also counts a draw made on an empty queue, and the 0 returned then lets the test go on
  // to its other checks. Values left over raise no failure by themselves, which is why tests
  // compare taken as well.
  std::deque<double> values;
  int taken = 0;
  double operator()() {
    ++taken;
    if (values.empty()) {
      ADD_FAILURE() << "more draws than expected";
      return 0;
    }
    double v = values.front();
    values.pop_front();
    return v;
  }
};

// The draw that makes floor(U * n) come out as v.
double DrawFor(int v, int n) { return (v + 0.5) / n; }

// The frame starts as kTitle and a drawing step clears it to black first. Black in the frame
// therefore means that a step has drawn, and an untouched kTitle that it has not.
struct Scene {
  Surface frame{256, 256, kTitle};
  Surface work3, work4, work5;
  State s;
  Draws draws;

  // std::function copies what it is given. Without std::ref the step would consume a copy, and
  // draws.values and draws.taken would stay as they were.
  void Tick() { render::SceneStep(s, frame, work3, work4, work5, std::function<double()>(std::ref(draws))); }
  int CountInRow(int y, Color c) const {
    int n = 0;
    for (int x = 0; x < 256; ++x) n += frame.At(x, y) == c;
    return n;
  }
  bool Shows(Color c) const {
    for (Color px : frame.Pixels())
      if (px == c) return true;
    return false;
  }
};

// Picture 1 with sprites wider than the real frames, so that the drawn
// width shows which frame was meant.
constexpr Color kMoon = 0xE0D040, kSleighA = 0x00A0FF, kSleighB = 0x00FF40;
Scene MoonScene() {
  Scene sc;
  sc.s.SaveRec.Picture = 1;
  sc.work3 = Surface(256, 256, kMoon);
  sc.work4 = Sprite(150, 41, kSleighA);
  sc.work5 = Sprite(150, 41, kSleighB);
  return sc;
}

constexpr Color kSanta1 = 0xC00000, kSanta2 = 0x00C000, kSanta3 = 0x0000C0;
// These sheets carry no mask and are larger than the largest frame, 133 x 166, so a black pixel
// just past the expected edge proves that the step cut the frame to its own size.
Scene SantaScene() {
  Scene sc;
  sc.s.SaveRec.Picture = 2;
  sc.work3 = Surface(140, 170, kSanta1);
  sc.work4 = Surface(140, 170, kSanta2);
  sc.work5 = Surface(140, 170, kSanta3);
  return sc;
}

constexpr Color kRed = 0xFF2020, kBlue = 0x2020FF;
constexpr int16_t kAwayLong = -1000;  // a runner that stays away for the whole test
// Entries 0 to 2 of SpritePos are the blue runners and 3 to 5 the red chasers, each chaser paired
// with the runner three below it. A SceneCount of 20 means present, so just runner 0 takes part;
// chasers 4 and 5 have no one to hunt and stand in far corners. Tests that care place chaser 3
// themselves.
Scene BallScene() {
  Scene sc;
  sc.s.SaveRec.Picture = 3;
  sc.work4 = Sprite(16, 16, kRed);
  sc.work5 = Sprite(8, 8, kBlue);
  // Seven degrees in radians, about 0.122, rounded to single precision because the heading tests
  // compare for exact equality.
  sc.s.TurnRate = static_cast<float>(7 * 3.14159265358979 / 180);
  sc.s.ChaseStep = 5;
  sc.s.FullTurn = kFullTurn;
  sc.s.SceneCount = {20, kAwayLong, kAwayLong};
  sc.s.SpritePos[4] = {200, 10};
  sc.s.SpritePos[5] = {10, 200};
  return sc;
}

// Runner 0 standing still at (x, y) without picking: steps 0, target elsewhere.
void ParkRunner(State& s, int16_t x, int16_t y) {
  s.SpritePos[0] = {x, y};
  // A runner whose position equals its target on both axes draws a new one. One pixel of
  // difference in x prevents that, so a parked runner takes nothing from the queue.
  s.TargetX[0] = static_cast<int16_t>(x + 1);
  s.TargetY[0] = y;
  s.StepX[0] = s.StepY[0] = 0;
}

}  // namespace

TEST(MoonAndSleigh, SleighFrameFollowsTheCounter) {
  struct Case {
    int16_t count;
    Color colour;
    int width;
  };
  // Odd counts show work5 cut to 143 columns, even counts work4 cut to 145. A pass steps from 1 by
  // threes and meets 448 but not 449 or 450; those two rows show that drawing goes on for counts
  // right up to 451.
  const Case cases[] = {{1, kSleighB, 143},   {4, kSleighA, 145},   {7, kSleighB, 143},
                        {448, kSleighA, 145}, {449, kSleighB, 143}, {450, kSleighA, 145}};
  for (const Case& c : cases) {
    Scene sc = MoonScene();
    sc.s.SceneCount[0] = c.count;
    // The moon is cut to 185 columns, so its last one falls at x = -1. The work surface is 256
    // wide and wholly kMoon, so drawing it uncut would leave columns 0 to 70 showing.
    sc.s.SpritePos[0] = {-185, 0};  // the moon just off the left edge
    sc.s.SpritePos[1] = {50, 60};
    sc.Tick();
    EXPECT_EQ(sc.CountInRow(60, c.colour), c.width) << c.count;
    EXPECT_EQ(sc.frame.At(50, 60), c.colour);
    EXPECT_EQ(sc.frame.At(50 + c.width - 1, 100), c.colour);
    EXPECT_EQ(sc.frame.At(50 + c.width, 60), kBlack);
    EXPECT_EQ(sc.frame.At(50, 101), kBlack);  // 41 rows
    EXPECT_FALSE(sc.Shows(kMoon));
    // The state moves on after drawing: the sleigh was drawn at x = 50 and now stands at 47.
    EXPECT_EQ(sc.s.SceneCount[0], c.count + 3);
    EXPECT_EQ(sc.s.SpritePos[0].X, -182);
    EXPECT_EQ(sc.s.SpritePos[1].X, 47);
    EXPECT_EQ(sc.draws.taken, 0);
  }
}

TEST(MoonAndSleigh, OnePassIs151TicksThenRestartsAtNewHeights) {
  Scene sc = MoonScene();
  // A restart takes two draws, the moon's height first, then the sleigh's. The expected heights
  // fit 10 + floor(20 * U) and 10 + floor(100 * U): 0.5 gives 20 and 0.25 gives 35, then 0.99999
  // gives 29 and 0 gives 10.
  sc.draws.values = {0.5, 0.25, 0.99999, 0.0};
  // Restart tick: new heights, nothing drawn.
  sc.Tick();
  EXPECT_EQ(sc.s.SpritePos[0].X, -185);
  EXPECT_EQ(sc.s.SpritePos[0].Y, 20);
  EXPECT_EQ(sc.s.SpritePos[1].X, 256);
  EXPECT_EQ(sc.s.SpritePos[1].Y, 35);
  EXPECT_EQ(sc.s.SceneCount[0], 1);
  EXPECT_FALSE(sc.Shows(kBlack)) << "the restart tick draws nothing";

  int drawn = 0;
  // The restart was tick 1 and left the counter at 1. Adding 3 per drawn frame reaches 451 after
  // 150 frames, since 1 + 3 * 150 = 451. The assertion inside ends the loop should the counter
  // ever step past that value.
  for (int tick = 2; sc.s.SceneCount[0] != 451; ++tick) {
    ASSERT_LE(tick, 151);
    EXPECT_EQ(sc.s.SpritePos[0].X, -185 + 3 * drawn);
    EXPECT_EQ(sc.s.SpritePos[1].X, 256 - 3 * drawn);
    sc.Tick();
    ++drawn;
  }
  EXPECT_EQ(drawn, 150);
  EXPECT_EQ(sc.s.SpritePos[0].X, 262 + 3);   // the last drawn at 262
  EXPECT_EQ(sc.s.SpritePos[1].X, -191 - 3);  // and at -191
  const Surface last = sc.frame;

  sc.Tick();  // tick 152: the next pass
  EXPECT_EQ(sc.s.SceneCount[0], 1);
  EXPECT_EQ(sc.s.SpritePos[0].Y, 29);
  EXPECT_EQ(sc.s.SpritePos[1].Y, 10);
  EXPECT_EQ(sc.frame.Pixels(), last.Pixels());
  EXPECT_EQ(sc.draws.taken, 4);
}

TEST(MoonAndSleigh, FrameAfterTicksMatchesAnIndependentDrawing) {
  // With the real art when it is there, otherwise with sprites whose masks
  // let the background through in places.
  PictureBox work3("PicWork(3)", kBlack), work4("PicWork(4)", kBlack), work5("PicWork(5)", kBlack);
  work3.Resize(256, 256);
  work4.AutoSize = work5.AutoSize = true;
  State s;
  s.SaveRec.Picture = 1;
  ASSERT_TRUE(render::SetupScene(s, work3, work4, work5));
  if (work4.Image.Empty() || work5.Image.Empty() || LoadBitmapResource(18).Empty()) {
    // The colour holds x in its green byte and y in its blue one, so a moon drawn one pixel off
    // differs from the expected picture.
    for (int y = 0; y < 189; ++y)
      for (int x = 0; x < 185; ++x) work3.Image.Set(x, y, 0x400000 | (x << 8) | y);
    work4.Image = Sprite(145, 41, kSleighA);
    work5.Image = Sprite(143, 41, kSleighB);
    // Every third pixel, shifted from row to row, becomes a hole. With white in both halves the
    // blend gives back the background: for 0x123456 the masked inverse is 0xEDCBA9, and 0xFFFFFF ^
    // 0xEDCBA9 is 0x123456 again.
    for (Surface* sl : {&work4.Image, &work5.Image})
      for (int y = 0; y < 41; ++y)
        for (int x = (y % 3); x < sl->Width(); x += 3) {
          sl->Set(x, y, kWhite);       // transparent in the image
          sl->Set(x, 41 + y, kWhite);  // and in the mask
        }
  }
  Surface frame(256, 256, kTitle);
  Random rng(2024);
  // The first tick restarts the pass and the other 60 draw. That leaves the counter at 1 + 3 * 60
  // = 181, so the last frame was drawn at 178, with the moon at x = -8 and the sleigh at 79. The
  // two overlap there, which puts the moon behind the sleigh's transparent pixels.
  for (int tick = 0; tick < 61; ++tick)
    render::SceneStep(s, frame, work3.Image, work4.Image, work5.Image, rng);

  // The last drawn frame came from the state one step back.
  const int c = s.SceneCount[0] - 3;
  const int mx = s.SpritePos[0].X - 3, my = s.SpritePos[0].Y;
  const int sx = s.SpritePos[1].X + 3, sy = s.SpritePos[1].Y;
  ASSERT_EQ(c, 178);
  const Surface& sleigh = c % 2 == 0 ? work4.Image : work5.Image;
  const int w = c % 2 == 0 ? 145 : 143;
  // The moon has to go in before the sleigh, because the sleigh's blend reads the background it
  // lands on.
  Surface want(256, 256, kBlack);
  for (int y = 0; y < 189; ++y)
    for (int x = 0; x < 185; ++x)
      if (want.Contains(mx + x, my + y)) want.Set(mx + x, my + y, work3.Image.At(x, y));
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < w; ++x) {
      if (!want.Contains(sx + x, sy + y)) continue;
      const Color bg = want.At(sx + x, sy + y);
      const Color mask = sleigh.At(x, 41 + y), img = sleigh.At(x, y);
      want.Set(sx + x, sy + y, (img ^ (mask & ~bg)) & 0xFFFFFF);
    }
  EXPECT_EQ(frame.Pixels(), want.Pixels());
}

// The counter modulo 4 selects the frame: 1 takes work4, 3 takes work3, and both 2 and 0 take
// work5. Each has its own size, so the far corner and the first pixels beyond it are checked too.
// For example 79 leaves 3, which is work3 at 129 x 161.
TEST(WalkingSanta, FrameByCounterModFour) {
  struct Case {
    int16_t count;
    Color colour;
    int w, h;
  };
  const Case cases[] = {
      {1, kSanta2, 129, 166},  {2, kSanta3, 133, 164},  {3, kSanta1, 129, 161}, {4, kSanta3, 133, 164},
      {5, kSanta2, 129, 166},  {6, kSanta3, 133, 164},  {8, kSanta3, 133, 164}, {12, kSanta3, 133, 164},
      {79, kSanta1, 129, 161}, {80, kSanta3, 133, 164},
  };
  for (const Case& c : cases) {
    Scene sc = SantaScene();
    // The second counter at 6 makes this tick a drawing one; afterwards it restarts at 1.
    sc.s.SceneCount = {c.count, 6, 0};
    sc.s.SpritePos[0] = {10, 20};
    sc.Tick();
    EXPECT_EQ(sc.frame.At(10, 20), c.colour) << c.count;
    EXPECT_EQ(sc.frame.At(10 + c.w - 1, 20 + c.h - 1), c.colour) << c.count;
    EXPECT_EQ(sc.frame.At(10 + c.w, 20), kBlack) << c.count;
    EXPECT_EQ(sc.frame.At(10, 20 + c.h), kBlack) << c.count;
    EXPECT_EQ(sc.s.SceneCount[0], c.count + 1);
    EXPECT_EQ(sc.s.SceneCount[1], 1);
    EXPECT_EQ(sc.s.SpritePos[0].X, 5);
  }
}

TEST(WalkingSanta, FirstFrameOnTheEighthTickThenEverySixth) {
  Scene sc = SantaScene();
  // DrawFor(7, 20) is 0.375, and 20 times that is 7.5, in the middle of the step for 7 and clear
  // of rounding at its edges. The height checked below is 47, that is 40 + 7.
  sc.draws.values = {DrawFor(7, 20)};
  for (int tick = 1; tick <= 7; ++tick) {
    sc.Tick();
    EXPECT_FALSE(sc.Shows(kBlack)) << "tick " << tick << " keeps the title";
  }
  EXPECT_EQ(sc.s.SpritePos[0].Y, 47);
  EXPECT_EQ(sc.s.SceneCount[1], 6);
  sc.Tick();  // 8: the first frame, just off the right edge
  for (Color px : sc.frame.Pixels()) ASSERT_EQ(px, kBlack);
  EXPECT_EQ(sc.s.SpritePos[0].X, 251);
  // Drawing left the second counter at 1, and these five ticks bring it back to 6 without a new
  // frame. Tick 14 then draws at x = 251, where tick 8 had moved the figure.
  for (int tick = 9; tick <= 13; ++tick) {
    sc.Tick();
    EXPECT_FALSE(sc.Shows(kSanta3)) << tick;
  }
  sc.Tick();  // 14: the second frame, 5 pixels in
  EXPECT_EQ(sc.frame.At(251, 47), kSanta3);
  EXPECT_EQ(sc.frame.At(250, 47), kBlack);
  EXPECT_EQ(sc.draws.taken, 1);
}

// The step is the distance divided by 30, cut towards zero, and the target is moved to where 30
// such steps end. From 100, a draw of 9 gives -91 / 30 = -3 and the target 10 rather than 9. The
// runner can then land on its target exactly, which is what makes it pick again.
TEST(BallChase, RunnerStepsAreTruncatedToThirtyEqualSteps) {
  struct Case {
    int targetX;  // floor(U * 255) drawn for x
    int stepX, reachedX;
  };
  const Case cases[] = {{40, -2, 40},  {71, 0, 100},  {10, -3, 10}, {9, -3, 10},
                        {100, 0, 100}, {254, 5, 250}, {0, -3, 10},  {130, 1, 130}};
  for (const Case& c : cases) {
    Scene sc = BallScene();
    sc.s.SpritePos[0] = {100, 100};
    sc.s.TargetX[0] = 100;
    sc.s.TargetY[0] = 100;
    // The chaser is kept far off, as a catch would take two more draws and move the runner.
    sc.s.SpritePos[3] = {250, 250};
    sc.draws.values = {DrawFor(c.targetX, 255), DrawFor(160, 255)};
    sc.Tick();
    EXPECT_EQ(sc.s.StepX[0], c.stepX) << c.targetX;
    EXPECT_EQ(sc.s.TargetX[0], c.reachedX) << c.targetX;
    EXPECT_EQ(sc.s.SpritePos[0].X, 100 + c.stepX) << c.targetX;
    EXPECT_EQ(sc.s.StepY[0], 2);
    EXPECT_EQ(sc.s.TargetY[0], 160);
    EXPECT_EQ(sc.draws.taken, 2);
  }
}

// The draws 120 and 80 are each 20 pixels from 100, and 20 / 30 cuts to 0. The target then falls
// back to the runner's own place, so the next tick picks again: 40 gives a step of -2.
TEST(BallChase, RunnerWithNoStepsStandsOneTickAndPicksAgain) {
  Scene sc = BallScene();
  sc.s.SpritePos[0] = {100, 100};
  sc.s.TargetX[0] = 100;
  sc.s.TargetY[0] = 100;
  sc.s.SpritePos[3] = {250, 250};
  sc.draws.values = {DrawFor(120, 255), DrawFor(80, 255), DrawFor(40, 255), DrawFor(100, 255)};
  sc.Tick();
  EXPECT_EQ(sc.s.SpritePos[0].X, 100);
  EXPECT_EQ(sc.s.SpritePos[0].Y, 100);
  EXPECT_EQ(sc.draws.taken, 2);
  sc.Tick();
  EXPECT_EQ(sc.draws.taken, 4);
  EXPECT_EQ(sc.s.StepX[0], -2);
  EXPECT_EQ(sc.s.SpritePos[0].X, 98);
}

TEST(BallChase, ChaserTurnsByTheWantedDirection) {
  const float rate = static_cast<float>(7 * 3.14159265358979 / 180);
  // Single-precision headings after one turn, written out step by step.
  const float plus = [&] {
    float h = 4.0f;
    return h + rate;
  }();
  // Turning back adds FullTurn - rate and takes FullTurn off again if the sum exceeds it. The sum
  // is formed in double and stored as a float at each stage; computing 4.0f - rate directly could
  // differ in the last bit and fail the exact comparison.
  const float minus = [&] {
    float h = static_cast<float>(4.0f + (kFullTurn - rate));
    return static_cast<float>(h - kFullTurn);
  }();
  const float zeroPlus = 0.0f + rate;
  const float zeroMinus = static_cast<float>(0.0f + (kFullTurn - rate));
  struct Case {
    int dx, dy;
    float heading, want;
    const char* why;
  };
  // dx and dy lead from the chaser to its runner, with y growing downwards. With d as wanted minus
  // heading, these rows turn back when d is above pi and forward otherwise. Below from 4.0, d is
  // 6.28 - 4 = 2.28 and the heading grows; from 1.0 it is 5.28 and the heading shrinks. Right and
  // above is wanted at about 5.50, so from 0 it also turns back.
  const Case cases[] = {
      // Straight below: wanted FullTurn, so from 4.0 the short way is up.
      {0, 30, 4.0f, plus, "below, wanted FullTurn"},
      // Straight above or on it: wanted FullTurn + pi, always turned back.
      {0, -30, 4.0f, minus, "above, wanted FullTurn + pi"},
      {0, 0, 4.0f, minus, "on it, wanted FullTurn + pi"},
      {0, 30, 1.0f, static_cast<float>(static_cast<float>(1.0f + (kFullTurn - rate)) - kFullTurn),
       "below from 1.0"},
      // Straight left: pi in single precision is not above single pi.
      {-40, 0, 0.0f, zeroPlus, "left, d equals single pi"},
      {40, 40, 0.0f, zeroPlus, "right and below"},
      {40, -40, 0.0f, zeroMinus, "right and above"},
  };
  for (const Case& c : cases) {
    Scene sc = BallScene();
    ParkRunner(sc.s, 100, 100);
    sc.s.SpritePos[3] = {static_cast<int16_t>(100 - c.dx), static_cast<int16_t>(100 - c.dy)};
    sc.s.Heading[3] = c.heading;
    sc.Tick();
    EXPECT_EQ(sc.s.Heading[3], c.want) << c.why;
    const double h = sc.s.Heading[3];
    // The move uses the heading after the turn, rounds first and doubles afterwards, so it is even
    // on both axes. In the row that starts on the runner this carries the chaser 8 pixels left,
    // out of catching range, and no draws are needed.
    EXPECT_EQ(sc.s.SpritePos[3].X, 100 - c.dx + 2 * static_cast<int>(std::nearbyint(5 * std::cos(h))))
        << c.why;
    EXPECT_EQ(sc.s.SpritePos[3].Y, 100 - c.dy + 2 * static_cast<int>(std::nearbyint(5 * std::sin(h))))
        << c.why;
  }
}

TEST(BallChase, OnCourseChaserDoesNotTurnAndMovesByNearestHalfToEven) {
  // ChaseStep 4.5 straight right: 4.5 rounds to 4, the move is 8.
  Scene sc = BallScene();
  // Doubling before rounding would give 9 and rounding the half up would give 10, so 8 settles
  // both the order and the rounding mode.
  sc.s.ChaseStep = 4.5f;
  ParkRunner(sc.s, 200, 100);
  sc.s.SpritePos[3] = {100, 100};
  sc.Tick();
  EXPECT_EQ(sc.s.Heading[3], 0.0f);
  EXPECT_EQ(sc.s.SpritePos[3].X, 108);
  EXPECT_EQ(sc.s.SpritePos[3].Y, 100);
}

TEST(BallChase, CaughtRunnerIsAwayForTwentyTicks) {
  Scene sc = BallScene();
  sc.s.ChaseStep = 4;
  ParkRunner(sc.s, 100, 100);
  // The chaser moves 2 * 4 = 8 pixels and lands exactly on the runner at 100.
  sc.s.SpritePos[3] = {92, 100};  // one step short, heading right at it
  sc.draws.values = {DrawFor(127, 255), DrawFor(63, 255)};
  sc.Tick();  // tick T: caught
  EXPECT_EQ(sc.s.SpritePos[0].X, 127);
  EXPECT_EQ(sc.s.SpritePos[0].Y, 63);
  EXPECT_EQ(sc.s.SceneCount[0], 0);
  EXPECT_FALSE(sc.Shows(kBlue)) << "tick T";
  EXPECT_EQ(sc.frame.At(100, 100), kRed);
  const Point16 chaser = sc.s.SpritePos[3];
  const float heading = sc.s.Heading[3];
  // The absence counter climbs from 0 to 19 here. Until it reaches 20 the runner is not drawn, and
  // its chaser neither moves nor turns.
  for (int k = 1; k <= 19; ++k) {
    sc.Tick();
    EXPECT_FALSE(sc.Shows(kBlue)) << "tick T+" << k;
    EXPECT_EQ(sc.frame.At(chaser.X, chaser.Y), kRed) << "tick T+" << k;
    EXPECT_EQ(sc.s.SpritePos[3].X, chaser.X) << "tick T+" << k;
    EXPECT_EQ(sc.s.SpritePos[3].Y, chaser.Y) << "tick T+" << k;
    EXPECT_EQ(sc.s.Heading[3], heading);
  }
  sc.Tick();  // T+20: back, standing where it was put, hunted again
  EXPECT_EQ(sc.s.SceneCount[0], 20);
  EXPECT_EQ(sc.frame.At(127, 63), kBlue);
  EXPECT_EQ(sc.s.SpritePos[0].X, 127);
  EXPECT_NE(sc.s.SpritePos[3].X, chaser.X);
  EXPECT_EQ(sc.draws.taken, 2);
}

TEST(BallChase, CatchesWithinFourPixelsOnEachAxisAfterItsMove) {
  struct Case {
    int16_t fromX, fromY;  // the chaser's place before the tick, from its runner's
    float step;            // ChaseStep; 0 keeps the chaser where it stands
    float heading;         // on course, so a moving chaser goes straight
    int afterX;            // its x from the runner after the move
    bool caught;
  };
  const float left = static_cast<float>(0.0 + 3.14159265358979);  // as the wanted direction sums it
  // A catch needs both distances to be at most 4, a square with its edges and corners included. In
  // the moving rows -12 + 8 = -4 is a catch and -13 + 8 = -5 is not. The last row starts 3 pixels
  // away and still misses, because it ends 5 beyond.
  const Case cases[] = {
      // Standing: the edge on each side of each axis, and the corners.
      {4, 0, 0, 0, 4, true},
      {5, 0, 0, 0, 5, false},
      {-4, 0, 0, 0, -4, true},
      {-5, 0, 0, 0, -5, false},
      {0, 4, 0, 0, 0, true},
      {0, 5, 0, 0, 0, false},
      {0, -4, 0, 0, 0, true},
      {0, -5, 0, 0, 0, false},
      {0, 0, 0, 0, 0, true},
      {4, 4, 0, 0, 4, true},
      {-4, -4, 0, 0, -4, true},
      {4, -4, 0, 0, 4, true},
      {-4, 4, 0, 0, -4, true},
      {5, 4, 0, 0, 5, false},
      {4, 5, 0, 0, 4, false},
      {-5, -4, 0, 0, -5, false},
      {-4, -5, 0, 0, -4, false},
      {5, 5, 0, 0, 5, false},
      // Moving 8 pixels (ChaseStep 4): the distance that counts is the one after the move.
      {-12, 0, 4, 0, -4, true},
      {-13, 0, 4, 0, -5, false},
      {12, 0, 4, left, 4, true},
      {13, 0, 4, left, 5, false},
      {-4, 0, 4, 0, 4, true},   // passed over it, just
      {-3, 0, 4, 0, 5, false},  // passed over it, too far
  };
  for (const Case& c : cases) {
    Scene sc = BallScene();
    sc.s.ChaseStep = c.step;
    ParkRunner(sc.s, 100, 100);
    sc.s.SpritePos[3] = {static_cast<int16_t>(100 + c.fromX), static_cast<int16_t>(100 + c.fromY)};
    sc.s.Heading[3] = c.heading;
    // Queued for rows without a catch too; there the check on taken proves that the draws were
    // left alone.
    sc.draws.values = {DrawFor(127, 255), DrawFor(63, 255)};
    sc.Tick();
    const std::string row =
        std::to_string(c.fromX) + ", " + std::to_string(c.fromY) + " step " + std::to_string(c.step);
    EXPECT_EQ(sc.s.SpritePos[3].X, 100 + c.afterX) << row;
    EXPECT_EQ(sc.s.SpritePos[3].Y, 100 + c.fromY) << row;
    if (c.caught) {
      EXPECT_EQ(sc.s.SceneCount[0], 0) << row;
      EXPECT_EQ(sc.s.SpritePos[0].X, 127) << row;
      EXPECT_EQ(sc.s.SpritePos[0].Y, 63) << row;
      EXPECT_FALSE(sc.Shows(kBlue)) << row;
    } else {
      EXPECT_EQ(sc.s.SceneCount[0], 20) << row;
      EXPECT_EQ(sc.s.SpritePos[0].X, 100) << row;
      EXPECT_EQ(sc.s.SpritePos[0].Y, 100) << row;
    }
    EXPECT_EQ(sc.draws.taken, c.caught ? 2 : 0) << row;
    sc.draws.values.clear();  // a row not caught leaves its draws
  }
}

TEST(BallChase, OtherPictureNumbersRunTheChase) {
  for (uint8_t picture : {0, 4, 255}) {
    Scene sc = BallScene();
    // SetupScene reports these numbers as not animated, yet SceneStep handles them as it does
    // picture 3: runner 0 and chaser 4 appear at their places.
    sc.s.SaveRec.Picture = picture;
    ParkRunner(sc.s, 30, 40);
    sc.Tick();
    EXPECT_EQ(sc.frame.At(30, 40), kBlue) << int(picture);
    EXPECT_EQ(sc.frame.At(200, 10), kRed) << int(picture);
  }
}

// Positions are zeroed for every number tested, counters, targets and steps just for the animated
// pictures. A count of 0 makes pictures 1 and 2 begin with a restart; 20 makes the three runners
// present at once. Their positions then equal their targets, so they pick on the first tick.
TEST(SetupScene, ResetsTheSceneButNeverTheHeadings) {
  struct Case {
    uint8_t picture;
    bool animates;
    int16_t count;  // SceneCount afterwards; -1: unchanged
  };
  const Case cases[] = {{1, true, 0},   {2, true, 0},   {3, true, 20},
                        {0, false, -1}, {4, false, -1}, {255, false, -1}};
  for (const Case& c : cases) {
    State s;
    s.SaveRec.Picture = c.picture;
    s.SceneCount = {5, 6, 7};
    s.TargetX = s.TargetY = s.StepX = s.StepY = {1, 2, 3};
    for (Point16& p : s.SpritePos) p = {9, -9};
    s.Heading = {0, 0, 0, 1.5f, 2.5f, 3.5f};
    PictureBox work3("PicWork(3)", kBlack), work4("PicWork(4)", kBlack), work5("PicWork(5)", kBlack);
    work3.Resize(256, 256);
    work3.Image.Fill(kTitle);
    work4.AutoSize = work5.AutoSize = true;
    EXPECT_EQ(render::SetupScene(s, work3, work4, work5), c.animates) << int(c.picture);
    for (const Point16& p : s.SpritePos) EXPECT_TRUE(p.X == 0 && p.Y == 0) << int(c.picture);
    EXPECT_EQ(s.Heading[3], 1.5f);
    EXPECT_EQ(s.Heading[4], 2.5f);
    EXPECT_EQ(s.Heading[5], 3.5f);
    const std::array<int16_t, 3> zero{}, junk{1, 2, 3};
    if (c.animates) {
      EXPECT_EQ(s.SceneCount, (std::array<int16_t, 3>{c.count, c.count, c.count}));
      EXPECT_EQ(s.TargetX, zero);
      EXPECT_EQ(s.StepY, zero);
    } else {
      EXPECT_EQ(s.SceneCount, (std::array<int16_t, 3>{5, 6, 7}));
      EXPECT_EQ(s.TargetX, junk);
      EXPECT_EQ(s.StepY, junk);
    }
    // Pictures 1 and 2 load their own art into work3, so its old contents are checked for the
    // others.
    if (c.picture == 3 || !c.animates) {
      for (Color px : work3.Image.Pixels()) ASSERT_EQ(px, kTitle) << "the background is kept";
    }
  }
}

TEST(SetupScene, LoadsTheSpritesOfTheAssetSet) {
  struct Case {
    uint8_t picture;
    int16_t base;
    int id3, id4, id5;  // 0: not loaded
  };
  // The resource numbers are those of the first set plus AssetBase: 30 + 18 = 48 for picture 1.
  const Case cases[] = {
      {1, 0, 18, 16, 17}, {2, 0, 19, 20, 21}, {3, 0, 0, 22, 23}, {1, 30, 48, 46, 47}, {3, 30, 0, 52, 53}};
  if (LoadBitmapResource(16).Empty()) GTEST_SKIP() << "the sprite art is not built in yet";
  for (const Case& c : cases) {
    State s;
    s.SaveRec.Picture = c.picture;
    s.AssetBase = c.base;
    PictureBox work3("PicWork(3)", kBlack), work4("PicWork(4)", kBlack), work5("PicWork(5)", kBlack);
    work3.Resize(256, 256);
    work4.AutoSize = work5.AutoSize = true;
    render::SetupScene(s, work3, work4, work5);
    const Surface& b4 = LoadBitmapResource(c.id4);
    EXPECT_EQ(work4.Image.Pixels(), b4.Pixels()) << c.id4;
    EXPECT_EQ(work5.Image.Pixels(), LoadBitmapResource(c.id5).Pixels()) << c.id5;
    EXPECT_EQ(work4.Width, b4.Width());
    if (c.id3) {
      const Surface& b3 = LoadBitmapResource(c.id3);
      ASSERT_FALSE(b3.Empty());
      // work3 was sized to 256 x 256 beforehand and does not follow its image, so the art's last
      // pixel is compared at its place instead of the whole pixel lists.
      EXPECT_EQ(work3.Image.At(b3.Width() - 1, b3.Height() - 1), b3.At(b3.Width() - 1, b3.Height() - 1));
    }
  }
}
