// A BMP reader of its own for where SDL is not (the browser build): the
// uncompressed palette (1, 4, 8 bit) and true-colour (24, 32 bit) kinds,
// either row order. Anything else, or a file that lies about its sizes, is
// refused rather than read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/surface.h"

namespace kel::platform {

bool DecodeBmpPlain(const uint8_t* data, size_t size, Surface& out);

}  // namespace kel::platform
