/*
 * Checks a game state for contradictions and describes each one in text, so an empty result means
 * the state holds. The table check goes both ways: from each tile to the place it claims, then
 * from each place back to the tile it names. The whole-state check first decides whether the
 * tray's entries count, passes that on to the table check, then tests the mode, stage and flags.
 * Nothing is changed, and one broken state can give several reasons in a row.
 */
#include "core/invariants.h"

#include <string>

namespace kel {

namespace {

// The reasons as plain text: a string stream would bring the C++ streams
// and their locales, half a megabyte of code, into the game.
struct Why {
  std::string text;
  Why& operator<<(const char* s) {
    text += s;
    return *this;
  }
  Why& operator<<(const std::string& s) {
    text += s;
    return *this;
  }
  Why& operator<<(int n) {
    text += std::to_string(n);
    return *this;
  }
  std::string str() const { return text; }
};

}  // namespace

std::string TableBroken(const State& s, bool slots) {
  Why why;
  int occupied = 0;
  for (int p = 0; p < 16; ++p) {
    const PieceRec& r = s.Pieces[p];
    if (r.OnBoard == 1) {
      const bool onGrid = r.PosX >= 0 && r.PosX <= 192 && r.PosX % 64 == 0 && r.PosY >= 0 && r.PosY <= 192 &&
                          r.PosY % 64 == 0;
      if (!onGrid) {
        why << "piece " << p << " off the grid at " << r.PosX << "," << r.PosY << "; ";
        // Without a grid position there is no cell to compute, and the index below could leave the
        // table.
        continue;
      }
      // PosX 128 and PosY 64 give 2 + 4 * 1 = cell 6.
      const int c = r.PosX / 64 + 4 * (r.PosY / 64);
      if (s.Pieces[c].CellPiece != p) why << "piece " << p << " not in its cell " << c << "; ";
    } else if (r.OnBoard == 0) {
      if (r.Slot > 15 || s.Pieces[r.Slot].SlotPiece != p)
        why << "piece " << p << " not in its slot " << int(r.Slot) << "; ";
    } else {
      why << "piece " << p << " OnBoard " << int(r.OnBoard) << "; ";
    }
  }
  for (int i = 0; i < 16; ++i) {
    // Row i serves two unrelated purposes here: its CellPiece belongs to cell i and its SlotPiece
    // to slot i, not to tile i.
    const uint8_t c = s.Pieces[i].CellPiece;
    if (c != kEmpty) {
      ++occupied;
      // A number past 15 borrows row 0 to keep the reference in bounds; the test below still
      // reports it.
      const PieceRec& r = s.Pieces[c < 16 ? c : 0];
      if (c > 15 || r.OnBoard != 1 || r.PosX != 64 * (i % 4) || r.PosY != 64 * (i / 4))
        why << "cell " << i << " names " << int(c) << " which is elsewhere; ";
    }
    const uint8_t k = s.Pieces[i].SlotPiece;
    if (!slots) continue;
    if (k != kEmpty) {
      ++occupied;
      const PieceRec& r = s.Pieces[k < 16 ? k : 0];
      if (k > 15 || r.OnBoard != 0 || r.Slot != i)
        why << "slot " << i << " names " << int(k) << " which is elsewhere; ";
    }
  }
  if (slots ? occupied != 16 : occupied > 16) why << occupied << " places occupied; ";
  return why.str();
}

std::string StateBroken(const State& s) {
  Why why;
  // With every tile on the board (picture choice, or a Start pressed but
  // not yet released) the tray's entries are leftovers the deal overwrites.
  bool inTray = false;
  for (const PieceRec& r : s.Pieces) inTray |= r.OnBoard != 1;
  why << TableBroken(s, inTray);
  switch (s.Mode) {
    case kModeChoose:
    case kModePlay:
    case kModeLoadMenuChoose:
    case kModeLoadMenuPlay:
    case kModeQuitSave:
    case kModeEndMenu: break;
    default: why << "Mode " << int(s.Mode) << "; ";
  }
  if (s.SelStage > 5) why << "SelStage " << int(s.SelStage) << "; ";
  if (s.Paused != kFalse && s.Paused != kTrue) why << "Paused " << s.Paused << "; ";
  if (s.BoardFresh != kFalse && s.BoardFresh != kTrue) why << "BoardFresh " << s.BoardFresh << "; ";
  return why.str();
}

}  // namespace kel
