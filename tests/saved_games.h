// Saved games that tests start from, shared with the browser tests' helper.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records.h"
#include "core/rules.h"
#include "core/state.h"
#include "core/random.h"
#include "store/save_codec.h"

namespace kel::saved_games {

// save.dat of a picture-1 game one clock tick from its clear.
inline std::vector<uint8_t> AlmostCleared() {
  State s;
  SolvedLayout(s.Pieces);
  for (PieceRec& p : s.Pieces) p.SlotPiece = kEmpty;
  Random rng(5);
  s.SaveRec.Version = 91;
  s.SaveRec.Minutes = 4;
  s.SaveRec.Seconds = 30;
  s.SaveRec.Picture = 1;
  s.SaveRec.State = EncodeState(s.Pieces, rng, 1);
  return EncodeSaveRecord(s.SaveRec);
}

}  // namespace kel::saved_games
