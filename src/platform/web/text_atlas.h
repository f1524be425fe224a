// The glyphs of the browser build, rendered at build time by the desktop's
// text layer (tools/web_text_atlas.cpp): per font, one 1-bit picture per
// character, and the few texts whose glyphs set side by side would differ
// from the desktop's picture, kept whole.
#pragma once

#include <cstdint>

namespace kel::platform::atlas {

struct AtlasFont {
  const char* face;
  int px;  // the em in pixels
  bool bold;
  int first, count;  // its glyphs in kGlyphs, by code point
};

struct AtlasGlyph {
  uint32_t cp;
  int covered;  // 0: the face has no such glyph (the text goes to the Japanese face)
  int width, height;
  uint32_t bits;  // offset in kBits; row-major, bit i of the picture is bit i % 8 of byte i / 8
};

struct AtlasText {
  int font;  // index in kFonts
  const char* utf8;
  int width, height;
  uint32_t bits;
};

extern const AtlasFont kFonts[];
extern const int kFontCount;
extern const AtlasGlyph kGlyphs[];
extern const AtlasText kTexts[];
extern const int kTextCount;
extern const unsigned char kBits[];

}  // namespace kel::platform::atlas
