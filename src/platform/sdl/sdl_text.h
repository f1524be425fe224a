// What the SDL side's text can do ahead of the first text drawn, and the
// glyphs built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::platform {

// A glyph atlas built into the program (platform/gfx/glyph_atlas.h): the
// glyphs of one language's texts, named as its catalogue's header names it,
// or kSourceGlyphs for the source texts.
struct EmbeddedGlyphs {
  const char* language;
  const uint8_t* data;
  size_t size;
};
inline constexpr char kSourceGlyphs[] = "ja";

// The atlases of the build (the programs that link kel_glyphs).
extern const EmbeddedGlyphs kEmbeddedGlyphs[];
extern const size_t kEmbeddedGlyphsCount;

// From now on each text the atlas of the catalogue's language holds for
// certain (its font, size and every glyph, or the whole text) is drawn from
// it; any other text, as before, with SDL_ttf in the faces fontconfig finds,
// whose libraries are loaded then. Nothing stops using them again.
void UseGlyphAtlases(const EmbeddedGlyphs* table, size_t count);

// Finds and opens these fonts at their sizes on a thread of its own, once,
// and finds the files of the other faces named, which the game may draw
// later; the first text drawn, measured or resolved waits until that is
// done. When the built-in glyphs have every one of the fonts, nothing is
// opened.
void WarmUpText(const std::vector<Font>& fonts, const std::vector<std::string>& faces);

// The text as SDL_ttf draws it, whatever the atlas holds.
TextImage RasteriseTextWithFonts(const Font& font, int px, const std::string& utf8);

}  // namespace kel::platform
