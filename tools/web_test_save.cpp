// Writes save.dat of a picture-1 game one clock tick from its clear, for
// the browser tests: `kel-web-test-save FILE`.
#include <cstdio>
#include <fstream>

#include "saved_games.h"

int main(int argc, char** argv) {
  using namespace kel;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kel-web-test-save FILE\n");
    return 2;
  }
  const auto bytes = saved_games::AlmostCleared();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
