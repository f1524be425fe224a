/*
 * Checks the rules of the tile game in memory: dealing, turning tiles, the clock and the test for
 * a finished board. An entry of the 16-element Pieces array serves three roles: CellPiece belongs
 * to the cell with that index, SlotPiece to the tray slot, and the other fields to the tile. The
 * deal is judged by statistics, with two broken generators proving that the bounds can fail. Board
 * builds whole layouts, whose CompletionTotal goes with a picture number to IsFinishedTotal.
 */
#include "core/rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace kel {
namespace {

// Sum of (observed - expected)^2 / expected over equally likely categories.
double ChiSquare(const std::vector<int>& counts) {
  // The counts must not be empty or all zero, since both sizes end up as divisors. Counts of 6 and
  // 4 have mean 5 and give 1/5 + 1/5 = 0.4.
  double total = 0;
  for (int c : counts) total += c;
  const double expected = total / static_cast<double>(counts.size());
  double chi = 0;
  for (int c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

// Generators whose reseeding is broken the ways that matter to the deal.
struct ReplacingReseed {  // the clock replaces the state: tiles of one deal alike
  // Seed throws away the earlier state, and DealMany gives ten deals in a row the same clock, so
  // sequences repeat.
  Random rng;
  void Reseed(uint64_t clock) { rng.Seed(clock); }
  double Next() { return rng.Next(); }
};
struct FixedReseed {  // every reseed lands on the same state: every deal alike
  Random rng;
  void Reseed(uint64_t) { rng.Seed(42); }
  double Next() { return rng.Next(); }
};
struct Mixing {
  Random rng{12345};
  void Reseed(uint64_t clock) { rng.Reseed(clock); }
  double Next() { return rng.Next(); }
};

struct Spread {
  double mirrors;       // 4 orientations, df 3
  double mirror_pairs;  // orientations of tiles 2j and 2j+1 together, df 15
  double slots;         // tile by slot, each row uniform, df 240
};

template <class Rng>
Spread DealMany(Rng& rng, int deals) {
  // With 4000 deals each orientation is expected 16000 times, each pair 2000 times and each tile
  // in each slot 250 times.
  std::vector<int> mirrors(4), pairs(16), slots(256);
  State s;
  for (int d = 0; d < deals; ++d) {
    // The clock changes slowly against deals and is one value for a whole deal.
    DealPiecesWith(s, rng, 1000 + static_cast<uint64_t>(d / 10));
    for (size_t i = 0; i < 16; ++i) {
      ++mirrors[s.Pieces[i].Mirror];
      // Each tile has a row of 16 counts: tile 2 in slot 5 lands in count 37.
      ++slots[16 * i + s.Pieces[i].Slot];
      // Only even tiles start a pair, so no tile is counted twice. Orientations 3 and 1 land in
      // count 13.
      if (i % 2 == 0) ++pairs[4u * s.Pieces[i].Mirror + s.Pieces[i + 1].Mirror];
    }
  }
  return {ChiSquare(mirrors), ChiSquare(pairs), ChiSquare(slots)};
}

// Critical values at p = 0.0001; the seeds are fixed, so the outcome is too.
constexpr double kMirrorBound = 21.1;
constexpr double kPairBound = 42.6;
constexpr double kSlotBound = 320.0;

bool Passes(const Spread& s) {
  return s.mirrors < kMirrorBound && s.mirror_pairs < kPairBound && s.slots < kSlotBound;
}

TEST(RulesDeal, EmptiesTheBoardAndFillsEverySlotOnce) {
  State s;
  // Starts from a full board, so the deal has to clear the cells and OnBoard itself.
  SolvedLayout(s.Pieces);
  s.Mode = kModePlay;
  s.SelPiece = 7;
  s.SaveRec.Picture = 2;
  const auto before = s.Pieces;
  Random rng(7);
  for (int deal = 0; deal < 50; ++deal) {
    DealPieces(s, rng, 5);
    std::vector<int> seen(16);
    for (size_t i = 0; i < 16; ++i) {
      const PieceRec& p = s.Pieces[i];
      EXPECT_EQ(p.CellPiece, kEmpty);
      EXPECT_EQ(p.OnBoard, 0);
      ASSERT_LT(p.Slot, 16);
      // Slot and SlotPiece are inverse maps: if tile 3 has Slot 8, entry 8 has SlotPiece 3. The
      // ASSERT before it keeps the index inside the array.
      EXPECT_EQ(s.Pieces[p.Slot].SlotPiece, i);
      ASSERT_LT(p.SlotPiece, 16);
      ++seen[p.SlotPiece];
      EXPECT_LE(p.Mirror, 3);
      EXPECT_EQ(p.PosX, before[i].PosX);  // positions wait for the next placement
      EXPECT_EQ(p.PosY, before[i].PosY);
    }
    EXPECT_EQ(seen, std::vector<int>(16, 1));
  }
  EXPECT_EQ(s.Mode, kModePlay);
  EXPECT_EQ(s.SelPiece, 7);
  EXPECT_EQ(s.SaveRec.Picture, 2);
}

TEST(RulesDeal, OrientationsAndSlotsSpreadEvenly) {
  Mixing good;
  const Spread s = DealMany(good, 4000);
  EXPECT_LT(s.mirrors, kMirrorBound);
  EXPECT_LT(s.mirror_pairs, kPairBound);
  EXPECT_LT(s.slots, kSlotBound);
}

TEST(RulesDeal, TheBoundsCatchBrokenReseeding) {
  ReplacingReseed replacing;
  const Spread r = DealMany(replacing, 4000);
  EXPECT_FALSE(Passes(r));
  // If both tiles of each pair were turned alike, at most 4 of the 16 counts would fill and the
  // sum would be at least 96000, far above the 426 asked for here.
  EXPECT_GT(r.mirror_pairs, 10 * kPairBound);

  FixedReseed fixed;
  const Spread f = DealMany(fixed, 4000);
  EXPECT_FALSE(Passes(f));
  EXPECT_GT(f.mirrors, 10 * kMirrorBound);
  EXPECT_GT(f.slots, 10 * kSlotBound);
}

TEST(RulesMirror, ButtonsToggleOneBitEach) {
  struct Case {
    uint8_t before, after_left_right, after_top_bottom;
  };
  // Button 4 flips bit 0 and button 5 flips bit 1, so 2 becomes 3 or 0. Separate bits are why the
  // order of presses does not matter and a second press undoes the first.
  const Case table[] = {{0, 1, 2}, {1, 0, 3}, {2, 3, 0}, {3, 2, 1}};
  for (const Case& c : table) {
    SCOPED_TRACE(int{c.before});
    EXPECT_EQ(FlipMirror(c.before, 4), c.after_left_right);
    EXPECT_EQ(FlipMirror(c.before, 5), c.after_top_bottom);
    EXPECT_EQ(FlipMirror(FlipMirror(c.before, 4), 4), c.before);
    EXPECT_EQ(FlipMirror(FlipMirror(c.before, 4), 5), FlipMirror(FlipMirror(c.before, 5), 4));
    EXPECT_EQ(FlipMirror(c.before, 0), c.before);
    EXPECT_EQ(FlipMirror(c.before, 3), c.before);
  }
}

TEST(RulesClock, AdvancesWithCarriesAndStandsAtTheEnd) {
  struct Case {
    uint8_t h, m, s;
    bool advanced;
    uint8_t h2, m2, s2;
  };
  // Clamping comes before the step: 0:00:60 becomes 0:00:59 and then carries to 0:01:00, while
  // 0:60:00 becomes 0:59:00 and then 0:59:01. At the end the call returns false but still writes
  // the clamped values back.
  const Case table[] = {
      {0, 0, 0, true, 0, 0, 1},
      {0, 0, 59, true, 0, 1, 0},
      {0, 59, 59, true, 1, 0, 0},
      {9, 59, 58, true, 9, 59, 59},
      {9, 59, 59, false, 9, 59, 59},
      // Damaged values: each field first clamped to its limit.
      {0, 0, 60, true, 0, 1, 0},
      {0, 60, 0, true, 0, 59, 1},
      {10, 0, 0, true, 9, 0, 1},
      {9, 200, 200, false, 9, 59, 59},
      {255, 255, 255, false, 9, 59, 59},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(testing::Message() << int{c.h} << ":" << int{c.m} << ":" << int{c.s});
    SaveRecord r;
    r.Hours = c.h;
    r.Minutes = c.m;
    r.Seconds = c.s;
    r.Picture = 2;
    EXPECT_EQ(AdvanceClock(r), c.advanced);
    EXPECT_EQ(r.Hours, c.h2);
    EXPECT_EQ(r.Minutes, c.m2);
    EXPECT_EQ(r.Seconds, c.s2);
    EXPECT_EQ(r.Picture, 2);
  }
}

TEST(RulesClock, RunsTheWholeRangeOnceAndThenStands) {
  SaveRecord r;
  int ticks = 0;
  while (AdvanceClock(r)) ++ticks;
  // Ten hours hold 36000 different times, and the start at 0:00:00 needs no tick.
  EXPECT_EQ(ticks, 10 * 3600 - 1);
  EXPECT_EQ(ClockText(r.Hours, r.Minutes, r.Seconds), "9:59:59");
}

TEST(RulesClock, TextIsAlwaysSevenCharacters) {
  struct Case {
    uint8_t h, m, s;
    const char* text;
  };
  // Hours stop at 9, which keeps them to one digit: 12:03:04 reads 9:03:04.
  const Case table[] = {
      {0, 7, 5, "0:07:05"},  {1, 0, 0, "1:00:00"},   {0, 0, 0, "0:00:00"},       {9, 59, 59, "9:59:59"},
      {12, 3, 4, "9:03:04"}, {0, 60, 99, "0:59:59"}, {255, 255, 255, "9:59:59"},
  };
  for (const Case& c : table) EXPECT_EQ(ClockText(c.h, c.m, c.s), c.text);
}

// The four whole-board forms: cell i holds tile partner(i), every tile in
// the given orientation.
enum Form { kUpright, kLeftRight, kTopBottom, kHalfTurn };

// Here r is the row and k the column. Cell 1 holds tile 2 when flipped left to right, 13 top to
// bottom and 14 after a half turn.
int Partner(Form f, int i) {
  const int r = i / 4, k = i % 4;
  switch (f) {
    case kUpright: return i;
    case kLeftRight: return 4 * r + 3 - k;
    case kTopBottom: return 4 * (3 - r) + k;
    case kHalfTurn: return 15 - i;
  }
  return i;
}

std::array<PieceRec, 16> Board(Form f) {
  std::array<PieceRec, 16> p{};
  for (int i = 0; i < 16; ++i) {
    // The tile t lies in cell i, so the two sets of fields go to different entries. For
    // kLeftRight, cell 0 names tile 3, and tile 3 gets position 0,0 and orientation 1.
    const size_t t = static_cast<size_t>(Partner(f, i));
    p[static_cast<size_t>(i)].CellPiece = static_cast<uint8_t>(t);
    p[static_cast<size_t>(i)].SlotPiece = kEmpty;
    p[t].OnBoard = 1;
    p[t].PosX = static_cast<int16_t>(64 * (i % 4));
    p[t].PosY = static_cast<int16_t>(64 * (i / 4));
    p[t].Mirror = static_cast<uint8_t>(f);  // the form's number is its orientation
  }
  return p;
}

TEST(RulesCompletion, WholeBoardFormsByPicture) {
  struct Case {
    Form form;
    int32_t total;
    bool picture1, picture2, picture3;
  };
  // Pictures 1 and 2 accept the upright and the left-right form, picture 3 all four. Spread over
  // 16 tiles, the totals come to 1, 17, 257 and 4097 a tile.
  const Case table[] = {
      {kUpright, 16, true, true, true},
      {kLeftRight, 272, true, true, true},
      {kTopBottom, 4112, false, false, true},
      {kHalfTurn, 65552, false, false, true},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.form);
    const int32_t total = CompletionTotal(Board(c.form));
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(IsFinishedTotal(total, 1), c.picture1);
    EXPECT_EQ(IsFinishedTotal(total, 2), c.picture2);
    EXPECT_EQ(IsFinishedTotal(total, 3), c.picture3);
  }
}

TEST(RulesCompletion, ALayoutWithTheWrongOrientationsIsRefused) {
  for (Form layout : {kUpright, kLeftRight, kTopBottom, kHalfTurn}) {
    for (uint8_t m = 0; m < 4; ++m) {
      // Skips the one orientation that fits the layout; the other three must fail for each picture
      // number tried, including 0 and 4.
      if (m == layout) continue;
      auto board = Board(layout);
      for (PieceRec& p : board) p.Mirror = m;
      const int32_t total = CompletionTotal(board);
      SCOPED_TRACE(testing::Message() << "layout " << layout << " mirror " << int{m});
      for (uint8_t picture = 0; picture <= 4; ++picture) EXPECT_FALSE(IsFinishedTotal(total, picture));
    }
  }
}

TEST(RulesCompletion, OneTileWronglyOrientedIsRefusedUntilFixed) {
  auto board = Board(kUpright);
  board[5].Mirror = FlipMirror(board[5].Mirror, 4);
  EXPECT_EQ(CompletionTotal(board), 15);
  EXPECT_FALSE(IsFinishedTotal(CompletionTotal(board), 3));
  board[5].Mirror = FlipMirror(board[5].Mirror, 4);
  EXPECT_TRUE(IsFinishedTotal(CompletionTotal(board), 1));

  board = Board(kHalfTurn);
  // Tile 0 needs orientation 3 here; 2 fits only the top-bottom layout.
  board[0].Mirror = 2;
  EXPECT_FALSE(IsFinishedTotal(CompletionTotal(board), 3));
}

TEST(RulesCompletion, ATileInTheTrayOrAnEmptyCellEndsTheCheck) {
  auto board = Board(kUpright);
  board[9].OnBoard = 0;  // tile 9 in the tray, though cell 9 still names it
  EXPECT_EQ(CompletionTotal(board), -1);

  board = Board(kLeftRight);
  // Fifteen good cells must not yield a partial total when the last one is empty.
  board[15].CellPiece = kEmpty;
  EXPECT_EQ(CompletionTotal(board), -1);

  State s;
  Random rng(3);
  DealPieces(s, rng, 1);
  EXPECT_EQ(CompletionTotal(s.Pieces), -1);
}

TEST(RulesCompletion, AcceptedTotalsByPicture) {
  struct Case {
    int32_t total;
    bool any_picture, picture3;
  };
  // Totals are matched exactly: 15 and 4097 are refused, though 16 and 4112 are near.
  const Case table[] = {{16, true, true},   {272, true, true}, {4112, false, true}, {65552, false, true},
                        {15, false, false}, {0, false, false}, {-1, false, false},  {4097, false, false}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.total);
    for (uint8_t picture : {0, 1, 2, 4, 255}) EXPECT_EQ(IsFinishedTotal(c.total, picture), c.any_picture);
    EXPECT_EQ(IsFinishedTotal(c.total, 3), c.picture3);
  }
}

TEST(RulesSolved, EveryPieceInItsOwnCellUpright) {
  std::array<PieceRec, 16> p{};
  for (PieceRec& r : p) {
    r = PieceRec{7, 7, 3, 9, 0, 99, 5};
  }
  SolvedLayout(p);
  for (int i = 0; i < 16; ++i) {
    const PieceRec& r = p[static_cast<size_t>(i)];
    EXPECT_EQ(r.OnBoard, 1);
    EXPECT_EQ(r.Slot, i);
    EXPECT_EQ(r.PosX, 64 * (i % 4));
    EXPECT_EQ(r.PosY, 64 * (i / 4));
    EXPECT_EQ(r.CellPiece, i);
    EXPECT_EQ(r.Mirror, 0);
    // Only the first three slots are emptied; the rest keep the 5 put there above.
    EXPECT_EQ(r.SlotPiece, i < 3 ? kEmpty : 5);
  }
  EXPECT_EQ(p[6].PosX, 128);
  EXPECT_EQ(p[6].PosY, 64);
  EXPECT_EQ(CompletionTotal(p), 16);
}

}  // namespace
}  // namespace kel
