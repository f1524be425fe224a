#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/rules.h"
#include "core/state.h"
#include "core/random.h"
#include "platform/gfx/surface.h"
#include "render/compose.h"

using namespace kel;
using namespace kel::platform;

namespace {

// Every frame pixel tells where it came from; none is the window colour or
// light yellow.
Color FramePixel(int x, int y) { return 0x010000 | (static_cast<Color>(x) << 8) | y; }

struct Rig {
  Surface frame{256, 256}, scratch1{64, 64}, scratch2{64, 64}, board{256, 256};
  std::array<Surface, 16> slots;
  render::TileSurfaces t;

  Rig() {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) frame.Set(x, y, FramePixel(x, y));
    board.BackColor = kWindowColor;
    board.Fill(0x445566);
    for (int k = 0; k < 16; ++k) {
      slots[k].Resize(64, 64, 0x778899);  // a thumbnail, say
      slots[k].BackColor = kLightYellow;
      t.slots[k] = &slots[k];
    }
    t.frame = &frame;
    t.scratch1 = &scratch1;
    t.scratch2 = &scratch2;
    t.board = &board;
  }
};

State Solved() {
  State s;
  SolvedLayout(s.Pieces);
  return s;
}

// Every piece in the tray, slot k empty unless a test puts one there.
State AllInTrayFarAway() {
  State s = Solved();
  s.Mode = kModePlay;
  for (PieceRec& p : s.Pieces) {
    p.OnBoard = 0;
    p.Slot = 250;  // nowhere: skipped
  }
  return s;
}

// The described steps, one blit at a time, as the reference.
void ComposeByTheSteps(const State& s, Surface& frame, Surface& w1, Surface& w2, Surface& board,
                       std::array<Surface, 16>& slots) {
  board.Clear();
  if (s.Mode == 1)
    for (Surface& slot : slots) slot.Clear();
  for (int i = 0; i < 16; ++i) {
    const PieceRec& p = s.Pieces[i];
    BitBlt(w1, 0, 0, 64, 64, frame, 64 * (i % 4), 64 * (i / 4), Rop::Copy);
    Surface* dst;
    int ox = 0, oy = 0;
    auto grid = [](int v) { return v == 0 || v == 64 || v == 128 || v == 192; };
    if (p.OnBoard == 0) {
      if (p.Slot > 15) continue;
      dst = &slots[p.Slot];
    } else {
      if (!grid(p.PosX) || !grid(p.PosY)) continue;
      dst = &board;
      ox = p.PosX;
      oy = p.PosY;
    }
    switch (p.Mirror) {
      case 0: BitBlt(*dst, ox, oy, 64, 64, w1, 0, 0, Rop::Copy); break;
      case 1:
        for (int j = 0; j < 64; ++j) BitBlt(*dst, ox + 63 - j, oy, 1, 64, w1, j, 0, Rop::Copy);
        break;
      case 2:
        for (int j = 0; j < 64; ++j) BitBlt(*dst, ox, oy + 63 - j, 64, 1, w1, 0, j, Rop::Copy);
        break;
      default:
        for (int j = 0; j < 64; ++j) BitBlt(w2, 63 - j, 0, 1, 64, w1, j, 0, Rop::Copy);
        for (int j = 0; j < 64; ++j) BitBlt(*dst, ox, oy + 63 - j, 64, 1, w2, 0, j, Rop::Copy);
    }
  }
}

bool Same(const Surface& a, const Surface& b) { return a.Pixels() == b.Pixels(); }

}  // namespace

TEST(ComposeTiles, OrientationMapsTheTileCorners) {
  // Piece 6 (source tile at (128, 64)) on the board at cell (64, 192), and
  // piece 9 (source (64, 128)) in tray slot 4, with the same orientation.
  struct Case {
    uint8_t mirror;
    int sx, sy;  // a pixel of the source tile
    int dx, dy;  // where it lands in the cell
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},     {0, 63, 0, 63, 0},  {0, 0, 63, 0, 63},  {0, 63, 63, 63, 63}, {1, 0, 0, 63, 0},
      {1, 63, 0, 0, 0},    {1, 0, 63, 63, 63}, {1, 63, 63, 0, 63}, {2, 0, 0, 0, 63},    {2, 63, 0, 63, 63},
      {2, 0, 63, 0, 0},    {2, 63, 63, 63, 0}, {3, 0, 0, 63, 63},  {3, 63, 0, 0, 63},   {3, 0, 63, 63, 0},
      {3, 63, 63, 0, 0},   {4, 0, 0, 63, 63},  {4, 63, 0, 0, 63},  {255, 0, 63, 63, 0}, {7, 63, 63, 0, 0},
      {3, 10, 20, 53, 43},  // and inside the tile
  };
  for (const Case& c : cases) {
    Rig rig;
    State s = Solved();
    s.Mode = kModePlay;
    for (PieceRec& p : s.Pieces) p.PosX = 300;  // off the grid: not drawn
    s.Pieces[6].PosX = 64;
    s.Pieces[6].PosY = 192;
    s.Pieces[6].Mirror = c.mirror;
    s.Pieces[9] = PieceRec{0, 0, c.mirror, 4, 0, 0, 0};
    render::ComposeTiles(s, rig.t);
    EXPECT_EQ(rig.board.At(64 + c.dx, 192 + c.dy), FramePixel(128 + c.sx, 64 + c.sy))
        << "mirror " << int(c.mirror) << " source " << c.sx << "," << c.sy;
    EXPECT_EQ(rig.slots[4].At(c.dx, c.dy), FramePixel(64 + c.sx, 128 + c.sy))
        << "mirror " << int(c.mirror) << " source " << c.sx << "," << c.sy;
  }
}

TEST(ComposeTiles, EmptyCellsShowTheWindowColourAndEmptySlotsLightYellow) {
  Rig rig;
  State s = AllInTrayFarAway();
  s.Pieces[0] = PieceRec{0, 0, 0, 0, 1, 0, 0};  // on the board at (0, 0)
  s.Pieces[5] = PieceRec{0, 0, 0, 3, 0, 0, 0};  // in slot 3
  render::ComposeTiles(s, rig.t);
  for (int cell = 0; cell < 16; ++cell) {
    const int x = 64 * (cell % 4), y = 64 * (cell / 4);
    const Color want = cell == 0 ? FramePixel(0, 0) : kWindowColor;
    EXPECT_EQ(rig.board.At(x, y), want) << "cell " << cell;
    EXPECT_EQ(rig.board.At(x + 63, y + 63), cell == 0 ? FramePixel(63, 63) : kWindowColor);
  }
  for (int k = 0; k < 16; ++k) {
    const Color want = k == 3 ? FramePixel(64, 64) : kLightYellow;
    EXPECT_EQ(rig.slots[k].At(0, 0), want) << "slot " << k;
    EXPECT_EQ(rig.slots[k].At(63, 63), k == 3 ? FramePixel(127, 127) : kLightYellow);
  }
}

TEST(ComposeTiles, ChoosingDrawsTheWholePictureAndLeavesTheThumbnails) {
  Rig rig;
  State s = Solved();  // Mode 0
  const Surface thumbnail = rig.slots[0];
  render::ComposeTiles(s, rig.t);
  EXPECT_TRUE(Same(rig.board, rig.frame));
  for (const Surface& slot : rig.slots) EXPECT_TRUE(Same(slot, thumbnail));

  // Other modes than playing leave them too, even with pieces in the tray.
  for (uint8_t mode : {kModeLoadMenuPlay, kModeEndMenu}) {
    Rig r;
    State t = AllInTrayFarAway();
    t.Mode = mode;
    render::ComposeTiles(t, r.t);
    for (const Surface& slot : r.slots) EXPECT_TRUE(Same(slot, thumbnail)) << int(mode);
  }
}

TEST(ComposeTiles, TrayPieceGoesToItsSlotWhateverItsPosition) {
  Rig rig;
  State s = AllInTrayFarAway();
  s.Pieces[10] = PieceRec{300, -7, 0, 9, 0, 0, 0};
  render::ComposeTiles(s, rig.t);
  Surface want(64, 64);
  BitBlt(want, 0, 0, 64, 64, rig.frame, 128, 128, Rop::Copy);
  EXPECT_TRUE(Same(rig.slots[9], want));
}

TEST(ComposeTiles, PiecesWithNowhereToGoAreSkipped) {
  struct Case {
    PieceRec p;
  };
  const Case cases[] = {
      {{0, 0, 0, 200, 0, 0, 0}},  // tray slot 200
      {{0, 0, 3, 16, 0, 0, 0}},   // tray slot 16
      {{300, 0, 0, 0, 1, 0, 0}},  // far right of the board
      {{0, -64, 0, 0, 1, 0, 0}},  // above it
      {{32, 64, 0, 0, 1, 0, 0}},  // inside the board but off the grid
      {{64, 65, 1, 0, 5, 0, 0}},  // any non-zero OnBoard means the board
  };
  for (const Case& c : cases) {
    Rig rig;
    State s = AllInTrayFarAway();
    s.Pieces[7] = c.p;
    render::ComposeTiles(s, rig.t);
    for (Color px : rig.board.Pixels()) ASSERT_EQ(px, kWindowColor);
    for (const Surface& slot : rig.slots)
      for (Color px : slot.Pixels()) ASSERT_EQ(px, kLightYellow);
  }
}

TEST(ComposeTiles, MatchesTheBlitStepsIncludingTheScratchTiles) {
  // Random tables, some with shared cells and slots, odd orientations and
  // pieces with nowhere to go: the result must be the one the described
  // blits give, down to the scratch surfaces.
  Random rng(7);
  auto pick = [&rng](int n) { return static_cast<int>(rng.Next() * n); };
  const int16_t positions[] = {0, 64, 128, 192, 32, 300};
  for (int round = 0; round < 200; ++round) {
    State s;
    s.Mode = pick(3) == 0 ? kModeChoose : kModePlay;
    for (PieceRec& p : s.Pieces) {
      p.PosX = positions[pick(pick(4) == 0 ? 6 : 4)];
      p.PosY = positions[pick(pick(4) == 0 ? 6 : 4)];
      p.Mirror = static_cast<uint8_t>(pick(6));
      p.Slot = static_cast<uint8_t>(pick(18));
      p.OnBoard = static_cast<uint8_t>(pick(2));
    }
    Rig fast, steps;
    fast.scratch2.Fill(0xABCDEF);  // stays when no half turn is drawn
    steps.scratch2.Fill(0xABCDEF);
    render::ComposeTiles(s, fast.t);
    ComposeByTheSteps(s, steps.frame, steps.scratch1, steps.scratch2, steps.board, steps.slots);
    ASSERT_TRUE(Same(fast.board, steps.board)) << "round " << round;
    for (int k = 0; k < 16; ++k) ASSERT_TRUE(Same(fast.slots[k], steps.slots[k])) << round << " " << k;
    ASSERT_TRUE(Same(fast.scratch1, steps.scratch1)) << "round " << round;
    ASSERT_TRUE(Same(fast.scratch2, steps.scratch2)) << "round " << round;
  }
}

TEST(ComposeTiles, UndersizedSurfacesGiveWhatTheBlitsGive) {
  // A frame short of the picture leaves the scratch tile partly stale, and
  // that stale part is what such pieces show.
  State s = Solved();
  s.Mode = kModePlay;
  const uint8_t mirrors[] = {0, 1, 2, 3};
  for (int i = 0; i < 16; ++i) s.Pieces[i].Mirror = mirrors[i % 4];
  s.Pieces[3] = PieceRec{0, 0, 3, 5, 0, 0, 0};
  Rig fast, steps;
  for (Rig* r : {&fast, &steps}) {
    Surface cropped(150, 200);
    BitBlt(cropped, 0, 0, 150, 200, r->frame, 0, 0, Rop::Copy);
    r->frame = cropped;
    r->scratch1.Fill(0x0F0F0F);
  }
  render::ComposeTiles(s, fast.t);
  ComposeByTheSteps(s, steps.frame, steps.scratch1, steps.scratch2, steps.board, steps.slots);
  EXPECT_TRUE(Same(fast.board, steps.board));
  EXPECT_TRUE(Same(fast.slots[5], steps.slots[5]));
  EXPECT_TRUE(Same(fast.scratch1, steps.scratch1));
  EXPECT_TRUE(Same(fast.scratch2, steps.scratch2));
}

TEST(ComposeTiles, TheHigherPieceIsSeenOnASharedCell) {
  Rig rig;
  State s = AllInTrayFarAway();
  s.Pieces[2] = PieceRec{128, 0, 0, 0, 1, 0, 0};
  s.Pieces[11] = PieceRec{128, 0, 2, 0, 1, 0, 0};
  render::ComposeTiles(s, rig.t);
  // Piece 11's tile (192, 128), top-bottom mirrored.
  EXPECT_EQ(rig.board.At(128, 0), FramePixel(192, 191));
  EXPECT_EQ(rig.board.At(191, 63), FramePixel(255, 128));
}

TEST(ComposeTiles, SurfacesLargerThanATileAreClearedAroundIt) {
  // Only a destination of the tile's exact size is covered by its tile;
  // around a tile on a larger slot or board the back colour must show.
  State s = AllInTrayFarAway();
  s.Pieces[4] = PieceRec{0, 0, 3, 4, 0, 0, 0};     // half-turned in slot 4
  s.Pieces[9] = PieceRec{64, 192, 1, 0, 1, 0, 0};  // mirrored on cell 13
  Rig fast, steps;
  for (Rig* r : {&fast, &steps}) {
    r->slots[4].Resize(70, 66, 0x778899);
    r->board.Resize(260, 257, 0x445566);
  }
  render::ComposeTiles(s, fast.t);
  ComposeByTheSteps(s, steps.frame, steps.scratch1, steps.scratch2, steps.board, steps.slots);
  EXPECT_TRUE(Same(fast.board, steps.board));
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(Same(fast.slots[k], steps.slots[k])) << "slot " << k;
  EXPECT_EQ(fast.slots[4].At(69, 65), kLightYellow);
  EXPECT_EQ(fast.board.At(259, 0), kWindowColor);
}
