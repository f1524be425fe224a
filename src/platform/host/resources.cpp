/*
 * Looks up embedded files by key in a table ended by a null key, and builds bitmaps and sounds on
 * that; an unknown key yields empty Bytes.
 */
#include "platform/host/resources.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/host/asset_table.h"
#include "platform/gfx/media.h"

namespace kel::platform {

Bytes LoadAssetFile(const std::string& key) {
  for (const AssetEntry* e = kAssetTable; e->key; ++e)
    if (key == e->key) return Bytes{e->data, e->size};
  return {};
}

bool DecodeBmp(const uint8_t* data, size_t size, Surface& out) { return DecodeBmpPixels(data, size, out); }

Surface DecodeBitmapResource(int id) {
  Surface s;
  char key[32];
  // At least two digits: id 7 reads bitmaps/07.bmp, id 123 reads bitmaps/123.bmp.
  std::snprintf(key, sizeof key, "bitmaps/%02d.bmp", id);
  Bytes b = LoadAssetFile(key);
  DecodeBmp(b.data, b.size, s);
  return s;
}

const Surface& LoadBitmapResource(int id) {
  // Decoded once; the pictures never change while the game runs.
  static std::map<int, Surface> cache;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  // Map nodes never move, so references given out earlier stay valid as ids are added.
  return cache.emplace(id, DecodeBitmapResource(id)).first->second;
}

Bytes LoadCustomResource(int id, const std::string& type) {
  if (type == "QEB_SOUND") return LoadAssetFile("sounds/" + std::to_string(id) + ".wav");
  return {};
}

}  // namespace kel::platform
