// save.dat as arbitrary bytes: decoding never reads out of bounds, what it
// decodes encodes back to itself, and ReadRecord of the same bytes in a file
// gives the same record.
#include <cstdint>

#include "core/records.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const SaveRecord r = DecodeSaveRecord(data, size);
  KEL_FUZZ_CHECK(r.State.size() <= kMaxStoredText);
  const std::vector<uint8_t> again = EncodeSaveRecord(r);
  KEL_FUZZ_CHECK(DecodeSaveRecord(again.data(), again.size()) == r);
  // A whole record reads exactly its own bytes; anything after it is ignored.
  if (again.size() <= size && r.State.size() > 0)
    KEL_FUZZ_CHECK(std::equal(again.begin(), again.end(), data));

  const auto& dir = fuzz::Scratch();
  fuzz::PutFile(dir / "save.dat", data, size);
  State s;
  s.SaveRec.Version = 1234;  // must be overwritten
  ReadRecord(dir, "save.dat", 0, s);
  KEL_FUZZ_CHECK(s.SaveRec == r);
  return 0;
}
