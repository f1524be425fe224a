// score.dat as arbitrary bytes: decoding never reads out of bounds, what it
// decodes encodes back to itself, and ReadRecord of the same bytes in a file
// gives the same record.
#include <cstdint>

#include "core/records.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const ScoreRecord r = DecodeScoreRecord(data, size);
  for (const std::string& t : r.BestTimes) KEL_FUZZ_CHECK(t.size() <= kMaxStoredText);
  const std::vector<uint8_t> again = EncodeScoreRecord(r);
  KEL_FUZZ_CHECK(DecodeScoreRecord(again.data(), again.size()) == r);
  KEL_FUZZ_CHECK(again.size() >= 31);  // the flag and fifteen counts

  const auto& dir = fuzz::Scratch();
  fuzz::PutFile(dir / "score.dat", data, size);
  State s;
  s.ScoreRec.Cleared = 77;  // must be overwritten
  ReadRecord(dir, "score.dat", 1, s);
  KEL_FUZZ_CHECK(s.ScoreRec == r);
  return 0;
}
