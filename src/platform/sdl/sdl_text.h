// What the SDL side's text can do ahead of the first text drawn.
#pragma once

#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

// Finds and opens these faces at their sizes on a thread of its own, once;
// the first text drawn, measured or resolved waits until that is done.
void WarmUpText(const std::vector<Font>& fonts);

}  // namespace kel::platform
