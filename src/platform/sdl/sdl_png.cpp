// PNG files written by SDL_image, for kel-script's shots.
#include <SDL.h>
#include <SDL_image.h>

#include "platform/gfx/media.h"

namespace kel::platform {

// Copies the picture into a temporary 32-bit SDL surface, freed whether or not the save works; an
// empty picture or a failed allocation returns false before any file is written.
bool WritePng(const Surface& s, const std::string& path) {
  if (s.Empty()) return false;
  SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, s.Width(), s.Height(), 32, SDL_PIXELFORMAT_RGB888);
  if (!sdl) return false;
  SDL_LockSurface(sdl);
  for (int y = 0; y < s.Height(); ++y) {
    // The pitch counts bytes and may exceed four times the width, so rows are stepped before the
    // cast.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(sdl->pixels) + y * sdl->pitch);
    for (int x = 0; x < s.Width(); ++x) row[x] = s.At(x, y);
  }
  SDL_UnlockSurface(sdl);
  const bool ok = IMG_SavePNG(sdl, path.c_str()) == 0;
  SDL_FreeSurface(sdl);
  return ok;
}

}  // namespace kel::platform
