// BMP files decoded in the browser build by the plain BMP reader, where
// the desktop has SDL's. The page writes no PNG: kel-script is the desktop's.
#include "platform/gfx/bmp_decoder.h"
#include "platform/gfx/media.h"

namespace kel::platform {

bool DecodeBmpPixels(const uint8_t* data, size_t size, Surface& out) {
  return DecodeBmpPlain(data, size, out);
}

bool WritePng(const Surface&, const std::string&) { return false; }

}  // namespace kel::platform
