// The SDL window: start-up, where the window is, showing and raising it,
// its cursor and icon, and the clocks.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <dlfcn.h>

#include "platform/host/resources.h"
#include "platform/sdl/event_wake.h"
#include "platform/sdl/wayland_activation.h"
#include "platform/sdl/x11_window_manager.h"

// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#define KEL_X11 1
#endif

namespace kel::platform {

namespace {

constexpr Color kCursorClear = 0xFF00FF;
// A window-manager report older than this no longer answers a placement.
constexpr uint64_t kPlacementAgeMs = 1000;

#ifdef KEL_X11
// As our window closes, requests about it race its end: a wake-up from
// another thread (BadWindow), a frame sent after it is gone (BadDrawable),
// the focus handed over as the window manager unmaps it (BadMatch on
// SetInputFocus). Xlib's default answer to any error is to end the process
// with status 1. Those errors are harmless: the window goes because we are
// leaving. Any other error still ends us.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
std::atomic<unsigned long> gOurWindow{0};
std::atomic<bool> gClosing{false};
XErrorHandlerFn gNextHandler = nullptr;

int OnXError(Display* d, XErrorEvent* e) {
  if (gClosing.load() && e->resourceid != 0 && e->resourceid == gOurWindow.load()) return 0;
  return gNextHandler ? gNextHandler(d, e) : 0;
}

// The close starts with the request: the window manager may take the
// window's frame away and hand the focus on in the same breath, and the
// errors of our answers come back while SDL still reads the queue, before
// the game has seen the request. SDL calls a watch as it queues each event.
std::atomic<uint32_t> gOurSdlWindow{0};

int WatchForClose(void*, SDL_Event* e) {
  const bool ours = e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE &&
                    e->window.windowID == gOurSdlWindow.load();
  if (e->type == SDL_QUIT || ours) gClosing.store(true);
  return 1;
}

// Before SDL starts: SDL keeps the handler it finds and puts it back as it
// closes its connections, which is when that error is read. libX11 stays
// loaded for the life of the process.
void ForgiveGoneWindow() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return;
  using Set = XErrorHandlerFn (*)(XErrorHandlerFn);
  if (auto set = reinterpret_cast<Set>(dlsym(x11, "XSetErrorHandler"))) gNextHandler = set(OnXError);
}

#endif

// Whether SDL will take X11: asked for by name, or else whenever there is
// an X display (SDL 2 tries X11 before Wayland).
bool ExpectX11() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return std::strncmp(asked, "x11", 3) == 0;
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// An ARGB copy of a decoded bitmap; keyed: magenta becomes transparent.
SDL_Surface* ToArgb(const Surface& img, bool keyed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, img.Width(), img.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < img.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < img.Width(); ++x) {
      Color c = img.At(x, y);
      row[x] = keyed && c == kCursorClear ? 0u : 0xFF000000u | c;
    }
  }
  return s;
}

bool DecodeAsset(const char* key, Surface& out) {
  Bytes b = LoadAssetFile(key);
  return !b.empty() && DecodeBmp(b.data, b.size, out) && !out.Empty();
}

}  // namespace

void WindowTracker::Placed(int x, int y, uint64_t now) {
  x_ = x;
  y_ = y;
  pending_.push_back({x, y, now});
  if (pending_.size() > 64) pending_.pop_front();  // a fast drag under a slow window manager
}

void WindowTracker::Forget(uint64_t now) {
  while (!pending_.empty() && now - pending_.front().at > kPlacementAgeMs) pending_.pop_front();
}

bool WindowTracker::Settled(uint64_t now) {
  Forget(now);
  return pending_.empty();
}

bool WindowTracker::Moved(int x, int y, uint64_t now) {
  Forget(now);
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Placement& p) { return p.x == x && p.y == y; });
  if (it != pending_.end()) {
    // One of ours arriving late: the latest placement still stands.
    pending_.erase(pending_.begin(), it + 1);
    return false;
  }
  // The window manager moved it on its own.
  const bool changed = x != x_ || y != y_;
  x_ = x;
  y_ = y;
  pending_.clear();
  return changed;
}

SdlBackend::~SdlBackend() {
#ifdef KEL_X11
  if (window_) gClosing.store(true);
#endif
  signals_.Stop();
  CloseAudio();
  mapped_.reset();  // its drawing context goes with SDL's display
  shm_.reset();
  xshm_.reset();
  if (cursor_) SDL_FreeCursor(cursor_);
  if (window_) SDL_DestroyWindow(window_);
#ifdef KEL_X11
  if (xWindow_) SDL_DelEventWatch(WatchForClose, nullptr);
#endif
  if (videoUp_) SDL_Quit();
}

bool SdlBackend::Init() {
  // Our pixels are 1:1 with the window's: a plain framebuffer, no GPU
  // (Wayland, which has none, is told otherwise below).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A borderless window has nothing for libdecor to draw; without its
  // plugins it would only complain on stderr.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  // A puzzle left on its title screen must not keep the monitor awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Two presses a few pixels apart are a double click, as on any desktop;
  // SDL's own 32 would join quick presses on neighbouring board cells.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  // We read keys only by their codes, never as text, so the X compose table
  // (a third of our start-up time when parsed) is not worth loading. Only
  // for X: Wayland's xkbcommon takes no empty table and says so on stderr.
  if (ExpectX11()) setenv("XCOMPOSEFILE", "/dev/null", 1);
  // SIGTERM, SIGINT and SIGHUP are all ours (QuitSignals), not SDL's two.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool noDisplay = (!display || !*display) && (!wayland || !*wayland);
#ifdef KEL_X11
  ForgiveGoneWindow();
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    error_ = noDisplay ? "no display" : SDL_GetError();
    return false;
  }
  videoUp_ = true;
  // A driver that draws into memory only would run the game where nobody
  // can see or close it, keeping the one-copy lock for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  wayland_ = driver && std::strcmp(driver, "wayland") == 0;
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (noDisplay)
      error_ = "no display";
    else if (asked && *asked)
      error_ = std::string("the video driver \"") + (driver ? driver : asked) + "\" shows nothing";
    else
      error_ = std::string("cannot reach display ") + (display && *display ? display : wayland);
    return false;
  }
  if (!signals_.Start()) SDL_Log("kel: signals will end the game without its exit step");
  SDL_StopTextInput();  // no keyboard text: keep the input method out of the loop
  uint32_t ev = SDL_RegisterEvents(1);
  raiseEvent_ = ev == static_cast<uint32_t>(-1) ? 0 : ev;

  window_ = SDL_CreateWindow("Puzzle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowW, kWindowH,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window_) {
    error_ = SDL_GetError();
    return false;
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  where_.Moved(x, y, NowMs());
  // A press on the frame is the window manager's move where it keeps the
  // window's place to itself; SDL asks on every left press.
  SDL_SetWindowHitTest(
      window_,
      [](SDL_Window*, const SDL_Point* at, void* self) {
        return static_cast<SdlBackend*>(self)->FrameDragAt(at->x, at->y) ? SDL_HITTEST_DRAGGABLE
                                                                         : SDL_HITTEST_NORMAL;
      },
      this);
#ifdef KEL_X11
  // SDL drops a motion whose window-relative position has not changed,
  // which is every motion of a window dragged along with the pointer; the
  // X events themselves carry the screen position, so we read those.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    xWindow_ = wm.info.x11.window;
    gOurWindow.store(xWindow_);
    gOurSdlWindow.store(SDL_GetWindowID(window_));
    SDL_AddEventWatch(WatchForClose, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    xDisplay_ = wm.info.x11.display;
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
      using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
      auto queryExtension = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
      queryPointer_ = reinterpret_cast<decltype(queryPointer_)>(dlsym(x11, "XQueryPointer"));
      xSync_ = reinterpret_cast<decltype(xSync_)>(dlsym(x11, "XSync"));
      xEventsQueued_ = reinterpret_cast<decltype(xEventsQueued_)>(dlsym(x11, "XEventsQueued"));
      auto connection = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XConnectionNumber"));
      if (xEventsQueued_ && connection && EventWakeFd() >= 0) xFd_ = connection(xDisplay_);
      int opcode = 0, event = 0, error = 0;
      if (queryExtension && queryExtension(xDisplay_, "XInputExtension", &opcode, &event, &error))
        xiOpcode_ = opcode;
      // SDL keeps libX11 loaded for as long as the window lives.
      dlclose(x11);
    }
    ChooseScale(wm.info.x11.display);
  } else {
    ChooseScale(nullptr);
  }
#else
  ChooseScale(nullptr);
#endif
  // An 8-bit colour-mapped X screen gives SDL no pixel format to draw in:
  // we put the frame up ourselves there. Any other display without one
  // would leave the window black, so it is refused with a word why.
  // SDL gives no software window surface on Wayland: our own shared-memory
  // buffers, or else one streaming texture of SDL's, drawn 1:1.
  if (wayland_) {
    SDL_SysWMinfo wl;
    SDL_VERSION(&wl.version);
    if (SDL_GetWindowWMInfo(window_, &wl) && wl.subsystem == SDL_SYSWM_WAYLAND)
      shm_ = WaylandShm::Open(wl.info.wl.display, wl.info.wl.surface, kWindowW, kWindowH);
    if (!shm_) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    }
  }
  if (!wayland_ && xDisplay_ && xWindow_) xshm_ = X11Shm::Open(xDisplay_, xWindow_);
  const bool noFormat = !shm_ && !xshm_ && SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_UNKNOWN;
  const bool noSurface = !shm_ && !xshm_ && (noFormat || !SDL_GetWindowSurface(window_));
  const std::string surfaceError = noSurface ? SDL_GetError() : "";
  if (noSurface) mapped_ = ColourMappedX11::Open(xDisplay_, xWindow_);
  if (noSurface && !mapped_ && !noFormat) {
    // The colours are fine; SDL could not give the window anything to draw in.
    error_ = std::string("the ") + driver + " video driver gives the window nothing to draw in" +
             (surfaceError.empty() ? "" : ": " + surfaceError);
    return false;
  }
  if (noSurface && !mapped_) {
    int bits = 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) bits = SDL_BITSPERPIXEL(mode.format);
    if (bits == 0 && xDisplay_) {
      if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
        using IntOf = int (*)(void*);
        using IntOfScreen = int (*)(void*, int);
        auto screen = reinterpret_cast<IntOf>(dlsym(x11, "XDefaultScreen"));
        auto depth = reinterpret_cast<IntOfScreen>(dlsym(x11, "XDefaultDepth"));
        if (screen && depth) bits = depth(xDisplay_, screen(xDisplay_));
        dlclose(x11);
      }
    }
    error_ = bits ? "this display's " + std::to_string(bits) + "-bit colours cannot be drawn"
                  : "this display's colours cannot be drawn";
    return false;
  }
  LoadCursorAndIcon();
  return true;
}

void SdlBackend::LoadCursorAndIcon() {
  // Either may be missing until the art lands: then the system's own.
  Surface img;
  if (DecodeAsset("cursor.bmp", img)) {
    if (SDL_Surface* s = ToArgb(img, true)) {
      cursor_ = SDL_CreateColorCursor(s, 0, 0);
      SDL_FreeSurface(s);
      if (cursor_) SDL_SetCursor(cursor_);
    }
  }
  if (DecodeAsset("icon32.bmp", img)) {
    if (SDL_Surface* s = ToArgb(img, false)) {
      SDL_SetWindowIcon(window_, s);
      SDL_FreeSurface(s);
    }
  }
}

int SdlBackend::AnswerRaise() {
  if (!raiseAnswerAt_) return -1;
  const uint64_t now = NowMs();
  if (now < raiseAnswerAt_) return static_cast<int>(raiseAnswerAt_ - now);
  raiseAnswerAt_ = 0;
  std::function<void()> raised;
  {
    std::lock_guard<std::mutex> lock(raiseMutex_);
    raised.swap(raised_);
  }
  if (raised && window_) raised();
  return -1;
}

void SdlBackend::RequestRaise(std::string token, std::function<void()> raised) {
  if (!raiseEvent_) return;
  {
    std::lock_guard<std::mutex> lock(raiseMutex_);
    raiseToken_ = std::move(token);
    raised_ = std::move(raised);
  }
  SDL_Event e{};
  e.type = raiseEvent_;
  SDL_PushEvent(&e);
  WakeEventWait();
}

uint64_t SdlBackend::NowMs() { return SDL_GetTicks64(); }

int SdlBackend::WallSecond() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return std::min(local.tm_sec, 59);  // a leap second reads as 59
}

uint64_t SdlBackend::ClockSeed() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

ScreenInfo SdlBackend::Screen() {
  ScreenInfo info;
  int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (display < 0) display = 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
    info.width = mode.w;
    info.height = mode.h;
    // 24 bits of colour in 32-bit pixels count as 32, as the game expects.
    info.bitsPixel = SDL_BYTESPERPIXEL(mode.format) == 4 ? 32 : SDL_BITSPERPIXEL(mode.format);
  }
  if (mapped_) info.bitsPixel = mapped_->Depth();
  info.planes = 1;
  // Shown larger, the window is on a screen of game pixels: the same
  // centring arithmetic at every size.
  info.width /= scale_;
  info.height /= scale_;
  // On a dense screen a game pixel at the screen's own scale is an
  // ordinary 96-dpi one: the same twips and font sizes, whatever size the
  // player chose.
  if (standard_ > 1) return info;
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0) {
    info.twipsX = TwipsPerPixel(hdpi);
    info.twipsY = TwipsPerPixel(vdpi);
  }
  return info;
}

bool SdlBackend::FrameDragAt(int x, int y) {
  if (!window_ || !isFrame_ || x < 0 || y < 0 || !isFrame_(x / scale_, y / scale_)) return false;
  // Wayland places windows only itself; on X the window manager does when
  // it can, and on a bare server we move the window ourselves.
  if (wayland_) return true;
  wmMoveAsked_ = X11WindowManagerMoves(xDisplay_);
  return wmMoveAsked_;
}

void SdlBackend::PlaceWindow(double left, double top) {
  // Game pixels to screen pixels: a drag follows the pointer to the screen
  // pixel, also where a game pixel is a block of them.
  const int x = static_cast<int>(std::lround(left * scale_)), y = static_cast<int>(std::lround(top * scale_));
  where_.Placed(x, y, NowMs());
  if (window_) SDL_SetWindowPosition(window_, x, y);
}

void SdlBackend::Raise() {
  // Minimised, the window is unmapped and SDL may count it hidden, not
  // minimised: mapping it again is what brings it back from the task bar.
  const uint32_t flags = SDL_GetWindowFlags(window_);
  if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) SDL_ShowWindow(window_);
  std::string token;
  {
    std::lock_guard<std::mutex> lock(raiseMutex_);
    token.swap(raiseToken_);
  }
  // On Wayland only the compositor raises, and only for a token it gave.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (wayland_ && !token.empty() && SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_WAYLAND)
    WaylandActivate(wm.info.wl.display, wm.info.wl.surface, token);
  SDL_RaiseWindow(window_);
}

void SdlBackend::ShowWindow() {
  if (!window_) return;
  everShown_ = true;
  SDL_ShowWindow(window_);
  if (wayland_ && !shm_ && shownScale_ != scale_) {
    // The frame drawn at one to one goes up first (see SetScale).
    SDL_UpdateWindowSurface(window_);
    SetScale(shownScale_);
  }
  SDL_RaiseWindow(window_);
  // The expose will come too, but sending the frame now puts it up sooner.
  Resend();
}

void SdlBackend::CloseWindow() {
  if (!window_) return;
#ifdef KEL_X11
  gClosing.store(true);
#endif
  mapped_.reset();
  shm_.reset();
  xshm_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  // A raise not yet answered stays so: its start opens a window of its own.
  raiseAnswerAt_ = 0;
  std::lock_guard<std::mutex> lock(raiseMutex_);
  raised_ = nullptr;
}

}  // namespace kel::platform
