// What the SDL side's text can do ahead of the first text drawn, and its
// fonts' own picture of a text.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::platform {

// Finds and opens these fonts at their sizes on a thread of its own, once,
// and finds the files of the other faces named, which the game may draw
// later; the first text drawn, measured or resolved waits until that is
// done. When the built-in glyphs have every one of the fonts, nothing is
// opened.
void WarmUpText(const std::vector<Font>& fonts, const std::vector<std::string>& faces);

// The text as SDL_ttf draws it, whatever the atlas holds.
TextImage RasteriseTextWithFonts(const Font& font, int px, const std::string& utf8);

}  // namespace kel::platform
