// Small drawing steps the window's routines share.
#pragma once

#include <string>

#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace kel::app {

// Print with the text's top-left at (x, y).
inline void PrintAt(platform::Surface& s, int x, int y, const std::string& text) {
  s.CurrentX = x;
  s.CurrentY = y;
  platform::Print(s, text);
}

}  // namespace kel::app
