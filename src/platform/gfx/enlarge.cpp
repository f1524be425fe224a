/*
 * Enlarges pixels by whole multiples without blending, either between raw buffers or into a new
 * surface.
 */
#include "platform/gfx/enlarge.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kel::platform {

// The destination needs h * n rows of at least w * n pixels and must not overlap the source, since
// rows are moved with memcpy.
void ScaleNearest(const uint32_t* src, int w, int h, int srcPitch, int n, uint32_t* dst, int dstPitch) {
  if (n == 1) {
    for (int y = 0; y < h; ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch,
                  sizeof(uint32_t) * w);
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint32_t* first = dst + static_cast<ptrdiff_t>(y) * n * dstPitch;
    // Only the block's first row is built pixel by pixel, and the loop below copies it n - 1
    // times; with n = 3, source pixel 2 fills columns 6 to 8.
    for (int x = 0; x < w; ++x) std::fill_n(first + x * n, n, in[x]);
    for (int k = 1; k < n; ++k)
      std::memcpy(first + static_cast<ptrdiff_t>(k) * dstPitch, first, sizeof(uint32_t) * w * n);
  }
}

Surface Enlarged(const Surface& s, int n) {
  if (n <= 1 || s.Empty()) return s;
  Surface big(s.Width() * n, s.Height() * n);
  ScaleNearest(s.Row(0), s.Width(), s.Height(), s.Width(), n, big.Block(0, 0, big.Width(), big.Height()),
               big.Width());
  return big;
}

}  // namespace kel::platform
