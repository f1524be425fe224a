// The table of embedded asset files, generated at build time from assets/.
#pragma once

#include <cstddef>

namespace kel::platform {

struct AssetEntry {
  const char* key;  // path below assets/, e.g. "bitmaps/16.bmp"
  const unsigned char* data;
  size_t size;
};

// Ends with an entry whose key is nullptr.
extern const AssetEntry kAssetTable[];

}  // namespace kel::platform
