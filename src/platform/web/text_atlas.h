// The glyphs of the browser build, rendered at build time by the desktop's
// text layer (tools/web_text_atlas.cpp): per font, one coverage picture per
// character, and the few texts whose glyphs set side by side would differ
// from the desktop's picture, kept whole.
#pragma once

#include <cstdint>

namespace kel::platform::atlas {

struct AtlasFont {
  const char* face;
  int px;  // the em in pixels
  bool bold;
  int first, count;          // its glyphs in kGlyphs, by code point
  int firstKern, kernCount;  // its pairs in kKerns
};

struct AtlasGlyph {
  uint32_t cp;
  int covered;                 // 0: the face has no such glyph (the text goes to the Japanese face)
  int width, height;           // its picture as the text layer renders it alone
  int inkX, inkY, inkW, inkH;  // the part of it with ink, the only part kept
  int ox, oy;                  // the pen's place in that picture
  int advance;                 // 1/64 pixel
  uint32_t bits;  // offset in kBits of the ink part's coverage, row by row, 0 none to 255 full ink
};

// What the layout adds to a's advance when b follows (1/64 pixel).
struct AtlasKern {
  uint32_t a, b;
  int k;
};

struct AtlasText {
  int font;  // index in kFonts
  const char* utf8;
  int width, height;
  uint32_t bits;  // as a glyph's
};

extern const AtlasFont kFonts[];
extern const int kFontCount;
extern const AtlasGlyph kGlyphs[];
extern const AtlasKern kKerns[];
extern const AtlasText kTexts[];
extern const int kTextCount;
extern const unsigned char kBits[];

}  // namespace kel::platform::atlas
