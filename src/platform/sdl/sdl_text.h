// What the SDL side's text can do ahead of the first text drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

// Finds and opens these fonts at their sizes on a thread of its own, once,
// and finds the files of the other faces named, which the game may draw
// later; the first text drawn, measured or resolved waits until that is
// done.
void WarmUpText(const std::vector<Font>& fonts, const std::vector<std::string>& faces);

}  // namespace kel::platform
