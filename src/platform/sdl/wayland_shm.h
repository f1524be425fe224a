// A Wayland window's pixels without a GPU: SDL 2 gives no software window
// surface on Wayland, and its stand-in (a GL texture, drawn by a software
// rasteriser where there is no GPU) costs five times the memory and ten
// times the processor time of the X path. The frame goes instead into
// shared-memory buffers of our own, attached to SDL's surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

class WaylandShm {
 public:
  // display, surface: SDL's wl_display and the window's wl_surface; w x h
  // the buffers' first size. Null when the compositor offers no shared
  // memory or the buffers cannot be made.
  static std::unique_ptr<WaylandShm> Open(void* display, void* surface, int w, int h);
  ~WaylandShm();
  WaylandShm(const WaylandShm&) = delete;
  WaylandShm& operator=(const WaylandShm&) = delete;

  // Shows the frame with every pixel an n x n block, telling the compositor
  // which of its rectangles changed (all of it when rects is empty). A new
  // size makes the buffers again and shows the whole frame.
  void Put(const Surface& frame, const std::vector<Rect>& rects, int n);

 private:
  WaylandShm() = default;
  struct Wl;
  std::unique_ptr<Wl> wl_;
};

}  // namespace kel::platform
