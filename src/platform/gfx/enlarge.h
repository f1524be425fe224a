// A picture shown larger: every pixel an n x n block, never blended, as the
// window shows the game at a whole multiple of its size.
#pragma once

#include <cstdint>

#include "platform/gfx/surface.h"

namespace kel::platform {

// Each source pixel as an n x n block (pitches in pixels).
void ScaleNearest(const uint32_t* src, int w, int h, int srcPitch, int n, uint32_t* dst, int dstPitch);
// A copy of `s` with every pixel an n x n block; `s` itself when n is 1.
Surface Enlarged(const Surface& s, int n);

}  // namespace kel::platform
