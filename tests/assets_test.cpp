// Checks the committed art and sounds against the catalogue: sizes, pixel format,
// palettes, the masked sprites' rules and the WAVE headers. The files are read
// by hand here, so the test does not lean on the loader it is meant to feed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A path that can't be opened gives an empty vector, not an error, so callers check the size
// before they index into the bytes.
std::vector<uint8_t> readFile(const std::string& rel) {
  std::ifstream in(std::string(KEL_SOURCE_DIR) + "/" + rel, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// BMP and WAVE store numbers lowest byte first. The top byte is widened to uint32_t before the
// shift, because a promoted int can't hold a value of 128 or more shifted left by 24. There is no
// bounds check: the caller must know that at + 3 lies inside d.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
  // Orders by red, then green, then blue. std::set<Rgb> needs an ordering, and the cursor test
  // collects its colours in one.
  bool operator<(const Rgb& o) const { return std::array{r, g, b} < std::array{o.r, o.g, o.b}; }
};
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kMagenta{255, 0, 255};

// An uncompressed 8-bit BMP with a 40-byte info header, rows stored bottom-up.
struct Bmp {
  int w = 0, h = 0, bpp = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> index;  // top row first
  // Both lookups are checked, so an empty bitmap or an index beyond the palette throws. An x of w
  // or more on an upper row doesn't throw: it lands in the next row, so callers keep x below w.
  Rgb at(int x, int y) const { return palette.at(index.at(size_t(y) * w + x)); }
};

// Reads the header fields at their fixed offsets and reports what is wrong as test failures. A
// file that fails early still gives a Bmp, with whatever fields were read by then and no pixels,
// so a caller must check the size before calling at().
Bmp readBmp(const std::string& rel) {
  Bmp b;
  const auto d = readFile(rel);
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed offsets read
  // below, up to 46 + 3, are all inside the data.
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
    ADD_FAILURE() << rel << ": missing or not a BMP";
    return b;
  }
  EXPECT_EQ(le32(d, 14), 40u) << rel << ": info header size";
  b.w = int(le32(d, 18));
  b.h = int(le32(d, 22));
  EXPECT_GT(b.h, 0) << rel << ": rows must be stored bottom-up";
  EXPECT_EQ(le16(d, 26), 1) << rel << ": planes";
  b.bpp = le16(d, 28);
  EXPECT_EQ(le32(d, 30), 0u) << rel << ": compression must be BI_RGB";
  // The size and depth are kept here so that the caller's own comparisons can report them. The
  // code below needs one byte per pixel and positive sizes.
  if (b.bpp != 8 || b.w <= 0 || b.h <= 0) return b;
  uint32_t used = le32(d, 46);
  // In an 8-bit BMP a colour count of 0 means the full 256.
  if (used == 0) used = 256;
  const uint32_t offset = le32(d, 10);
  // BMP rows are padded to a multiple of four bytes: a width of 235 takes 236 bytes, and 64 stays
  // 64.
  const size_t stride = (size_t(b.w) + 3) & ~size_t(3);
  // The palette must end before the pixels begin, and the last padded row must end inside the
  // file. With 256 colours the pixels can start no earlier than 54 + 1024 = 1078.
  if (used > 256 || 54 + 4 * used > offset || offset + stride * b.h > d.size()) {
    ADD_FAILURE() << rel << ": truncated or bad palette";
    return b;
  }
  // Palette entries are four bytes in the order blue, green, red, reserved, so they are read
  // backwards into Rgb.
  for (uint32_t i = 0; i < used; ++i)
    b.palette.push_back({d[54 + 4 * i + 2], d[54 + 4 * i + 1], d[54 + 4 * i]});
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      // Turns the rows over: y = 0 reads the last row stored in the file, which is the top of the
      // picture. The padding is skipped because x stops at the width while the row step is the
      // stride.
      const uint8_t i = d[offset + stride * (b.h - 1 - y) + x];
      EXPECT_LT(i, used) << rel << ": index beyond the palette";
      b.index.push_back(i);
    }
  return b;
}

// Two digits at least: id 4 gives "04.bmp", and its second-set partner 34 gives "34.bmp".
std::string bitmapPath(int id) {
  char name[32];
  std::snprintf(name, sizeof name, "assets/bitmaps/%02d.bmp", id);
  return name;
}

// The height of a masked entry covers both halves, the image above and its mask below, so 64 x 64
// is a 64 x 32 sprite.
struct Entry {
  int id, w, h;
  bool masked;
};
// The catalogue, base-set ids; the 256-colour set is 30 more.
constexpr std::array<Entry, 22> kCatalogue{{
    {2, 380, 390, false},  {3, 235, 157, false},  {4, 64, 32, false},    {5, 64, 32, false},
    {6, 64, 64, true},     {7, 64, 64, true},     {8, 64, 32, false},    {9, 64, 32, false},
    {10, 64, 32, false},   {11, 64, 34, false},   {12, 48, 48, false},   {13, 48, 48, false},
    {14, 48, 48, false},   {15, 48, 48, false},   {16, 145, 82, true},   {17, 143, 82, true},
    {18, 185, 189, false}, {19, 129, 161, false}, {20, 129, 166, false}, {21, 133, 164, false},
    {22, 16, 32, true},    {23, 8, 16, true},
}};
constexpr int kSecondSet = 30;

TEST(Assets, BothSetsHaveTheCatalogueSizesAtEightBits) {
  for (const Entry& e : kCatalogue)
    for (int id : {e.id, e.id + kSecondSet}) {
      const Bmp b = readBmp(bitmapPath(id));
      EXPECT_EQ(b.w, e.w) << "bitmap " << id;
      EXPECT_EQ(b.h, e.h) << "bitmap " << id;
      EXPECT_EQ(b.bpp, 8) << "bitmap " << id;
    }
}

TEST(Assets, SecondSetSharesOnePaletteWhiteFirstBlackLast) {
  // Bitmap 32 is the reference for the rest of the set. The palettes are compared entry by entry
  // in order, so an index means the same colour in all 22 bitmaps.
  const Bmp first = readBmp(bitmapPath(2 + kSecondSet));
  ASSERT_EQ(first.palette.size(), 256u);
  EXPECT_EQ(first.palette.front(), kWhite);
  EXPECT_EQ(first.palette.back(), kBlack);
  for (const Entry& e : kCatalogue)
    EXPECT_EQ(readBmp(bitmapPath(e.id + kSecondSet)).palette, first.palette)
        << "bitmap " << e.id + kSecondSet;
}

TEST(Assets, MaskedSpritesAreWhiteWhereverTheMaskIsWhite) {
  for (const Entry& e : kCatalogue) {
    if (!e.masked) continue;
    for (int id : {e.id, e.id + kSecondSet}) {
      const Bmp b = readBmp(bitmapPath(id));
      // Checked before halving: a wrong height would put the mask's first row in the wrong place.
      // A bitmap that could not be read has height 0 and stops here.
      ASSERT_EQ(b.h, e.h) << "bitmap " << id;
      const int half = b.h / 2;
      int opaque = 0, clear = 0;
      for (int y = 0; y < half; ++y)
        for (int x = 0; x < b.w; ++x) {
          // The mask pixel sits half the height below its image pixel: in the 145 x 82 sprite,
          // image row 0 pairs with row 41. White in the mask means clear, black means the image
          // shows.
          const Rgb m = b.at(x, half + y);
          ASSERT_TRUE(m == kBlack || m == kWhite) << "bitmap " << id << ": mask pixel " << x << "," << y;
          if (m == kWhite) {
            ++clear;
            ASSERT_EQ(b.at(x, y), kWhite) << "bitmap " << id << ": image pixel " << x << "," << y;
          } else {
            ++opaque;
          }
        }
      // An all-white or all-black mask would pass the pixel checks above, so both kinds must
      // occur.
      EXPECT_GT(opaque, 0) << "bitmap " << id << " draws nothing";
      EXPECT_GT(clear, 0) << "bitmap " << id << " hides everything behind it";
    }
  }
}

// An area inside a bitmap, in pixels from the top left. The id is the base set's; the test adds 30
// for the other set.
struct Rect {
  int id, x, y, w, h;
};

TEST(Assets, OpeningsAreWhiteAndTheLoadFaceLetsTheWallThrough) {
  // The board and tray openings of the wall, and the clear corner and left strip
  // of the Load faces' masks (rows 32 to 63).
  constexpr std::array<Rect, 6> kWhiteAreas{{
      {2, 9, 12, 256, 256},
      {2, 10, 285, 342, 71},
      {6, 41, 32, 23, 15},
      {6, 0, 32, 5, 10},
      {7, 41, 32, 23, 15},
      {7, 0, 32, 5, 10},
  }};
  for (const Rect& r : kWhiteAreas)
    for (int id : {r.id, r.id + kSecondSet}) {
      const Bmp b = readBmp(bitmapPath(id));
      // Keeps the loops inside the picture, since at() would wrap an x that is too large into the
      // next row. The areas may touch the edge: 41 + 23 is exactly the 64 columns of bitmap 6.
      ASSERT_GE(b.w, r.x + r.w);
      ASSERT_GE(b.h, r.y + r.h);
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
          ASSERT_EQ(b.at(x, y), kWhite) << "bitmap " << id << " at " << x << "," << y;
    }
}

TEST(Assets, CursorAndIcon) {
  const Bmp cursor = readBmp("assets/cursor.bmp");
  EXPECT_EQ(cursor.w, 32);
  EXPECT_EQ(cursor.h, 32);
  EXPECT_EQ(cursor.bpp, 8);
  std::set<Rgb> cursorColours;
  for (int y = 0; y < cursor.h; ++y)
    for (int x = 0; x < cursor.w; ++x) cursorColours.insert(cursor.at(x, y));
  // Equality of the sets fails on a missing colour as well as on an extra one.
  EXPECT_EQ(cursorColours, (std::set<Rgb>{kBlack, kWhite, kMagenta}));
  // A cursor that could not be read has no pixels, and at(0, 0) would throw.
  if (cursor.w > 0) {
    EXPECT_NE(cursor.at(0, 0), kMagenta) << "the hot spot pixel is the arrow's tip";
  }

  const Bmp icon = readBmp("assets/icon32.bmp");
  EXPECT_EQ(icon.w, 32);
  EXPECT_EQ(icon.h, 32);
  EXPECT_EQ(icon.bpp, 8);
  EXPECT_LE(std::set<uint8_t>(icon.index.begin(), icon.index.end()).size(), 16u);
  // The palette itself must be short, not just the indices in use. A header with a colour count of
  // 0 is read as 256 colours and fails here.
  EXPECT_LE(icon.palette.size(), 16u);

  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const auto png = readFile("assets/icons/io.kel.Kel-" + std::to_string(size) + ".png");
    // 24 bytes reach to the end of the height: 8 of signature, 8 of chunk length and type, then
    // width at 16 and height at 20.
    ASSERT_GE(png.size(), 24u) << size;
    EXPECT_EQ(png[1], 'P');
    // PNG stores its numbers highest byte first, the reverse of le32.
    const auto be32 = [&](size_t at) {
      return uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), uint32_t(size));
    EXPECT_EQ(be32(20), uint32_t(size));
  }
}

TEST(Assets, SoundsAreCanonicalEightBitMonoWaves) {
  // Sound id and the number of sample bytes. At one byte per sample and 22050 samples a second,
  // 4609 bytes last about 0.21 seconds.
  constexpr std::array<std::pair<int, uint32_t>, 4> kSounds{{{54, 2484}, {55, 2484}, {56, 1940}, {57, 4609}}};
  for (const auto& [id, bytes] : kSounds) {
    const auto d = readFile("assets/sounds/" + std::to_string(id) + ".wav");
    ASSERT_GE(d.size(), 44u + bytes) << "sound " << id;
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header. Sound 57 has 44 + 4609 + 1 = 4654
    // bytes, so the field holds 4646.
    EXPECT_EQ(le32(d, 4), d.size() - 8) << "sound " << id << ": RIFF size";
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
    // A format chunk of 16 bytes starting at 20 ends at 36, which is where "data" is looked for
    // below.
    EXPECT_EQ(le32(d, 16), 16u);
    EXPECT_EQ(le16(d, 20), 1) << "PCM";
    EXPECT_EQ(le16(d, 22), 1) << "mono";
    EXPECT_EQ(le32(d, 24), 22050u);
    EXPECT_EQ(le32(d, 28), 22050u) << "byte rate";
    EXPECT_EQ(le16(d, 32), 1) << "block align";
    EXPECT_EQ(le16(d, 34), 8) << "bits per sample";
    EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
    EXPECT_EQ(le32(d, 40), bytes) << "sound " << id;
    // RIFF pads an odd chunk to an even length, and nothing else follows.
    EXPECT_EQ(d.size(), 44u + bytes + bytes % 2) << "sound " << id;
    // silent at both ends, so a sound never starts or stops with a click
    EXPECT_EQ(d[44], 128) << "sound " << id;
    // The last sample, not the last byte of the file: in sound 57 a padding byte follows it.
    // Eight-bit WAVE samples are unsigned, with silence at 128.
    EXPECT_EQ(d[44 + bytes - 1], 128) << "sound " << id;
  }
}

}  // namespace
