/*
 * Turns an uncompressed BMP held in memory into a surface of Rgb pixels. The header is checked
 * first, then the palette is read for the depths that have one, then the rows are copied out from
 * the top down. Every refusal comes before the surface is resized, so a failed read leaves it as
 * it was.
 */
#include "platform/gfx/bmp_decoder.h"

#include <vector>

namespace kel::platform {

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool DecodeBmpPlain(const uint8_t* data, size_t size, Surface& out) {
  if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelsAt = Le32(data + 10);
  const uint32_t infoSize = Le32(data + 14);
  if (infoSize < 40 || 14 + static_cast<uint64_t>(infoSize) > size) return false;
  const int32_t w = static_cast<int32_t>(Le32(data + 18));
  const int32_t rawH = static_cast<int32_t>(Le32(data + 22));
  const int bpp = Le16(data + 28);
  const uint32_t compression = Le32(data + 30);
  uint32_t colours = Le32(data + 46);
  // INT32_MIN is refused because negating it, as a top-down height needs, would overflow.
  if (compression != 0 || w <= 0 || rawH == 0 || rawH == INT32_MIN || w > 16384) return false;
  const bool topDown = rawH < 0;
  const int32_t h = topDown ? -rawH : rawH;
  if (h > 16384) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;

  std::vector<Color> palette;
  if (bpp <= 8) {
    const uint32_t most = 1u << bpp;
    if (colours == 0 || colours > most) colours = most;
    const uint64_t palAt = 14 + static_cast<uint64_t>(infoSize);
    if (palAt + 4ull * colours > size) return false;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* q = data + palAt + 4 * i;
      palette.push_back(Rgb(q[2], q[1], q[0]));
    }
  }
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which round up to 3
  // words, 12 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  if (pixelsAt > size || stride * h > size - pixelsAt) return false;

  out.Resize(w, h, kBlack);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = data + pixelsAt + stride * (topDown ? y : h - 1 - y);
    Color* dst = out.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      if (bpp >= 24) {
        const uint8_t* p = row + x * (bpp / 8);
        dst[x] = Rgb(p[2], p[1], p[0]);
      } else {
        // The leftmost pixel sits in a byte's highest bits: at 4 bits, x = 3 gives bit 12, so byte
        // 1 with a shift of 0, its low half.
        const int bit = x * bpp;
        const unsigned v = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette shows black, as SDL does.
        dst[x] = v < palette.size() ? palette[v] : kBlack;
      }
    }
  }
  return true;
}

}  // namespace kel::platform
