// The glyph atlas: the desktop's text layer's glyphs, rendered at build time
// (tools/text_atlas.cpp) for a build that has no font files and no
// rasteriser of its own (the browser's). Per font, each character's coverage
// picture with the metrics the layout needs; the pairs whose spacing the
// layout adjusts; and any text that, set glyph by glyph, would not come out
// as the desktop draws it, kept whole. The build writes one atlas a
// language, with just the characters that language's texts can print.
//
// The file, all numbers little-endian:
//   "KELGLYPH", u32 version (kGlyphAtlasVersion)
//   u32 fonts, glyphs, kerns, joins, texts, coverage bytes
//   each font:  u8 face length, the face's name, u16 em in pixels, u8 bold,
//               u32 its glyphs, u32 its pairs, u32 its joined pairs (all in
//               the order of the fonts, each font's glyphs by code point)
//   each glyph: u32 code point, u8 covered, i16 width, height, inkX, inkY,
//               inkW, inkH, ox, oy, i32 advance
//   each pair:  u32 first, u32 second, i16 adjustment
//   each joined pair: u32 first, u32 second
//   each text:  u32 font, u16 length, its UTF-8, u16 width, height
//   coverage:   each glyph's ink part, then each text's picture, row by row,
//               one byte a pixel, 0 none to 255 full ink
// A glyph's and a text's coverage follow one another in that order, so the
// file holds no offsets to get wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kel::platform::atlas {

inline constexpr uint32_t kGlyphAtlasVersion = 2;

struct AtlasFont {
  std::string face;
  int px = 0;  // the em in pixels
  bool bold = false;
  uint32_t first = 0, count = 0;          // its glyphs in Atlas::glyphs, by code point
  uint32_t firstKern = 0, kernCount = 0;  // its pairs in Atlas::kerns
  uint32_t firstJoin = 0, joinCount = 0;  // its joined pairs in Atlas::joins
};

struct AtlasGlyph {
  uint32_t cp = 0;
  bool covered = false;       // false: the face has no such glyph (the text goes to the Japanese face)
  int width = 0, height = 0;  // its picture as the text layer renders it alone
  int inkX = 0, inkY = 0;     // the part of it with ink, the only part kept
  int inkW = 0, inkH = 0;
  int ox = 0, oy = 0;  // the pen's place in that picture
  int advance = 0;     // 1/64 pixel
  uint32_t bits = 0;   // where its coverage starts in Atlas::bits
};

// What the layout adds to a's advance when b follows (1/64 pixel).
struct AtlasKern {
  uint32_t a = 0, b = 0;
  int k = 0;
};

// Two characters the layout does not set side by side (a ligature, a mark
// placed on the first): a text holding them is drawn glyph by glyph only
// where a near likeness will do (the browser's text of no kept picture).
struct AtlasJoin {
  uint32_t a = 0, b = 0;
};

struct AtlasText {
  uint32_t font = 0;  // index in Atlas::fonts
  std::string utf8;
  int width = 0, height = 0;
  uint32_t bits = 0;
};

struct Atlas {
  std::vector<AtlasFont> fonts;
  std::vector<AtlasGlyph> glyphs;
  std::vector<AtlasKern> kerns;
  std::vector<AtlasJoin> joins;
  std::vector<AtlasText> texts;
  std::vector<uint8_t> bits;
  // Or, when read in place, the coverage in the bytes it was read from.
  const uint8_t* borrowed = nullptr;
  const uint8_t* Bits() const { return borrowed ? borrowed : bits.data(); }
};

// The file's bytes: each glyph's and text's coverage is taken from `bits`
// where its own `bits` says, and written in their order.
std::vector<uint8_t> WriteAtlas(const Atlas& a);

// The atlas a file holds, everything in it checked: every count within the
// file, every picture's ink within it and its coverage there, each font's
// glyphs in order. Nothing when it is not one, and `reason` says why.
// `inPlace` leaves the coverage where it is (the bytes must outlive the
// atlas): an atlas built into the program is then paged in only where its
// glyphs are drawn.
std::optional<Atlas> ReadAtlas(const uint8_t* data, size_t size, std::string& reason, bool inPlace = false);

// An atlas built into the program: the glyphs of one language's texts,
// named as its catalogue's header names the language, or kSourceGlyphs for
// the source texts.
struct EmbeddedGlyphs {
  const char* language;
  const uint8_t* begin;
  const uint8_t* end;
};
inline constexpr char kSourceGlyphs[] = "ja";

// The desktop build's atlases (in the programs that link kel_glyphs).
extern const EmbeddedGlyphs kEmbeddedGlyphs[];
extern const size_t kEmbeddedGlyphsCount;

}  // namespace kel::platform::atlas
