// The two things drawing needs from the platform's media libraries: text
// rasterised into coverage and a BMP decoded. The SDL side (platform/sdl)
// implements them; nothing else in the drawing layer reaches a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::platform {

// The text in the font at px pixels to the em; an empty image when no face
// could be found.
TextImage RasteriseText(const Font& font, int px, const std::string& utf8);

// A BMP held in memory as 0x00RRGGBB pixels; false when it cannot be read.
bool DecodeBmpPixels(const uint8_t* data, size_t size, Surface& out);

}  // namespace kel::platform
