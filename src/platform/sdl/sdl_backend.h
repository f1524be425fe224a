// The real backend: one borderless SDL2 window drawn through its own
// surface (no renderer), SDL input, and a single audio device that exists
// only while a sound plays.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/backend.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/wayland_shm.h"
#include "platform/sdl/x11_colour_mapped.h"
#include "platform/sdl/x11_shm.h"

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace kel::platform {

// Where the window really is. Our own placements are known at once; the
// moves the window manager reports lag behind them, so a report of a place
// we asked for earlier is stale and must not pull the position back.
class WindowTracker {
 public:
  int X() const { return x_; }
  int Y() const { return y_; }
  // Times in ms. Moved: true when the report changed the known place (the
  // window manager moved the window), false for a late echo of our own.
  void Placed(int x, int y, uint64_t now);
  bool Moved(int x, int y, uint64_t now);
  // No placement of ours is still on its way.
  bool Settled(uint64_t now);

 private:
  void Forget(uint64_t now);

  struct Placement {
    int x, y;
    uint64_t at;
  };
  int x_ = 0, y_ = 0;
  std::deque<Placement> pending_;
};

// Twips per pixel for a display's dots per inch; 15 when it is unknown or
// not believable.
int TwipsPerPixel(float dpi);

// What tells how dense the display is, the desktop's word first.
struct DensityHints {
  const char* gdkScale = nullptr;  // $GDK_SCALE
  float xftDpi = 0;                // Xft.dpi from the X resources; 0: unset
  float displayDpi = 0;            // the monitor's own, from SDL; 0: unknown
  float screenDpi = 0;             // the X screen's configured density; 0: unknown
};

// The whole number of screen pixels each way that one game pixel is shown
// as: 1 below about twice the ordinary 96 dpi.
int ScaleForDpi(float dpi);
// The desktop's chosen scale, cut down until a window of w x h game pixels
// fits a screen of screenW x screenH (0: size unknown).
int PixelScale(const DensityHints& hints, int screenW, int screenH, int w, int h);
// The Xft.dpi value in an X resource text; 0 when absent or not a number.
float XftDpi(const char* resources);

// The game's key for an SDL key code; kKeyOther for one it does not know.
Key KeyFromSdl(int keycode, bool shift = false);

class SdlBackend : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Opens the (hidden) window. False: no display, or only a video driver
  // that shows nothing (offscreen, dummy); Error() says why in a few words.
  bool Init();
  const std::string& Error() const { return error_; }

  // Safe from any thread: ask the main loop to raise the window, with the
  // compositor's activation token where the start that asked had one.
  // `raised` is called once the raise is done.
  void RequestRaise(std::string token = {}, std::function<void()> raised = {});

  uint64_t NowMs() override;
  int WallSecond() override;
  uint64_t ClockSeed() override;

  bool WaitEvent(InputEvent& ev, int timeoutMs) override;
  bool PollEvent(InputEvent& ev) override;

  void Present(const Surface& frame) override;
  void PresentChanged(const Surface& frame, const DamageList& changed) override;
  void PresentPaced(const Surface& frame) override;

  void PlaySound(const uint8_t* wav, size_t size) override;
  void FinishSound() override;
  void StopSound() override;

  ScreenInfo Screen() override;
  void SetFrameTest(std::function<bool(int x, int y)> isFrame) override { isFrame_ = std::move(isFrame); }
  // Whether a left press at (x, y), in the window's own pixels, goes to the
  // window manager's move: on the frame, where a window manager moves it.
  bool FrameDragAt(int x, int y);
  void PlaceWindow(double left, double top) override;
  ScaleRange Scales() override;
  int Scale() override { return scale_; }
  void SetScale(int n) override;
  void ShowWindow() override;
  void CloseWindow() override;

 private:
  // The window in game pixels.
  static constexpr int kWindowW = kWindowWidth, kWindowH = kWindowHeight;
  bool Translate(const SDL_Event& e, InputEvent& ev);
  // Translate by the kind of event: each fills ev and says whether the
  // game gets it.
  bool TranslateWindow(const SDL_Event& e, InputEvent& ev);
  bool TranslateKey(const SDL_Event& e, InputEvent& ev);
  bool TranslateWheel(const SDL_Event& e, InputEvent& ev);
  bool TranslateButton(const SDL_Event& e, InputEvent& ev);
  bool TranslateMotion(const SDL_Event& e, InputEvent& ev);
  // The X events behind window-system events, on X11 only.
  bool TranslateX(const void* xEvent, InputEvent& ev);
  bool TranslateXiMotion(InputEvent& ev);
  bool TranslateXMotion(const void* xEvent, InputEvent& ev);
  // The pointer in window pixels, from the event's own position or from
  // its screen position.
  void Locate(InputEvent& ev, int x, int y, int rootX, int rootY);
  // Sends the window surface again after an expose, or notes that the
  // frame it held is lost; TakeLost then hands that on as a Redraw event.
  void Resend();
  void PresentMapped(const Surface& frame, const std::vector<Rect>& changed);
  bool TakeLost(InputEvent& ev);
  void LoadCursorAndIcon();
  // Back from minimised or hidden, on top and focused.
  void Raise();
  // Sizes the (still hidden) window for the display's density; xDisplay is
  // the X connection, when SDL runs on X11.
  void ChooseScale(void* xDisplay);
  // Pauses the device once the sound has drained and closes it after a
  // while of silence; returns ms until it next needs a look (-1: never).
  int ServiceAudio();
  bool OpenAudio();
  void CloseAudio();

  std::string error_;
  QuitSignals signals_;
  SDL_Window* window_ = nullptr;
  bool everShown_ = false;  // the game has shown the window
  // Set on a colour-mapped screen SDL cannot draw on: we draw through Xlib.
  std::unique_ptr<ColourMappedX11> mapped_;
  // Set on Wayland, where SDL has no software surface: our own buffers.
  std::unique_ptr<WaylandShm> shm_;
  // Set on X11 where the server shares memory with us: our own put, which
  // does not wait for the server after every frame as SDL's does.
  std::unique_ptr<X11Shm> xshm_;
  SDL_Cursor* cursor_ = nullptr;
  uint32_t raiseEvent_ = 0;
  std::mutex raiseMutex_;
  std::string raiseToken_;
  std::function<void()> raised_;
  static constexpr uint64_t kRaiseSettleMs = 200;
  uint64_t raiseAnswerAt_ = 0;  // ms; 0: no raise to answer
  // Answers the raise once its moment has come; ms until then (-1: none).
  int AnswerRaise();
  bool videoUp_ = false;
  bool wayland_ = false;  // SDL's Wayland driver: the compositor places the window
  std::function<bool(int, int)> isFrame_;
  // The X window manager was asked to move the window at a press; a
  // release that still reaches us came before it took the pointer.
  bool wmMoveAsked_ = false;
  // Screen pixels per game pixel each way. The game sees only game pixels:
  // pointer positions, the screen's size and window places are divided by it.
  int scale_ = 1;
  // The screen's own scale, from its density, as far as the usable area
  // lets it be (the size the window opens at when nobody chose another).
  int standard_ = 1;
  // The scale to take once shown, on Wayland through SDL's texture (SetScale).
  int shownScale_ = 1;
  std::vector<uint32_t> scaled_;  // the enlarged frame, when the window's format is not ours
  WindowTracker where_;           // screen pixels
  unsigned long xWindow_ = 0;     // the X window, when SDL runs on X11
  void* xDisplay_ = nullptr;
  bool IsXiMotion(const void* xEvent) const;
  // With XInput 2 the server reports moves as generic events whose details
  // are gone by the time we see them; we then ask where the pointer is.
  int xiOpcode_ = -1;
  int (*queryPointer_)(void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*,
                       unsigned*) = nullptr;
  // A round trip to the server: every event it sent before is then ours.
  int (*xSync_)(void*, int) = nullptr;
  // Our own wait on the X connection (-1: SDL's); see NextSdlEvent. Taken
  // once frames follow the first one shown: at the start it was slower.
  int xFd_ = -1;
  bool ownWait_ = false;
  int (*xEventsQueued_)(void*, int) = nullptr;
  // The next SDL event, waiting up to wait ms (-1: for ever): 1 with one,
  // 0 without (the time is up, or something woke the wait that was not one).
  int NextSdlEvent(SDL_Event& e, int wait);
  int buttonRootX_ = 0, buttonRootY_ = 0;  // screen position of the last button
  // Its window position as the X event gave it; SDL's own copy is the last
  // motion's, which may not have been seen yet when a press comes at once.
  int buttonX_ = 0, buttonY_ = 0;
  bool buttonSeen_ = false;
  int held_ = 0;  // buttons down, as far as the presses handed on so far say

  // The size of the last frame shown, and whether the window lost it.
  int frameW_ = 0, frameH_ = 0;
  bool lost_ = false;
  // The window surface the whole frame last went into: only while it is
  // still the window's may a present send just the changed rectangles.
  const SDL_Surface* blitTarget_ = nullptr;
  std::chrono::steady_clock::time_point nextPaced_{};

  uint32_t audio_ = 0;  // device id; 0 = closed
  bool audioFailed_ = false;
  bool playing_ = false;
  uint64_t soundEnd_ = 0;  // ms: when the queue should have drained
  uint64_t closeAt_ = 0;   // ms: when a silent device is let go
  uint64_t deviceMs_ = 0;  // how far the device's own buffer runs behind the queue
};

}  // namespace kel::platform
