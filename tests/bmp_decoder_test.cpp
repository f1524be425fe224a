// The plain BMP reader (the browser build's) gives SDL's pixels for every
// bitmap the game ships, and refuses damaged files without reading past them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gfx/bmp_decoder.h"
#include "platform/host/resources.h"

namespace kel::platform {
namespace {

// Gives an empty vector when the file can't be opened.
std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes each .bmp under the assets folder with both readers. The sizes are asserted before the
// pixels, so a mismatch is reported as what it is.
TEST(BmpDecoder, SameAsSdlForEveryAsset) {
  int files = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(std::string(KEL_SOURCE_DIR) + "/assets")) {
    if (e.path().extension() != ".bmp") continue;
    auto bytes = ReadAll(e.path());
    Surface sdl, mine;
    ASSERT_TRUE(DecodeBmp(bytes.data(), bytes.size(), sdl)) << e.path();
    ASSERT_TRUE(DecodeBmpPlain(bytes.data(), bytes.size(), mine)) << e.path();
    ASSERT_EQ(sdl.Width(), mine.Width()) << e.path();
    ASSERT_EQ(sdl.Height(), mine.Height()) << e.path();
    EXPECT_EQ(sdl.Pixels(), mine.Pixels()) << e.path();
    ++files;
  }
  // Without this, a folder holding no bitmaps would pass with nothing compared.
  EXPECT_GT(files, 0);
}

TEST(BmpDecoder, RefusesDamagedFiles) {
  auto good = ReadAll(std::string(KEL_SOURCE_DIR) + "/assets/bitmaps/04.bmp");
  // The patches below write up to byte 33 and one case copies the first 54, so the good file must
  // be longer than that.
  ASSERT_GT(good.size(), 100u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Returns a copy of the good file with the bytes from at onwards replaced, so each case has a
  // single fault. It doesn't check the range.
  auto with = [&](size_t at, std::vector<uint8_t> v) {
    auto b = good;
    for (size_t i = 0; i < v.size(); ++i) b[at + i] = v[i];
    return b;
  };
  // Multi-byte fields are lowest byte first. The pixel offset becomes 0x7FFFFFF0, where adding the
  // size of a 64 x 32 picture no longer fits a signed 32-bit number, and the width becomes
  // 0x7FFFFFFF, so the size arithmetic is tested as well as the comparisons.
  std::vector<Case> cases = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
      {"not BMP", with(0, {'X', 'X'})},
      {"pixels past the end", with(10, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"huge width", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"zero height", with(22, {0, 0, 0, 0})},
      {"RLE", with(30, {1, 0, 0, 0})},
      {"12 bits", with(28, {12, 0})},
      {"info past the end", with(14, {0xFF, 0xFF, 0, 0})},
  };
  for (const auto& c : cases) {
    Surface s;
    EXPECT_FALSE(DecodeBmpPlain(c.bytes.data(), c.bytes.size(), s)) << c.what;
  }
  Surface s;
  // No data at all must be refused too.
  EXPECT_FALSE(DecodeBmpPlain(nullptr, 0, s));
}

}  // namespace
}  // namespace kel::platform
