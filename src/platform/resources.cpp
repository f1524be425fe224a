/*
 * Serves embedded files from a table ended by a null key, using SDL to decode bitmaps into
 * Surfaces, which are cached by id.
 */
#include "platform/resources.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/asset_table.h"

namespace kel::platform {

Bytes LoadAssetFile(const std::string& key) {
  for (const AssetEntry* e = kAssetTable; e->key; ++e)
    if (key == e->key) return Bytes{e->data, e->size};
  return {};
}

bool DecodeBmp(const uint8_t* data, size_t size, Surface& out) {
  if (!data || size == 0) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  // The 1 makes SDL close rw, on failure too, so no path below frees it.
  SDL_Surface* s = SDL_LoadBMP_RW(rw, 1);
  if (!s) return false;
  // One fixed 32-bit layout, whatever depth the file has, lets the loop below read pixels as
  // uint32_t.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  out.Resize(c->w, c->h, kBlack);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y) {
    // The pitch counts bytes and may include padding, so the row is found before the cast.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) +
                                                            y * c->pitch);
    Color* to = out.Row(y);
    for (int x = 0; x < c->w; ++x) to[x] = row[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

const Surface& LoadBitmapResource(int id) {
  // Decoded once; the pictures never change while the game runs.
  static std::map<int, Surface> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  Surface s;
  char key[32];
  std::snprintf(key, sizeof key, "bitmaps/%02d.bmp", id);
  Bytes b = LoadAssetFile(key);
  // A missing file leaves s empty, and that is cached too, so the table is not searched again.
  DecodeBmp(b.data, b.size, s);
  return cache.emplace(id, std::move(s)).first->second;
}

Bytes LoadCustomResource(int id, const std::string& type) {
  if (type == "QEB_SOUND") return LoadAssetFile("sounds/" + std::to_string(id) + ".wav");
  return {};
}

}  // namespace kel::platform
