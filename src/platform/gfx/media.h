// What drawing needs from the platform's media libraries: text rasterised
// into coverage and a BMP decoded; and, for kel-script's shots, a picture
// written as PNG. The SDL side (platform/sdl) implements them, the browser's
// (platform/web) too; nothing else reaches a media library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::platform {

// The text in the font at px pixels to the em; an empty image when no face
// could be found.
TextImage RasteriseText(const Font& font, int px, const std::string& utf8);

// The desktop's: from now on each text the atlas of the catalogue's
// language holds for certain (its font, size and every glyph, or the whole
// text) is drawn from it, and any other, as before, with the fonts the
// system finds, whose libraries are loaded then. Called with no table,
// every text is drawn with the fonts again. (The browser draws every text
// from the atlas its page fetched.)
void UseGlyphAtlases(const atlas::EmbeddedGlyphs* table, size_t count);

// A BMP held in memory as 0x00RRGGBB pixels; false when it cannot be read.
bool DecodeBmpPixels(const uint8_t* data, size_t size, Surface& out);

// The surface as a PNG file at `path`; false when it is empty (a PNG cannot
// be 0 x 0) or the file cannot be written.
bool WritePng(const Surface& s, const std::string& path);

}  // namespace kel::platform
