/*
 * Presses on the board and the tray are driven through the selection code, and the result is
 * compared with hand-written outcomes. A Rig holds the game state, the four selection frames and a
 * list of played sounds; Arrange sets it to a starting stage, a handler is called, and Check
 * compares stage, picked tile, frames, tile places and sounds. Tables cover single presses by
 * stage, and sequences cover double clicks, where the press must come before its replay. Further
 * tests cover snapping, frame positions and picture choice. A long random run then checks after
 * each step that tiles and frames still agree with the stage.
 */
#include "play/selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/invariants.h"
#include "platform/host/backend.h"

namespace kel {
namespace {

using platform::kLeft;
using platform::kMiddle;
using platform::kRight;

// A place of a tile: board cells are 0..15, tray slot k is S(k).
constexpr int S(int k) { return 16 + k; }

// Where the four frames are meant to stand; -1 is parked.
struct Fr {
  // The members follow the order in which FramesShown prints the frames. Board frames take a cell
  // 0..15, tray frames a slot 0..15 without the S() offset. The widths matter only for a tray
  // frame that stands: 68 is the usual one, and a row names 69 where a move or a re-mark leaves
  // the wider frame.
  int red = -1, blue = -1, redTray = -1, blueTray = -1;
  int redTrayW = 68, blueTrayW = 68;
};

using Moves = std::vector<std::pair<int, int>>;  // (tile, place)

// Tile i dealt into slot (i * 7) % 16 with orientation i % 4, nothing on the
// board. PosX/PosY keep the solved values, as a deal leaves them.
void DealFixture(State& s) {
  // Because 7 and 16 share no factor, the sixteen tiles land in sixteen different slots. The
  // tables rely on these results: tile 0 in slot 0, tile 1 in slot 7, tile 3 in slot 5 (21 % 16)
  // and tile 9 in slot 15 (63 % 16).
  for (int i = 0; i < 16; ++i) {
    PieceRec& p = s.Pieces[i];
    p.PosX = static_cast<int16_t>(64 * (i % 4));
    p.PosY = static_cast<int16_t>(64 * (i / 4));
    p.Mirror = static_cast<uint8_t>(i % 4);
    p.Slot = static_cast<uint8_t>((i * 7) % 16);
    p.OnBoard = 0;
    // Pieces serves two purposes: most fields describe tile i, but CellPiece and SlotPiece are
    // indexed by place and name the tile lying there. Here i is therefore a cell, not a tile.
    s.Pieces[i].CellPiece = kEmpty;
  }
  // Builds the reverse lookup from slot to tile, in a second loop because it reads the Slot values
  // set above. Tile 3 has Slot 5, so Pieces[5].SlotPiece becomes 3.
  for (int i = 0; i < 16; ++i) s.Pieces[s.Pieces[i].Slot].SlotPiece = static_cast<uint8_t>(i);
}

// Moves a tray tile onto an empty cell, keeping the table consistent.
void LayOnCell(State& s, int tile, int cell) {
  // The tile must still be in the tray and the cell empty, since neither is checked here. Laying
  // tile 3 on cell 5 empties slot 5, sets its position to (64, 64) and writes 3 into
  // Pieces[5].CellPiece. The tile's own Slot keeps its old value, which no longer counts once
  // OnBoard is 1.
  PieceRec& p = s.Pieces[tile];
  s.Pieces[p.Slot].SlotPiece = kEmpty;
  p.OnBoard = 1;
  p.PosX = static_cast<int16_t>(64 * (cell % 4));
  p.PosY = static_cast<int16_t>(64 * (cell / 4));
  s.Pieces[cell].CellPiece = static_cast<uint8_t>(tile);
}

// Every piece in exactly one place and every place agreeing with its piece;
// empty when all is well, otherwise what is wrong.
std::string Broken(const State& s) { return TableBroken(s); }

// Gives one number per tile, so that a whole layout can be compared at once. OnBoard has to decide
// which fields are read, because a tray tile still carries a board position. Tile 9 at (128, 128)
// gives 2 + 4 * 2 = 10, while tile 1 in slot 7 gives S(7) = 23.
std::array<int, 16> Places(const State& s) {
  std::array<int, 16> at{};
  for (int p = 0; p < 16; ++p) {
    const PieceRec& r = s.Pieces[p];
    at[p] = r.OnBoard ? r.PosX / 64 + 4 * (r.PosY / 64) : S(r.Slot);
  }
  return at;
}

std::array<uint8_t, 16> Mirrors(const State& s) {
  std::array<uint8_t, 16> m{};
  for (int p = 0; p < 16; ++p) m[p] = s.Pieces[p].Mirror;
  return m;
}

// A parked frame prints as two dashes whatever its size, so a test that cares about the size of a
// parked frame must read Width and Height itself.
std::string Shown(const platform::Shape& f) {
  if (f.Left == -99 && f.Top == -99) return "--";
  std::ostringstream o;
  o << "(" << f.Left << "," << f.Top << " " << f.Width << "x" << f.Height << ")";
  return o.str();
}

// The frames as they must appear on screen, from the layout rules.
std::string Expected(const Fr& e) {
  // The texts are worked out here from plain numbers rather than with PutFrameOnCell and
  // PutFrameOnSlot, so an error in those functions shows up as a difference. The format must match
  // Shown character for character. Cell 6 gives "(128,64 64x64)" and slot 15 at the usual width
  // gives "(1021,0 68x69)".
  auto cell = [](int c) {
    if (c < 0) return std::string("--");
    return std::string("(") + std::to_string(64 * (c % 4)) + "," + std::to_string(64 * (c / 4)) + " 64x64)";
  };
  auto slot = [](int k, int w) {
    if (k < 0) return std::string("--");
    return std::string("(") + std::to_string(68 * k + 1) + ",0 " + std::to_string(w) + "x69)";
  };
  return cell(e.red) + " " + cell(e.blue) + " " + slot(e.redTray, e.redTrayW) + " " +
         slot(e.blueTray, e.blueTrayW);
}

// The board's and tray's state around the four frames, sounds recorded.
struct Rig {
  State s;
  platform::Shape red{"ShpSel0", platform::Rgb(255, 0, 0)};
  platform::Shape blue{"ShpSel1", platform::Rgb(0, 0, 255)};
  platform::Shape redTray{"ShpSel2", platform::Rgb(255, 0, 0)};
  platform::Shape blueTray{"ShpSel3", platform::Rgb(0, 0, 255)};
  // Points at the four shapes of this same Rig, so a handler that moves a frame through f changes
  // what FramesShown reads.
  Frames f{&red, &blue, &redTray, &blueTray};
  std::vector<int> sounds;
  SoundFn sound = [this](int id) { sounds.push_back(id); };

  Rig() {
    // Start-up sizes: board frames 64 x 64, tray frames 66 x 66, all parked.
    red.Move(-99, -99, 64, 64);
    blue.Move(-99, -99, 64, 64);
    redTray.Move(-99, -99, 66, 66);
    blueTray.Move(-99, -99, 66, 66);
  }
  // Both f and the sound callback hold addresses inside this object. A copy would move the frames
  // and record the sounds of the Rig it was copied from.
  Rig(const Rig&) = delete;

  // Parks everything first, so a frame left at -1 ends up parked even if it stood somewhere
  // before.
  void Place(const Fr& e) {
    ParkFrames(f);
    if (e.red >= 0) PutFrameOnCell(red, e.red);
    if (e.blue >= 0) PutFrameOnCell(blue, e.blue);
    if (e.redTray >= 0) PutFrameOnSlot(redTray, e.redTray, e.redTrayW);
    if (e.blueTray >= 0) PutFrameOnSlot(blueTray, e.blueTray, e.blueTrayW);
  }
  std::string FramesShown() const {
    return Shown(red) + " " + Shown(blue) + " " + Shown(redTray) + " " + Shown(blueTray);
  }
};

struct Start {
  // The defaults let a row give only what it needs: {kTwo} alone means stage 0, piece 0 and four
  // parked frames. The tiles go through LayOnCell, so their places must be cells 0..15, not S(k).
  Start(Moves b = {}, uint8_t st = 0, uint8_t p = 0, Fr fr = {})
      : onBoard(std::move(b)), stage(st), sel(p), frames(fr) {}
  Moves onBoard;  // (tile, cell), taken from the dealt layout
  uint8_t stage;
  uint8_t sel;
  Fr frames;
};

// In moved, a place can be a cell or S(k), and a swap must list both tiles. A tile that is not
// listed is required to stay where it was.
struct Outcome {
  uint8_t stage;
  uint8_t sel;
  Fr frames;
  Moves moved;  // (tile, new place); every other tile stays
  std::vector<int> sounds;
};

// Deals afresh and then lays the listed tiles, since LayOnCell expects them in the tray. The final
// assertion makes sure that a failure seen later comes from the press and not from a bad starting
// table.
void Arrange(Rig& r, const Start& st) {
  DealFixture(r.s);
  for (auto [tile, cell] : st.onBoard) LayOnCell(r.s, tile, cell);
  r.s.Mode = kModePlay;
  r.s.SelStage = st.stage;
  r.s.SelPiece = st.sel;
  // Set to true so that a board press, which must clear it, leaves a visible change.
  r.s.BoardFresh = kTrue;
  r.Place(st.frames);
  ASSERT_EQ(Broken(r.s), "");
}

// The caller must take before and mirrors after Arrange and before the press. The checks use
// EXPECT, so one failing row reports all its differences together.
void Check(const Rig& r, const std::array<int, 16>& before, const std::array<uint8_t, 16>& mirrors,
           const Outcome& out) {
  EXPECT_EQ(r.s.SelStage, out.stage);
  EXPECT_EQ(r.s.SelPiece, out.sel);
  EXPECT_EQ(r.FramesShown(), Expected(out.frames));
  // Starts from the old layout and overwrites only the listed tiles. For the swap {{3, 10}, {9,
  // 5}}, want[3] turns from 5 to 10 and want[9] from 10 to 5, and the other fourteen entries must
  // match unchanged.
  std::array<int, 16> want = before;
  for (auto [tile, place] : out.moved) want[tile] = place;
  EXPECT_EQ(Broken(r.s), "");
  EXPECT_EQ(Places(r.s), want);
  EXPECT_EQ(Mirrors(r.s), mirrors) << "selection never turns a tile";
  EXPECT_EQ(r.sounds, out.sounds);
}

// Tile 3 in cell 5 (its slot 5 empty), tile 9 in cell 10 (slot 15 empty).
const Moves kTwo = {{3, 5}, {9, 10}};

// A row reads: start (tiles, stage, picked tile, frames), button, cell, then the outcome. In the
// swap row, tile 3 is picked in cell 5 and cell 10, holding tile 9, is marked. A left press on 10
// confirms: the tiles change places, the red frame follows tile 3 to cell 10, the blue one is
// parked and the stage returns to 1.
struct BoardCase {
  const char* name;
  Start start;
  int button;
  int cell;
  Outcome out;
};

// clang-format off
const std::vector<BoardCase> kBoardTable = {
    {"0, occupied: pick", {kTwo}, kLeft, 5, {1, 3, {.red = 5}, {}, {54}}},
    {"0, empty: nothing", {kTwo}, kLeft, 6, {0, 0, {}, {}, {54}}},
    {"1, the picked cell: stays picked", {kTwo, 1, 3, {.red = 5}}, kLeft, 5,
     {1, 3, {.red = 5}, {}, {54}}},
    {"1, empty cell: marked", {kTwo, 1, 3, {.red = 5}}, kLeft, 6,
     {2, 3, {.red = 5, .blue = 6}, {}, {54}}},
    {"1, occupied cell: marked", {kTwo, 1, 3, {.red = 5}}, kLeft, 10,
     {2, 3, {.red = 5, .blue = 10}, {}, {54}}},
    {"2, marked empty cell: move", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kLeft, 6,
     {1, 3, {.red = 6}, {{3, 6}}, {54}}},
    {"2, marked occupied cell: swap", {kTwo, 2, 3, {.red = 5, .blue = 10}}, kLeft, 10,
     {1, 3, {.red = 10}, {{3, 10}, {9, 5}}, {54}}},
    {"2, the picked cell: nothing", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kLeft, 5,
     {2, 3, {.red = 5, .blue = 6}, {}, {54}}},
    {"2, another cell: blue frame moves", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kLeft, 12,
     {2, 3, {.red = 5, .blue = 12}, {}, {54}}},
    {"3, occupied cell: marked", {kTwo, 3, 1, {.redTray = 7}}, kLeft, 5,
     {4, 1, {.blue = 5, .redTray = 7}, {}, {54}}},
    {"3, empty cell: marked", {kTwo, 3, 1, {.redTray = 7}}, kLeft, 6,
     {4, 1, {.blue = 6, .redTray = 7}, {}, {54}}},
    {"4, marked empty cell: placed, its slot left empty", {kTwo, 4, 1, {.blue = 6, .redTray = 7}},
     kLeft, 6, {1, 1, {.red = 6}, {{1, 6}}, {54}}},
    {"4, marked occupied cell: the cell's tile takes the freed slot",
     {kTwo, 4, 1, {.blue = 5, .redTray = 7}}, kLeft, 5,
     {1, 1, {.red = 5}, {{1, 5}, {3, S(7)}}, {54}}},
    {"4, placement leaves the blue tray frame standing",
     {kTwo, 4, 1, {.blue = 6, .redTray = 7, .blueTray = 15}}, kLeft, 6,
     {1, 1, {.red = 6, .blueTray = 15}, {{1, 6}}, {54}}},
    {"4, another cell: blue frame moves", {kTwo, 4, 1, {.blue = 6, .redTray = 7}}, kLeft, 12,
     {4, 1, {.blue = 12, .redTray = 7}, {}, {54}}},
    {"5, occupied cell: nothing", {kTwo, 5, 3, {.red = 5, .blueTray = 15}}, kLeft, 10,
     {5, 3, {.red = 5, .blueTray = 15}, {}, {54}}},
    {"5, the picked cell: nothing", {kTwo, 5, 3, {.red = 5, .blueTray = 15}}, kLeft, 5,
     {5, 3, {.red = 5, .blueTray = 15}, {}, {54}}},
    {"right: every frame parked", {kTwo, 4, 1, {.blue = 6, .redTray = 7, .blueTray = 15}}, kRight,
     6, {0, 1, {}, {}, {56}}},
    {"right on the marked cell: dropped, not moved", {kTwo, 2, 3, {.red = 5, .blue = 10}}, kRight,
     10, {0, 3, {}, {}, {56}}},
    {"right in stage 0", {kTwo}, kRight, 5, {0, 0, {}, {}, {56}}},
    {"middle: silent, no frame", {kTwo, 1, 3, {.red = 5}}, kMiddle, 6,
     {1, 3, {.red = 5}, {}, {}}},
    {"middle on the marked cell: no move", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kMiddle, 6,
     {2, 3, {.red = 5, .blue = 6}, {}, {}}},
};
// clang-format on

TEST(BoardPress, TableBySelStage) {
  for (const BoardCase& c : kBoardTable) {
    SCOPED_TRACE(c.name);
    Rig r;
    Arrange(r, c.start);
    const auto before = Places(r.s);
    const auto mirrors = Mirrors(r.s);
    const int col = c.cell % 4, row = c.cell / 4;
    // The point lies inside the cell, away from its corner. For cell 10 it is (145.25, 168), which
    // must snap to column 2, row 2.
    BoardPress(r.s, r.f, c.button, 64.0f * col + 17.25f, 64.0f * row + 40.0f, r.sound);
    Check(r, before, mirrors, c.out);
    EXPECT_EQ(r.s.BoardFresh, kFalse);
    EXPECT_EQ(r.s.ClickCol, col);
    EXPECT_EQ(r.s.ClickRow, row);
    // What is stored is the corner of the cell, not the point pressed: (128, 128) for cell 10.
    // BoardDblClick has no coordinates of its own and presses there again.
    EXPECT_EQ(r.s.ClickX, 64.0f * col);
    EXPECT_EQ(r.s.ClickY, 64.0f * row);
  }
}

// The double-click replay is a left press at the stored corner: every left
// row of the table holds through it as well.
TEST(BoardPress, TableThroughDoubleClickReplay) {
  for (const BoardCase& c : kBoardTable) {
    if (c.button != kLeft) continue;
    SCOPED_TRACE(c.name);
    Rig r;
    Arrange(r, c.start);
    const auto before = Places(r.s);
    const auto mirrors = Mirrors(r.s);
    // No press comes first here, so the stored corner is set by hand; without it the replay would
    // hit whatever cell the state happened to name.
    r.s.ClickX = 64.0f * (c.cell % 4);
    r.s.ClickY = 64.0f * (c.cell / 4);
    BoardDblClick(r.s, r.f, r.sound);
    Check(r, before, mirrors, c.out);
    EXPECT_EQ(r.s.BoardFresh, kFalse);
  }
}

// Rows read as in BoardCase, but slot is a plain tray index and may lie outside 0..15 to show that
// such presses change nothing and make no sound. Only moved uses S(k): the board-to-tray row
// presses slot 15 and expects tile 3 at S(15) = 31, with the red tray frame now 69 wide.
struct TrayCase {
  const char* name;
  Start start;
  int button;
  int slot;
  Outcome out;
};

// clang-format off
const std::vector<TrayCase> kTrayTable = {
    {"0, occupied: pick", {kTwo}, kLeft, 7, {3, 1, {.redTray = 7}, {}, {54}}},
    {"0, empty: nothing", {kTwo}, kLeft, 5, {0, 0, {}, {}, {54}}},
    {"1, empty: marked", {kTwo, 1, 3, {.red = 5}}, kLeft, 15,
     {5, 3, {.red = 5, .blueTray = 15}, {}, {54}}},
    {"1, occupied: the tray tile is picked instead, stale blue frame parked",
     {kTwo, 1, 3, {.red = 5, .blueTray = 5}}, kLeft, 7, {3, 1, {.redTray = 7}, {}, {54}}},
    {"2, occupied: silent", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kLeft, 7,
     {2, 3, {.red = 5, .blue = 6}, {}, {}}},
    {"2, empty: silent", {kTwo, 2, 3, {.red = 5, .blue = 6}}, kLeft, 15,
     {2, 3, {.red = 5, .blue = 6}, {}, {}}},
    {"3, the picked slot: stays picked", {kTwo, 3, 1, {.redTray = 7}}, kLeft, 7,
     {3, 1, {.redTray = 7}, {}, {54}}},
    {"3, empty slot: nothing", {kTwo, 3, 1, {.redTray = 7}}, kLeft, 5,
     {3, 1, {.redTray = 7}, {}, {54}}},
    {"3, another occupied slot: pick moves", {kTwo, 3, 1, {.redTray = 7}}, kLeft, 0,
     {3, 0, {.redTray = 0}, {}, {54}}},
    {"3 after a board-to-tray move: frame back to 68", {kTwo, 3, 1, {.redTray = 7, .redTrayW = 69}},
     kLeft, 0, {3, 0, {.redTray = 0}, {}, {54}}},
    {"4, occupied: nothing", {kTwo, 4, 1, {.blue = 6, .redTray = 7}}, kLeft, 0,
     {4, 1, {.blue = 6, .redTray = 7}, {}, {54}}},
    {"4, empty: blue tray frame", {kTwo, 4, 1, {.blue = 6, .redTray = 7}}, kLeft, 5,
     {4, 1, {.blue = 6, .redTray = 7, .blueTray = 5}, {}, {54}}},
    {"5, the marked slot: board-to-tray move, frame 69 wide",
     {kTwo, 5, 3, {.red = 5, .blueTray = 15}}, kLeft, 15,
     {3, 3, {.redTray = 15, .redTrayW = 69}, {{3, S(15)}}, {54}}},
    {"5, occupied: refused, blue frame stays", {kTwo, 5, 3, {.red = 5, .blueTray = 15}}, kLeft, 7,
     {5, 3, {.red = 5, .blueTray = 15}, {}, {56}}},
    {"5, another empty slot: blue frame moves, 69 wide", {kTwo, 5, 3, {.red = 5, .blueTray = 15}},
     kLeft, 5, {5, 3, {.red = 5, .blueTray = 5, .blueTrayW = 69}, {}, {54}}},
    {"right: every frame parked", {kTwo, 4, 1, {.blue = 6, .redTray = 7, .blueTray = 5}}, kRight,
     7, {0, 1, {}, {}, {56}}},
    {"middle drops as well", {kTwo, 3, 1, {.redTray = 7}}, kMiddle, 0, {0, 1, {}, {}, {56}}},
    {"right on the marked slot: dropped, not moved", {kTwo, 5, 3, {.red = 5, .blueTray = 15}},
     kRight, 15, {0, 3, {}, {}, {56}}},
    {"slot -1: ignored", {kTwo, 1, 3, {.red = 5}}, kLeft, -1, {1, 3, {.red = 5}, {}, {}}},
    {"slot 16: ignored", {kTwo, 1, 3, {.red = 5}}, kRight, 16, {1, 3, {.red = 5}, {}, {}}},
};
// clang-format on

TEST(TrayPress, TableBySelStage) {
  for (const bool replay : {false, true}) {
    for (const TrayCase& c : kTrayTable) {
      // TrayDblClick takes no button and acts as a left press, so rows for the other buttons have
      // no replay.
      if (replay && c.button != kLeft) continue;
      SCOPED_TRACE(std::string(c.name) + (replay ? " (double-click replay)" : ""));
      Rig r;
      Arrange(r, c.start);
      const auto before = Places(r.s);
      const auto mirrors = Mirrors(r.s);
      const PictureChoice got =
          replay ? TrayDblClick(r.s, r.f, c.slot, r.sound) : TrayPress(r.s, r.f, c.slot, c.button, r.sound);
      Check(r, before, mirrors, c.out);
      EXPECT_EQ(got, PictureChoice::None) << "no picture is chosen while playing";
      // Arrange leaves the picture number alone, so it still reads 0 unless the press wrote to it.
      EXPECT_EQ(r.s.SaveRec.Picture, 0);
    }
  }
}

// Tile 3 leaves cell 5 for slot 15, yet its position stays at (64, 64). Code that wants to know
// where a tile lies must therefore look at OnBoard before it trusts PosX and PosY; the cell itself
// is freed through CellPiece.
TEST(TrayPress, BoardToTrayKeepsTheTilesBoardPosition) {
  Rig r;
  Arrange(r, {kTwo, 5, 3, {.red = 5, .blueTray = 15}});
  TrayPress(r.s, r.f, 15, kLeft, r.sound);
  EXPECT_EQ(r.s.Pieces[3].PosX, 64);
  EXPECT_EQ(r.s.Pieces[3].PosY, 64);
  EXPECT_EQ(r.s.Pieces[3].Slot, 15);
  EXPECT_EQ(r.s.Pieces[5].CellPiece, kEmpty);
}

// Double clicks: the press, then the replay of the platform's DblClick.
struct Input {
  // Board inputs read where as a cell, tray inputs as a slot. BoardDbl ignores it and uses the
  // corner stored by the last board press, and button counts only for the two plain presses.
  enum Kind { Board, BoardDbl, Tray, TrayDbl } kind;
  int where;
  int button = kLeft;
};

// The order matters: the press stores the corner that the replay then uses.
std::vector<Input> BoardDouble(int cell) { return {{Input::Board, cell}, {Input::BoardDbl, cell}}; }
std::vector<Input> TrayDouble(int slot) { return {{Input::Tray, slot}, {Input::TrayDbl, slot}}; }

void Apply(Rig& r, const Input& in) {
  switch (in.kind) {
    case Input::Board:
      // A different point inside the cell than in the table test: cell 6 is pressed at (161,
      // 66.5), close to its top edge.
      BoardPress(r.s, r.f, in.button, 64.0f * (in.where % 4) + 33.0f, 64.0f * (in.where / 4) + 2.5f, r.sound);
      break;
    case Input::BoardDbl: BoardDblClick(r.s, r.f, r.sound); break;
    case Input::Tray: TrayPress(r.s, r.f, in.where, in.button, r.sound); break;
    case Input::TrayDbl: TrayDblClick(r.s, r.f, in.where, r.sound); break;
  }
}

// The outcome describes the state after the last input. Its moves are the net change from the
// start, while its sounds are collected over all the inputs.
struct SequenceCase {
  const char* name;
  Start start;
  std::vector<Input> inputs;
  Outcome out;
};

TEST(Selection, DoubleClicksAndSequences) {
  // From stage 0, slot 7 picks tile 1 (stage 3), cell 12 is marked (4) and then confirmed (1).
  // Slot 5 is free because tile 3 lies on the board, so it is marked (5) and confirmed (3). Slot 0
  // then picks tile 0, still in stage 3. The net change is tile 1 from S(7) to S(5).
  const std::vector<Input> round = {{Input::Tray, 7}, {Input::Board, 12}, {Input::Board, 12},
                                    {Input::Tray, 5}, {Input::Tray, 5},   {Input::Tray, 0}};
  const std::vector<SequenceCase> cases = {
      {"board, stage 1, empty cell: moved at once",
       {kTwo, 1, 3, {.red = 5}},
       BoardDouble(6),
       {1, 3, {.red = 6}, {{3, 6}}, {54, 54}}},
      {"board, stage 1, occupied cell: swapped at once",
       {kTwo, 1, 3, {.red = 5}},
       BoardDouble(10),
       {1, 3, {.red = 10}, {{3, 10}, {9, 5}}, {54, 54}}},
      {"board, stage 3, empty cell: placed at once",
       {kTwo, 3, 1, {.redTray = 7}},
       BoardDouble(6),
       {1, 1, {.red = 6}, {{1, 6}}, {54, 54}}},
      {"board, stage 3, occupied cell: placed, the cell's tile to the freed slot",
       {kTwo, 3, 1, {.redTray = 7}},
       BoardDouble(10),
       {1, 1, {.red = 10}, {{1, 10}, {9, S(7)}}, {54, 54}}},
      {"board, stage 0, occupied cell: picked once",
       {kTwo},
       BoardDouble(5),
       {1, 3, {.red = 5}, {}, {54, 54}}},
      {"tray, stage 1, empty slot: moved in at once",
       {kTwo, 1, 3, {.red = 5}},
       TrayDouble(15),
       {3, 3, {.redTray = 15, .redTrayW = 69}, {{3, S(15)}}, {54, 54}}},
      {"tray, stage 0, occupied slot: picked once",
       {kTwo},
       TrayDouble(7),
       {3, 1, {.redTray = 7}, {}, {54, 54}}},
      {"tray, stage 5, another empty slot: moved in there",
       {kTwo, 5, 3, {.red = 5, .blueTray = 15}},
       TrayDouble(5),
       {3, 3, {.redTray = 5, .redTrayW = 69}, {{3, S(5)}}, {54, 54}}},
      {"tray, stage 5, occupied slot: refused twice",
       {kTwo, 5, 3, {.red = 5, .blueTray = 15}},
       TrayDouble(7),
       {5, 3, {.red = 5, .blueTray = 15}, {}, {56, 56}}},
      {"tray, stage 2: silent twice",
       {kTwo, 2, 3, {.red = 5, .blue = 6}},
       TrayDouble(7),
       {2, 3, {.red = 5, .blue = 6}, {}, {}}},
      {"a round trip: tray, board, back to the tray, then another pick",
       {kTwo},
       round,
       {3, 0, {.redTray = 0}, {{1, S(5)}}, {54, 54, 54, 54, 54, 54}}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    Arrange(r, c.start);
    const auto before = Places(r.s);
    const auto mirrors = Mirrors(r.s);
    for (const Input& in : c.inputs) Apply(r, in);
    Check(r, before, mirrors, c.out);
  }
}

// Sounds are played before anything changes.
TEST(Selection, SoundComesFirst) {
  // The callback reads the live state at the moment a sound is played, so its text shows whether
  // the handler had already changed something.
  Rig r;
  Arrange(r, {kTwo, 5, 3, {.red = 5, .blueTray = 15}});
  std::vector<std::string> heard;
  const SoundFn snoop = [&](int id) {
    heard.push_back(std::to_string(id) + " stage " + std::to_string(r.s.SelStage) + " fresh " +
                    std::to_string(r.s.BoardFresh) + " col " + std::to_string(r.s.ClickCol) + " slot15 " +
                    std::to_string(r.s.Pieces[15].SlotPiece));
  };
  // The press at (10, 10) snaps to column 0, so a different old value is needed to tell before
  // from after.
  r.s.ClickCol = 2;
  BoardPress(r.s, r.f, kLeft, 10, 10, snoop);
  TrayPress(r.s, r.f, 15, kLeft, snoop);
  // The first line still has the old flag and column. The second shows that the first press did
  // take effect afterwards, and that slot 15 was still empty when the confirming press sounded. A
  // board press in stage 5 leaves the stage alone, which is why the tray press can still confirm.
  EXPECT_EQ(heard, (std::vector<std::string>{"54 stage 5 fresh -1 col 2 slot15 99",
                                             "54 stage 5 fresh 0 col 0 slot15 99"}));
}

struct SnapCase {
  float x, y;
  int col, row;
};

// Round to the nearest pixel (halves to even), \ 64, and never off the board.
TEST(BoardPress, SnapToCell) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Worked through: 63.5 rounds to 64 and gives column 1, while 63.4 rounds to 63 and gives column
  // 0. 255.6 rounds to 256, which would be column 4 and is held at 3. Negative values end at 0,
  // infinities at the nearest edge, and a value that is not a number at 0.
  const std::vector<SnapCase> cases = {
      {255, 255, 3, 3},     {0, 0, 0, 0},           {31.5f, 0, 0, 0},     {95.5f, 0, 1, 0},
      {63.5f, 62.5f, 1, 0}, {127.5f, 191.5f, 2, 3}, {63.4f, 64.5f, 0, 1}, {256, 256, 3, 3},
      {255.6f, 0, 3, 0},    {-0.6f, -1, 0, 0},      {-64, -200, 0, 0},    {1e9f, -1e9f, 3, 0},
      {inf, -inf, 3, 0},    {nan, nan, 0, 0},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
    const int cell = c.col + 4 * c.row;

    // Middle button: only the click point and BoardFresh change.
    {
      Rig r;
      Arrange(r, {kTwo, 2, 3, {.red = 5, .blue = 6, .blueTray = 15}});
      // A full copy of the records, so that any field changed by a middle press is caught, not
      // just places.
      const auto pieces = r.s.Pieces;
      const std::string frames = r.FramesShown();
      BoardPress(r.s, r.f, kMiddle, c.x, c.y, r.sound);
      EXPECT_EQ(r.s.ClickCol, c.col);
      EXPECT_EQ(r.s.ClickRow, c.row);
      EXPECT_EQ(r.s.ClickX, 64.0f * c.col);
      EXPECT_EQ(r.s.ClickY, 64.0f * c.row);
      EXPECT_EQ(r.s.BoardFresh, kFalse);
      EXPECT_EQ(r.s.Pieces, pieces);
      EXPECT_EQ(r.FramesShown(), frames);
      EXPECT_EQ(r.s.SelStage, 2);
      EXPECT_TRUE(r.sounds.empty());
    }
    // A left press confirming a move lands the tile on the snapped cell.
    {
      Rig r;
      // Tile 3 starts on cell 9, which no case snaps to, so the red and blue frames stand on
      // different cells and the target is empty. If the press snapped to a wrong cell, it would
      // not confirm the mark and the stage would stay 2.
      Arrange(r, {{{3, 9}}, 2, 3, {.red = 9, .blue = cell}});
      BoardPress(r.s, r.f, kLeft, c.x, c.y, r.sound);
      EXPECT_EQ(r.s.SelStage, 1);
      EXPECT_EQ(r.s.Pieces[cell].CellPiece, 3);
      EXPECT_EQ(r.s.Pieces[3].PosX, 64 * c.col);
      EXPECT_EQ(r.s.Pieces[3].PosY, 64 * c.row);
      EXPECT_EQ(Broken(r.s), "");
    }
  }
}

TEST(Frames, ReadBackFromPositions) {
  Rig r;
  for (int k = 0; k < 16; ++k) {
    // Both widths are used in turn, because the slot has to be found from the frame's position
    // whichever width it has.
    PutFrameOnSlot(r.redTray, k, k % 2 ? 69 : 68);
    EXPECT_EQ(RedTraySlot(r.f), k);
    EXPECT_EQ(r.redTray.Left, 68 * k + 1);
    PutFrameOnCell(r.red, k);
    EXPECT_EQ(RedBoardCell(r.f), k);
  }
  ParkFrames(r.f);
  EXPECT_EQ(RedBoardCell(r.f), kNoPlace);
  EXPECT_EQ(BlueBoardCell(r.f), kNoPlace);
  EXPECT_EQ(RedTraySlot(r.f), kNoPlace);
  EXPECT_EQ(BlueTraySlot(r.f), kNoPlace);
}

// Parking may change only the position. The blue board frame is never placed here, so its 64 comes
// from the Rig's start-up size, while the tray frames keep the size of their last placing, 69 or
// 68 wide.
TEST(Frames, ParkingKeepsSizes) {
  Rig r;
  PutFrameOnCell(r.red, 15);
  PutFrameOnSlot(r.redTray, 3, 69);
  PutFrameOnSlot(r.blueTray, 4, 68);
  ParkFrames(r.f);
  EXPECT_EQ(r.FramesShown(), "-- -- -- --");
  EXPECT_EQ(r.red.Width, 64);
  EXPECT_EQ(r.blue.Height, 64);
  EXPECT_EQ(r.redTray.Width, 69);
  EXPECT_EQ(r.redTray.Height, 69);
  EXPECT_EQ(r.blueTray.Width, 68);
}

// Picture choice: the board shows the solved picture, the thumbnails lie in
// slots 0 to 2 and every slot reads empty.
void SetUpChoosing(Rig& r, uint8_t picture, const Fr& frames) {
  for (int i = 0; i < 16; ++i) {
    PieceRec& p = r.s.Pieces[i];
    // The values are given by position and must follow the order of the fields in PieceRec. Tile i
    // lies on its own cell i, and the last value marks slot i as empty.
    p = PieceRec{static_cast<int16_t>(64 * (i % 4)),
                 static_cast<int16_t>(64 * (i / 4)),
                 0,
                 static_cast<uint8_t>(i),
                 1,
                 static_cast<uint8_t>(i),
                 kEmpty};
  }
  r.s.Mode = kModeChoose;
  r.s.SelStage = 0;
  r.s.SaveRec.Picture = picture;
  r.Place(frames);
}

// Pictures are numbered from 1, with 0 for none chosen yet, so a left press on slot k is expected
// to store k + 1: slot 1 stores 2.
struct PictureCase {
  const char* name;
  uint8_t picture;
  Fr frames;
  int slot;
  int button;
  PictureChoice choice;
  uint8_t pictureAfter;
  Fr framesAfter;
  std::vector<int> sounds;
};

TEST(TrayPress, PictureChoice) {
  const std::vector<PictureCase> cases = {
      {"first choice", 0, {}, 1, kLeft, PictureChoice::Choose, 2, {.redTray = 1}, {54}},
      {"another thumbnail", 2, {.redTray = 1}, 0, kLeft, PictureChoice::Choose, 1, {.redTray = 0}, {54}},
      {"the same thumbnail again restarts it",
       3,
       {.redTray = 2},
       2,
       kLeft,
       PictureChoice::Choose,
       3,
       {.redTray = 2},
       {54}},
      {"right click keeps the picture", 2, {.redTray = 1}, 1, kRight, PictureChoice::None, 2, {}, {56}},
      {"right click on another thumbnail", 2, {.redTray = 1}, 0, kRight, PictureChoice::None, 2, {}, {56}},
      {"a slot past the thumbnails chooses nothing",
       2,
       {.redTray = 1},
       3,
       kLeft,
       PictureChoice::None,
       2,
       {.redTray = 1},
       {54}},
  };
  for (const bool replay : {false, true}) {
    for (const PictureCase& c : cases) {
      if (replay && c.button != kLeft) continue;
      SCOPED_TRACE(std::string(c.name) + (replay ? " (double-click replay)" : ""));
      Rig r;
      SetUpChoosing(r, c.picture, c.frames);
      // Choosing a picture must leave the tiles alone, so the records are compared as a whole
      // afterwards.
      const auto pieces = r.s.Pieces;
      const PictureChoice got =
          replay ? TrayDblClick(r.s, r.f, c.slot, r.sound) : TrayPress(r.s, r.f, c.slot, c.button, r.sound);
      EXPECT_EQ(got, c.choice);
      EXPECT_EQ(r.s.SaveRec.Picture, c.pictureAfter);
      EXPECT_EQ(r.FramesShown(), Expected(c.framesAfter));
      EXPECT_EQ(r.sounds, c.sounds);
      EXPECT_EQ(r.s.SelStage, 0);
      EXPECT_EQ(r.s.Pieces, pieces);
    }
  }
}

// The replay lands on the thumbnail just chosen and is reported as a choice again, so a caller
// gets Choose twice for one double click and must cope with that.
TEST(TrayPress, DoubleClickOnThumbnailChoosesTwice) {
  Rig r;
  SetUpChoosing(r, 0, {});
  EXPECT_EQ(TrayPress(r.s, r.f, 0, kLeft, r.sound), PictureChoice::Choose);
  EXPECT_EQ(TrayDblClick(r.s, r.f, 0, r.sound), PictureChoice::Choose);
  EXPECT_EQ(r.s.SaveRec.Picture, 1);
  EXPECT_EQ(r.FramesShown(), Expected({.redTray = 0}));
  EXPECT_EQ(r.sounds, (std::vector<int>{54, 54}));
}

// Stage 3 while choosing (only a table with tiles in the thumbnail slots
// gets there): picking another occupied slot chooses its picture again.
TEST(TrayPress, RechooseFromStageThree) {
  Rig r;
  SetUpChoosing(r, 1, {.redTray = 0});
  auto toSlot = [&](int tile, int k) {
    // Clears the cell while the position still names it: tile 5 at (64, 64) gives 1 + 4 = 5. The
    // reverse of LayOnCell, except that the position is left as it was.
    r.s.Pieces[r.s.Pieces[tile].PosX / 64 + 4 * (r.s.Pieces[tile].PosY / 64)].CellPiece = kEmpty;
    r.s.Pieces[tile].OnBoard = 0;
    r.s.Pieces[tile].Slot = static_cast<uint8_t>(k);
    r.s.Pieces[k].SlotPiece = static_cast<uint8_t>(tile);
  };
  // Slot 0 gets the tile that counts as picked, slot 2 another one, and slot 1 stays empty, which
  // gives one slot for each of the three presses below.
  toSlot(5, 0);
  toSlot(6, 2);
  r.s.SelStage = 3;
  r.s.SelPiece = 5;
  ASSERT_EQ(Broken(r.s), "");
  EXPECT_EQ(TrayPress(r.s, r.f, 0, kLeft, r.sound), PictureChoice::None) << "already picked";
  EXPECT_EQ(TrayPress(r.s, r.f, 1, kLeft, r.sound), PictureChoice::None) << "empty slot";
  EXPECT_EQ(r.s.SaveRec.Picture, 1);
  EXPECT_EQ(TrayPress(r.s, r.f, 2, kLeft, r.sound), PictureChoice::Rechoose);
  EXPECT_EQ(r.s.SaveRec.Picture, 3);
  EXPECT_EQ(r.s.SelPiece, 6);
  EXPECT_EQ(r.s.SelStage, 3);
  EXPECT_EQ(r.FramesShown(), Expected({.redTray = 2}));
  EXPECT_EQ(r.sounds, (std::vector<int>{54, 54, 54}));
}

// What each stage promises about the frames, read from the frames alone.
std::string SelectionBroken(const Rig& r) {
  const State& s = r.s;
  // Each is a place number, or kNoPlace when the frame is parked, so the checks below compare
  // where frames stand with what the table says lies there.
  const int red = RedBoardCell(r.f), blue = BlueBoardCell(r.f);
  const int redTray = RedTraySlot(r.f), blueTray = BlueTraySlot(r.f);
  const bool picked = s.SelPiece < 16;
  // The frame is tested against kNoPlace before it is used as an index.
  const bool pickOnCell = picked && red != kNoPlace && s.Pieces[red].CellPiece == s.SelPiece;
  const bool pickInSlot = picked && redTray != kNoPlace && s.Pieces[redTray].SlotPiece == s.SelPiece;
  // A blue tray frame may be left over from an earlier mark, as after a placement from stage 4.
  // Stages 1, 2 and 4 accept that as long as its slot is empty; stage 3 wants it parked and stage
  // 5 wants it standing.
  const bool blueTrayOk = blueTray == kNoPlace || s.Pieces[blueTray].SlotPiece == kEmpty;
  // Stays false for a stage outside 0..5, so an unknown stage is reported as broken.
  bool ok = false;
  switch (s.SelStage) {
    // SelPiece is not looked at, because dropping a selection leaves the old tile number in it.
    case 0: ok = r.FramesShown() == "-- -- -- --"; break;
    case 1: ok = pickOnCell && blue == kNoPlace && redTray == kNoPlace && blueTrayOk; break;
    case 2: ok = pickOnCell && blue != kNoPlace && blue != red && redTray == kNoPlace && blueTrayOk; break;
    case 3: ok = pickInSlot && red == kNoPlace && blue == kNoPlace && blueTray == kNoPlace; break;
    case 4: ok = pickInSlot && red == kNoPlace && blue != kNoPlace && blueTrayOk; break;
    case 5:
      ok = pickOnCell && blue == kNoPlace && redTray == kNoPlace && blueTray != kNoPlace && blueTrayOk;
      break;
  }
  return ok ? "" : "stage " + std::to_string(s.SelStage) + " with frames " + r.FramesShown();
}

TEST(Selection, RandomClicksKeepTheTableWhole) {
  Rig r;
  Arrange(r, {});
  // A fixed seed, so a failing step number can be reached again with the same standard library.
  std::mt19937 rng(20241224);
  // Reaches a little past the board on each side, and the slots below include -1 and 16, so
  // presses that must be clamped or ignored are mixed in.
  std::uniform_real_distribution<float> coord(-3.0f, 259.0f);
  std::uniform_int_distribution<int> slot(-1, 16);
  std::uniform_int_distribution<int> percent(0, 99);
  std::set<int> stagesSeen;
  bool boardMove = false, toBoard = false, toTray = false;

  for (int step = 0; step < 20000; ++step) {
    const auto before = Places(r.s);
    const int roll = percent(rng);
    // Gives 80 % left, 8 % right and 6 % middle presses. The remaining 6 % get 0, which stands for
    // a left double click.
    const int button = roll < 80 ? kLeft : roll < 88 ? kRight : roll < 94 ? kMiddle : 0;
    const bool dbl = button == 0;
    // Raised again at each step; otherwise only the first board press would prove that it clears
    // the flag.
    r.s.BoardFresh = kTrue;
    if (percent(rng) < 50) {
      // Quarter pixels, so halves and the board's edges come up too.
      const float x = std::round(coord(rng) * 4) / 4, y = std::round(coord(rng) * 4) / 4;
      BoardPress(r.s, r.f, dbl ? kLeft : button, x, y, r.sound);
      if (dbl) BoardDblClick(r.s, r.f, r.sound);
      ASSERT_EQ(r.s.BoardFresh, kFalse);
      ASSERT_LE(r.s.ClickCol, 3);
      ASSERT_LE(r.s.ClickRow, 3);
    } else {
      const int k = slot(rng);
      TrayPress(r.s, r.f, k, dbl ? kLeft : button, r.sound);
      if (dbl) TrayDblClick(r.s, r.f, k, r.sound);
    }
    // Checked after each step, with ASSERT, so the run stops at the first step that breaks
    // something and names it.
    ASSERT_EQ(StateBroken(r.s), "") << "after step " << step;
    ASSERT_EQ(SelectionBroken(r), "") << "after step " << step;
    stagesSeen.insert(r.s.SelStage);
    const auto after = Places(r.s);
    for (int p = 0; p < 16; ++p) {
      if (after[p] == before[p]) continue;
      // Places below 16 are cells, the rest slots. One step can set two flags: placing a tray tile
      // on an occupied cell sends that cell's tile to the tray.
      boardMove |= before[p] < 16 && after[p] < 16;
      toBoard |= before[p] >= 16 && after[p] < 16;
      toTray |= before[p] < 16 && after[p] >= 16;
    }
  }
  // Guards the test itself: if the random clicks never reached some stage or kind of move, the
  // checks above would pass without having tried it.
  EXPECT_EQ(stagesSeen, (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(boardMove && toBoard && toTray) << "the run must exercise every kind of move";
}

}  // namespace
}  // namespace kel
