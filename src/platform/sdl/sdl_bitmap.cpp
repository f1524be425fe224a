// BMP files decoded by SDL.
#include <SDL.h>

#include "platform/gfx/media.h"

namespace kel::platform {

// Decodes through two SDL surfaces, the loaded one and a 32-bit copy, and touches out only once
// both exist, so a failure leaves it as it was.
bool DecodeBmpPixels(const uint8_t* data, size_t size, Surface& out) {
  if (!data || size == 0) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  // The 1 makes SDL close rw, even when loading fails.
  SDL_Surface* s = SDL_LoadBMP_RW(rw, 1);
  if (!s) return false;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  out.Resize(c->w, c->h, kBlack);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y) {
    // pitch counts bytes and may exceed w * 4, so step before casting.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + y * c->pitch);
    Color* to = out.Row(y);
    for (int x = 0; x < c->w; ++x) to[x] = row[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

}  // namespace kel::platform
