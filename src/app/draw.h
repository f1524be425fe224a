// Small drawing steps the window's routines share.
#pragma once

#include <string>

#include "platform/surface.h"
#include "platform/text.h"

namespace kel::app {

// Print with the text's top-left at (x, y).
inline void PrintAt(platform::Surface& s, int x, int y, const std::string& text) {
  s.CurrentX = x;
  s.CurrentY = y;
  platform::Print(s, text);
}

// A masked sprite: the mask half (below) erases, then the image half inverts.
inline void DrawMasked(platform::Surface& dst, int x, int y, int w, int h, const platform::Surface& sprite) {
  platform::BitBlt(dst, x, y, w, h, sprite, 0, h, platform::Rop::Erase);
  platform::BitBlt(dst, x, y, w, h, sprite, 0, 0, platform::Rop::Invert);
}

}  // namespace kel::app
