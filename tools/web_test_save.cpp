// Writes save.dat of a picture-1 game one clock tick from its clear, for
// the browser tests: `kel-web-test-save FILE`.
#include <cstdio>
#include <fstream>

#include "core/records.h"
#include "core/rules.h"
#include "core/state.h"
#include "platform/random.h"
#include "store/save_codec.h"

int main(int argc, char** argv) {
  using namespace kel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kel-web-test-save FILE\n");
    return 2;
  }
  State s;
  SolvedLayout(s.Pieces);
  for (PieceRec& p : s.Pieces) p.SlotPiece = kEmpty;
  platform::Random rng(5);
  s.SaveRec.Version = 91;
  s.SaveRec.Minutes = 4;
  s.SaveRec.Seconds = 30;
  s.SaveRec.Picture = 1;
  s.SaveRec.State = EncodeState(s.Pieces, rng, 1);
  const auto bytes = EncodeSaveRecord(s.SaveRec);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
