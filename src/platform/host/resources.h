// The built-in assets, looked up by id: bitmaps decoded to surfaces, custom
// resources as the raw bytes of the embedded file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/surface.h"

namespace kel::platform {

struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool empty() const { return size == 0; }
};

// The bitmap of that id; an empty surface when there is none.
const Surface& LoadBitmapResource(int id);
// The same, decoded anew and not kept: for a picture drawn once.
Surface DecodeBitmapResource(int id);

// A custom resource by id and type ("QEB_SOUND": the WAVE files).
Bytes LoadCustomResource(int id, const std::string& type);

// Any embedded file by its path below assets/ ("cursor.bmp").
Bytes LoadAssetFile(const std::string& key);

// Decode a BMP held in memory into a 32-bit surface.
bool DecodeBmp(const uint8_t* data, size_t size, Surface& out);

}  // namespace kel::platform
