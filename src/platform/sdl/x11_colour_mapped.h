// An 8-bit colour-mapped X screen, where SDL has no pixel format to draw in:
// the frame goes up through Xlib, every colour it uses allocated in the
// screen's colour map (the nearest one already held once the map is full).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

// Of the colours held, the one nearest to c (0x00RRGGBB); 0 for none.
uint32_t NearestHeld(uint32_t c, const std::vector<uint32_t>& held, size_t* index = nullptr);

class ColourMappedX11 {
 public:
  // Null unless the display's default visual is colour-mapped at 8 bits
  // per pixel and Xlib's functions can be had.
  static std::unique_ptr<ColourMappedX11> Open(void* display, unsigned long window);
  ~ColourMappedX11();
  ColourMappedX11(const ColourMappedX11&) = delete;
  ColourMappedX11& operator=(const ColourMappedX11&) = delete;

  int Depth() const { return depth_; }
  // Sends the rectangles of the frame (all of it when rects is empty), each
  // game pixel as n x n screen pixels.
  void Put(const Surface& frame, const std::vector<Rect>& rects, int n);

 private:
  ColourMappedX11() = default;
  uint8_t PixelOf(uint32_t c);

  struct Lib;
  std::unique_ptr<Lib> x_;
  void* display_ = nullptr;
  unsigned long window_ = 0;
  int depth_ = 0;
  std::unordered_map<uint32_t, uint8_t> pixels_;
  std::vector<uint32_t> held_;       // colours allocated, in order
  std::vector<uint8_t> heldPixels_;  // their pixel values
  bool full_ = false;
  std::vector<uint8_t> image_;  // the window's pixels, one byte each
  int imageW_ = 0, imageH_ = 0;
};

}  // namespace kel::platform
