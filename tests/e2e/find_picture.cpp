// Where a picture lies, pixel for pixel, within a bigger one (a screenshot
// of a whole screen): for windows whose place no X query can tell, such as
// a Wayland client's inside a nested compositor. Both are binary PPM (P6),
// as ImageMagick writes them.
//
// usage: kel-find-picture SCREEN.ppm PICTURE.ppm
// Prints "X Y" of the first place where PICTURE matches exactly and exits
// 0; exits 1 when it is nowhere, 2 on a bad file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// One whitespace-separated number of the header, skipping comments.
bool HeaderNumber(std::istream& in, int& v) {
  for (;;) {
    int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> v);
}

bool Read(const char* path, Image& img) {
  std::ifstream in(path, std::ios::binary);
  char magic[2];
  int max = 0;
  if (!in.read(magic, 2) || std::memcmp(magic, "P6", 2) != 0) return false;
  if (!HeaderNumber(in, img.w) || !HeaderNumber(in, img.h) || !HeaderNumber(in, max) || max != 255)
    return false;
  if (img.w <= 0 || img.h <= 0 || img.w > 16384 || img.h > 16384) return false;
  in.get();  // the one whitespace after the header
  img.rgb.resize(static_cast<size_t>(img.w) * img.h * 3);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<long>(img.rgb.size())));
}

bool MatchesAt(const Image& big, const Image& small, int x, int y) {
  for (int r = 0; r < small.h; ++r)
    if (std::memcmp(big.At(x, y + r), small.At(0, r), static_cast<size_t>(small.w) * 3) != 0) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Image big, small;
  if (argc != 3 || !Read(argv[1], big) || !Read(argv[2], small)) {
    std::fprintf(stderr, "usage: kel-find-picture SCREEN.ppm PICTURE.ppm (binary PPM)\n");
    return 2;
  }
  for (int y = 0; y + small.h <= big.h; ++y)
    for (int x = 0; x + small.w <= big.w; ++x)
      if (std::memcmp(big.At(x, y), small.At(0, 0), 3) == 0 && MatchesAt(big, small, x, y)) {
        std::printf("%d %d\n", x, y);
        return 0;
      }
  return 1;
}
