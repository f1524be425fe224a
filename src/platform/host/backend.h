// The last mile of the platform: what differs between the real window
// (platform/sdl), the browser's canvas (platform/web) and the headless test
// backend (platform/headless): time, input, presenting, sound, the screen
// and the window's place. Everything above it is shared; the media seam
// (platform/gfx/media.h) is the other part each side provides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"
#include "platform/host/keys.h"
#include "platform/host/window_scale.h"

namespace kel::platform {

enum MouseButton : int { kLeft = 1, kRight = 2, kMiddle = 4 };

struct InputEvent {
  // Redraw: the window lost its picture; the next present must be whole.
  // Moved: something else (the window manager) put the window at (x, y),
  // in screen pixels.
  // Wheel: `wheel` notches at (x, y), positive towards the user or right.
  // KeyUp: a key let go (never a repeat).
  // Numbered in order from None, no kind given a number of its own: the
  // page is given the same numbers at build time (web/keys_js.cmake).
  enum Kind {
    None,
    MouseDown,
    MouseUp,
    MouseMove,
    Quit,
    Raise,
    Redraw,
    Moved,
    KeyDown,
    Wheel,
    KeyUp
  } kind = None;
  int x = 0;  // window pixels
  int y = 0;
  // Where in that pixel (0 <= f < 1): on a window shown larger than the
  // game's pixels, the screen pixel within the game's.
  float fx = 0, fy = 0;
  int button = 0;       // the button pressed or released
  int buttons = 0;      // the buttons held (moves)
  int clicks = 1;       // 2 for the second press of a double click
  int key = kKeyOther;  // KeyDown, KeyUp: which key
  int mods = 0;         // KeyDown, KeyUp: the KeyMod bits held
  bool repeat = false;  // KeyDown: the key's auto-repeat
  int wheel = 0;        // Wheel: notches
};

struct ScreenInfo {
  int width = 1280;  // pixels
  int height = 1024;
  int twipsX = 15;  // twips per pixel (15 at 96 dpi)
  int twipsY = 15;
  int bitsPixel = 32;
  int planes = 1;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds since start, for the timers.
  virtual uint64_t NowMs() = 0;
  // The wall clock's second of the minute, 0 to 59.
  virtual int WallSecond() = 0;
  // A clock reading for reseeding the random generator.
  virtual uint64_t ClockSeed() = 0;

  // Wait up to timeoutMs (-1: forever) for one input event.
  virtual bool WaitEvent(InputEvent& ev, int timeoutMs) = 0;
  // Take an already pending event without waiting.
  virtual bool PollEvent(InputEvent& ev) = 0;

  // Show the composed window (380 x 390).
  virtual void Present(const Surface& frame) = 0;
  // The same, told which rectangles differ from the frame shown last (none,
  // when the list is empty). A backend that can show only those does; this
  // one shows the whole frame.
  virtual void PresentChanged(const Surface& frame, const DamageList& changed) {
    (void)changed;
    Present(frame);
  }
  // Show it and wait one refresh period, for animations that must show
  // every frame once.
  virtual void PresentPaced(const Surface& frame) = 0;

  // Play a whole WAVE file held in memory; a new sound stops the last.
  virtual void PlaySound(const uint8_t* wav, size_t size) = 0;
  // Silences the sound playing, if any.
  virtual void StopSound() {}
  // At the exit: lets the sound playing end, waiting as long as it still
  // has to play and a moment of silence after it, then lets the device go.
  virtual void FinishSound() {}

  // Whether WaitEvent waits for someone at the controls. The game's modal
  // message box is served only then; otherwise it is taken as read at once.
  virtual bool WaitsForInput() { return true; }

  virtual ScreenInfo Screen() = 0;
  // Tells where in the window (window pixels) a left press now is the
  // frame's, the one that drags the window (null: nowhere). A backend whose
  // window manager keeps placement to itself hands such a press to the
  // window manager's own move instead of the game.
  virtual void SetFrameTest(std::function<bool(int x, int y)> isFrame) { (void)isFrame; }
  // Window position in screen pixels (the game's: a fraction places a
  // window shown larger to the screen's own pixel).
  virtual void PlaceWindow(double left, double top) = 0;
  // The sizes the window can be shown at (none by default: the window's
  // size is not the game's to choose), the one it is shown at, and a new
  // one: every game pixel an n x n block, from 1 to the range's largest.
  // The game's coordinates stay the same; a new size leaves the window's
  // top-left corner where it was, for the caller to place again.
  virtual ScaleRange Scales() { return {}; }
  virtual int Scale() { return 1; }
  virtual void SetScale(int n) { (void)n; }
  virtual void ShowWindow() = 0;
  virtual void CloseWindow() = 0;
};

}  // namespace kel::platform
