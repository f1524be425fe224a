/*
 * Advances one of three animated pictures by a tick and draws it on the frame surface. SetupScene
 * loads the sprites and resets the counters; SceneStep, in either form, passes its source of
 * uniform draws to Step, which picks the scene by SaveRec.Picture. The scenes share the same
 * fields of State with different meanings: SceneCount is a pass counter in one, a walk counter and
 * a tick divider in another, and the presence of the three runners in the third. SetupScene must
 * therefore run when the picture changes.
 */
#include "render/scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/round.h"
#include "platform/host/resources.h"

namespace kel::render {

using platform::BitBlt;
using platform::Rop;
using platform::Surface;

// The order matters: the mask must prepare the ground before the xor. The mask is read from row h,
// so an 8 x 8 ball needs a sprite 16 rows high.
void DrawMasked(Surface& dst, int x, int y, int w, int h, const Surface& sprite) {
  BitBlt(dst, x, y, w, h, sprite, 0, h, Rop::Erase);
  BitBlt(dst, x, y, w, h, sprite, 0, 0, Rop::Invert);
}

namespace {

// Whole-number state is 16-bit; sums wrap instead of trapping.
int16_t I16(int v) { return static_cast<int16_t>(v); }

// floor(U * n)
template <class Draw>
int16_t Pick(Draw& uniform, int n) {
  // Draws in [0, 1) give 0 to n - 1, so Pick(uniform, 20) + 10 lies in 10 to 29.
  return I16(static_cast<int>(std::floor(uniform() * n)));
}

// An opaque sprite: the frame cleared around it, then the sprite copied in.
void DrawOpaque(Surface& dst, int x, int y, int w, int h, const Surface& sprite) {
  dst.FillAround(dst.BackColor, platform::BlitRect(dst, x, y, w, h, sprite, 0, 0));
  BitBlt(dst, x, y, w, h, sprite, 0, 0, Rop::Copy);
}

// count runs 1, 4, 7 up to 448, so a pass draws 150 ticks and 451 starts the next. By the last of
// them the moon has gone from -185 to 262 and the sleigh from 256 to -191, both outside the
// 256-pixel frame.
template <class Draw>
void MoonAndSleigh(State& s, Surface& frame, const Surface& moon, const Surface& sleighA,
                   const Surface& sleighB, Draw& uniform) {
  int16_t& count = s.SceneCount[0];
  Point16& moonPos = s.SpritePos[0];
  Point16& sleighPos = s.SpritePos[1];
  if (count == 0 || count > 450) {
    // A new pass at new heights; the frame keeps what it held this tick.
    moonPos.Y = I16(Pick(uniform, 20) + 10);
    sleighPos.Y = I16(Pick(uniform, 100) + 10);
    moonPos.X = -185;
    sleighPos.X = 256;
    count = 1;
    return;
  }
  // The step of 3 flips the parity of count, so the two sleigh sprites alternate tick by tick.
  const bool frameA = count % 2 == 0;
  // The moon goes first, since DrawOpaque also clears the frame around it.
  DrawOpaque(frame, moonPos.X, moonPos.Y, 185, 189, moon);
  DrawMasked(frame, sleighPos.X, sleighPos.Y, frameA ? 145 : 143, 41, frameA ? sleighA : sleighB);
  count = I16(count + 3);
  moonPos.X = I16(moonPos.X + 3);
  sleighPos.X = I16(sleighPos.X - 3);
}

// Draws one pose every sixth tick: divider counts from 1 to 6, and the ticks between leave the
// frame as it is. The poses follow walk % 4 as frame2, frame3, frame1, frame3, each 5 pixels
// further left; the 80th is at x = -139, where its 133 columns end off the frame.
template <class Draw>
void WalkingSanta(State& s, Surface& frame, const Surface& frame1, const Surface& frame2,
                  const Surface& frame3, Draw& uniform) {
  int16_t& walk = s.SceneCount[0];
  int16_t& divider = s.SceneCount[1];
  Point16& pos = s.SpritePos[0];
  if (walk == 0 || walk > 80) {
    pos.Y = I16(Pick(uniform, 20) + 40);
    pos.X = 256;
    walk = 1;
    return;
  }
  if (divider != 6) {
    divider = I16(divider + 1);
    return;
  }
  const Surface* pose = &frame3;
  int w = 133, h = 164;
  if (walk % 4 == 1) {
    pose = &frame2;
    w = 129;
    h = 166;
  } else if (walk % 4 == 3) {
    pose = &frame1;
    w = 129;
    h = 161;
  }
  DrawOpaque(frame, pos.X, pos.Y, w, h, *pose);
  walk = I16(walk + 1);
  divider = 1;
  pos.X = I16(pos.X - 5);
}

// Wanted direction of a chaser whose runner lies at (dx, dy) from it.
// Single precision where the angles are kept, double where they are summed.
float WantedDirection(int dx, int dy, double fullTurn) {
  float w;
  if (dx == 0)
    w = static_cast<float>(fullTurn);
  else
    w = static_cast<float>(std::atan(static_cast<double>(dy) / static_cast<double>(dx)));
  // For a runner to the left atan gives the opposite direction, so half a turn is added: (-10, 10)
  // gives -0.785, then 2.356.
  if ((dx <= 0 && dy <= 0) || (dx < 0 && dy > 0))
    w = static_cast<float>(static_cast<double>(w) + 3.14159265358979);
  if (w < 0) w = static_cast<float>(static_cast<double>(w) + fullTurn);
  return w;
}

// Always turns by TurnRate, the shorter way, unless already on course.
float Turn(float heading, float wanted, float turnRate, double fullTurn) {
  float d = wanted - heading;
  if (d < 0) d = static_cast<float>(static_cast<double>(d) + fullTurn);
  if (d == 0) return heading;
  // The single nearest to pi lies just above it, so a difference of half a turn kept in single
  // precision still turns upwards.
  constexpr double kPiSingle = 3.1415927410125732;
  if (static_cast<double>(d) <= kPiSingle)
    heading = heading + turnRate;
  else
    heading = static_cast<float>(static_cast<double>(heading) + (fullTurn - static_cast<double>(turnRate)));
  // Turning down adds a full turn less the rate, so the excess comes off here: with a full turn of
  // 6.283 and a rate of 0.1, heading 1 becomes 7.183, then 0.9.
  if (heading >= static_cast<float>(fullTurn))
    heading = static_cast<float>(static_cast<double>(heading) - fullTurn);
  return heading;
}

template <class Draw>
void BallChase(State& s, Surface& frame, const Surface& redBall, const Surface& blueBall, Draw& uniform) {
  constexpr int16_t kPresent = 20;
  for (int r = 0; r < 3; ++r) {
    int16_t& presence = s.SceneCount[r];
    if (presence != kPresent) {
      presence = I16(presence + 1);
      continue;
    }
    Point16& p = s.SpritePos[r];
    // The exact comparison works because the target is pulled in to 30 whole steps on both axes,
    // which therefore arrive in the same tick: from 10 towards 200 the step is 6 and the target
    // 190.
    if (p.X == s.TargetX[r] && p.Y == s.TargetY[r]) {
      s.TargetX[r] = Pick(uniform, 255);
      s.TargetY[r] = Pick(uniform, 255);
      // 30 equal whole steps; the dropped remainder pulls the target in.
      s.StepX[r] = I16((s.TargetX[r] - p.X) / 30);
      s.TargetX[r] = I16(s.StepX[r] * 30 + p.X);
      s.StepY[r] = I16((s.TargetY[r] - p.Y) / 30);
      s.TargetY[r] = I16(s.StepY[r] * 30 + p.Y);
    }
    p.X = I16(p.X + s.StepX[r]);
    p.Y = I16(p.Y + s.StepY[r]);
  }

  // The runners have moved already, so each chaser aims at this tick's place. A chaser whose
  // runner is away stands still.
  for (int i = 3; i < 6; ++i) {
    const int r = i - 3;
    if (s.SceneCount[r] != kPresent) continue;
    Point16& runner = s.SpritePos[r];
    Point16& chaser = s.SpritePos[i];
    const int dx = runner.X - chaser.X, dy = runner.Y - chaser.Y;
    const float wanted = WantedDirection(dx, dy, s.FullTurn);
    s.Heading[i] = Turn(s.Heading[i], wanted, s.TurnRate, s.FullTurn);
    const double step = static_cast<double>(s.ChaseStep);
    const double h = static_cast<double>(s.Heading[i]);
    chaser.X = I16(chaser.X + 2 * Nearest(step * std::cos(h)));
    chaser.Y = I16(chaser.Y + 2 * Nearest(step * std::sin(h)));
    if (std::abs(chaser.X - runner.X) <= 4 && std::abs(chaser.Y - runner.Y) <= 4) {
      // Caught: away for 20 ticks, then back standing at a new point.
      runner.X = Pick(uniform, 255);
      runner.Y = Pick(uniform, 255);
      // With the target equal to the position, the runner picks a new target at its first tick
      // after the absence.
      s.TargetX[r] = runner.X;
      s.TargetY[r] = runner.Y;
      s.SceneCount[r] = 0;
    }
  }

  frame.Clear();
  for (int r = 0; r < 3; ++r)
    if (s.SceneCount[r] == kPresent) DrawMasked(frame, s.SpritePos[r].X, s.SpritePos[r].Y, 8, 8, blueBall);
  for (int i = 3; i < 6; ++i) DrawMasked(frame, s.SpritePos[i].X, s.SpritePos[i].Y, 16, 16, redBall);
}

template <class Draw>
void Step(State& s, Surface& frame, const Surface& work3, const Surface& work4, const Surface& work5,
          Draw& uniform) {
  switch (s.SaveRec.Picture) {
    case 1: MoonAndSleigh(s, frame, work3, work4, work5, uniform); break;
    case 2: WalkingSanta(s, frame, work3, work4, work5, uniform); break;
    default: BallChase(s, frame, work4, work5, uniform); break;
  }
}

}  // namespace

bool SetupScene(State& s, platform::PictureBox& work3, platform::PictureBox& work4,
                platform::PictureBox& work5) {
  auto load = [&s](platform::PictureBox& box, int id) {
    box.SetPicture(platform::LoadBitmapResource(id + s.AssetBase));
  };
  const int picture = s.SaveRec.Picture;
  const bool known = picture >= 1 && picture <= 3;
  if (picture == 1) {
    load(work3, 18);
    load(work4, 16);
    load(work5, 17);
  } else if (picture == 2) {
    load(work3, 19);
    load(work4, 20);
    load(work5, 21);
  } else if (picture == 3) {
    load(work4, 22);
    load(work5, 23);
  }
  if (known) {
    // 20 puts the three runners on the frame at once; 0 makes the other scenes begin a new pass at
    // their first tick.
    const int16_t count = picture == 3 ? 20 : 0;
    for (int r = 0; r < 3; ++r) {
      s.SceneCount[r] = count;
      s.TargetX[r] = s.TargetY[r] = 0;
      s.StepX[r] = s.StepY[r] = 0;
    }
  }
  for (Point16& p : s.SpritePos) p = Point16{};
  return known;
}

void SceneStep(State& s, Surface& frame, const Surface& work3, const Surface& work4, const Surface& work5,
               Random& rng) {
  auto uniform = [&rng] { return rng.Next(); };
  Step(s, frame, work3, work4, work5, uniform);
}

void SceneStep(State& s, Surface& frame, const Surface& work3, const Surface& work4, const Surface& work5,
               const std::function<double()>& uniform) {
  Step(s, frame, work3, work4, work5, uniform);
}

}  // namespace kel::render
