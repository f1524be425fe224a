// Text rendering for Print and labels. Glyphs are anti-aliased (grayscale
// coverage) and blended over what lies beneath; printing a text again over
// itself thickens its soft edges, so a caller that recolours a text puts
// the ground back first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

// The Japanese face the game names for its menus and labels; when it is
// missing a free proportional Gothic stands in, then anything that covers
// Japanese.
extern const char kJapaneseFace[];
// Simplified Chinese has characters no Japanese face draws: a text the
// Japanese face cannot show whole goes to this one, when it can.
extern const char kChineseFace[];
// The translations into languages written in alphabets take this face: the
// Japanese one draws their quotes and dashes full width.
extern const char kLatinFace[];

struct TextImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Mask;  // Width * Height coverage, 0 none to 255 full ink
};

// Twips per pixel of the screen fix how many pixels a point is.
void SetTextTwipsPerPixel(int twips);
// Pixels to the em of a size in points, at those twips per pixel.
int TextPixels(double points);

// Renders UTF-8 text in the font; an empty image when the text is empty or
// no face could be found.
const TextImage& RenderText(const Font& font, const std::string& utf8);
// The width of RenderText's picture of the text, measured without keeping
// it: for trying where lines break.
int TextWidth(const Font& font, const std::string& utf8);
// Whether the face RenderText takes for the text draws every one of its
// characters (no missing-glyph boxes).
bool TextCovered(const Font& font, const std::string& utf8);

// How many rendered texts are kept for reuse (bounded).
size_t TextImagesKept();

// The file a face name resolves to (for diagnostics and tests).
std::string ResolveFontFile(const std::string& face, bool bold);

// Print at the surface's current position in its fore colour, blended over
// the background without filling it; then move the position to the start of the next
// line, as a picture box does.
void Print(Surface& s, const std::string& utf8);

}  // namespace kel::platform
