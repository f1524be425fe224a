// The frame put on an X11 window from shared memory of our own. SDL's
// window surface does the same but waits for the server after every
// present (a round trip, so a second wakeup each frame while a picture
// animates); here the server says when it is done with a completion event,
// which has always come long before the next frame is written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

class X11Shm {
 public:
  // display, window: SDL's X connection and the window. Null unless the
  // server is on this machine, has the shared-memory extension and shows
  // the window in 24-bit colour with 32-bit pixels as ours (0x00RRGGBB).
  static std::unique_ptr<X11Shm> Open(void* display, unsigned long window);
  ~X11Shm();
  X11Shm(const X11Shm&) = delete;
  X11Shm& operator=(const X11Shm&) = delete;

  // Puts the rectangles of the frame (all of it when rects is empty), each
  // game pixel as n x n screen pixels. False when the image could not be
  // made at that size: the caller falls back on SDL's window surface.
  bool Put(const Surface& frame, const std::vector<Rect>& rects, int n);
  // Puts the whole of the last frame again, after an expose; false when
  // the image holds no whole frame of w x h screen pixels.
  bool Resend(int w, int h);
  // Moves the puts to an X connection of our own, where the completions
  // wake nobody; until then they go on SDL's and wait for the server.
  // Opening it takes a few ms, so not before the first frame is shown.
  void Separate();

 private:
  X11Shm() = default;
  struct X;
  bool Size(int w, int h);
  // Waits, if it must, until the server has read the last put.
  void Settle();
  // Sends the puts made.
  void Finish();
  std::unique_ptr<X> x_;
};

}  // namespace kel::platform
