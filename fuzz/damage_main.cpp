// Every truncation and every single-bit flip of one valid save.dat, each
// loaded through the game by the save_load target's checks: a consistent
// game or the damage reported once, never a crash or an index out of range.
//
// usage: kel-save-damage SAVE.DAT [SHARD SHARDS]
//   only the variants whose number is SHARD modulo SHARDS, so the cases can
//   run side by side.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern long kel_fuzz_loaded, kel_fuzz_damaged;  // kept by the target

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: kel-save-damage SAVE.DAT [SHARD SHARDS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> valid{std::istreambuf_iterator<char>(in), {}};
  if (valid.size() < 8) {
    std::fprintf(stderr, "kel-save-damage: %s is no save.dat\n", argv[1]);
    return 2;
  }
  const long shard = argc == 4 ? std::atol(argv[2]) : 0, shards = argc == 4 ? std::atol(argv[3]) : 1;
  long number = 0, run = 0;
  auto feed = [&](const std::vector<uint8_t>& bytes, const char* what, size_t at, int bit) {
    if (number++ % shards != shard) return;
    // Named first, so a crash says which variant did it.
    std::fprintf(stderr, "%s at byte %zu bit %d\n", what, at, bit);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++run;
  };
  for (size_t n = 0; n <= valid.size(); ++n)
    feed(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(n)), "cut", n, -1);
  for (size_t i = 0; i < valid.size(); ++i)
    for (int b = 0; b < 8; ++b) {
      std::vector<uint8_t> flipped = valid;
      flipped[i] ^= static_cast<uint8_t>(1u << b);
      feed(flipped, "flip", i, b);
    }
  std::printf("%ld variants of %zu bytes: %ld loaded as a game, %ld reported damaged\n", run, valid.size(),
              kel_fuzz_loaded, kel_fuzz_damaged);
  return 0;
}
