// Texts drawn from a glyph atlas (platform/gfx/glyph_atlas.h) as the
// desktop's text layer draws them: the same face chosen for the text, the
// glyphs laid out as its renderer lays them (advances and pair adjustments
// in 1/64 pixel, each glyph at the pixel its pen falls in), coverage ORed
// where glyphs overlap. The browser draws every text so; the desktop draws
// so the texts its atlas holds for certain, and the rest with its fonts.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/glyph_atlas.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::platform::atlas {

// How sure the atlas must be of a text.
enum class Fit {
  // What it has: a glyph it lacks is left out (and told once on stderr), a
  // font it lacks gives an empty picture. The browser's, which has nothing else.
  Lenient,
  // All or nothing: the text's face, size and every glyph in the atlas (or
  // the whole text), so that the picture is the renderer's to the pixel.
  Exact,
};

// The text's picture in the font at px pixels to the em; nothing when
// `fit` is Exact and the atlas cannot draw it for certain.
std::optional<TextImage> DrawText(const Atlas& a, const Font& font, int px, const std::string& utf8, Fit fit);

// Whether the face the text layer takes for the text draws every one of its
// characters; nothing when `fit` is Exact and the atlas cannot tell.
std::optional<bool> Covers(const Atlas& a, const Font& font, const std::string& utf8, Fit fit);

}  // namespace kel::platform::atlas
