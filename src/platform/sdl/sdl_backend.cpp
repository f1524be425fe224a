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

#include "platform/resources.h"

// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#define KEL_X11 1
#endif

namespace kel::platform {

namespace {

constexpr int kWindowW = 380;
constexpr int kWindowH = 390;
constexpr int kRate = 22050;  // the sounds are 22050 Hz, 8-bit, mono
constexpr Color kCursorClear = 0xFF00FF;
// A silent device still wakes the process; let it go after this long.
constexpr uint64_t kAudioLingerMs = 2000;
constexpr int kLeadInMs = 20;
// A window-manager report older than this no longer answers a placement.
constexpr uint64_t kPlacementAgeMs = 1000;

int FromSdlButton(int b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return kLeft;
    case SDL_BUTTON_RIGHT: return kRight;
    case SDL_BUTTON_MIDDLE: return kMiddle;
    default: return 0;
  }
}

int FromSdlMask(uint32_t state) {
  int m = 0;
  if (state & SDL_BUTTON_LMASK) m |= kLeft;
  if (state & SDL_BUTTON_RMASK) m |= kRight;
  if (state & SDL_BUTTON_MMASK) m |= kMiddle;
  return m;
}

#ifdef KEL_X11
int FromXState(unsigned state) {
  int m = 0;
  if (state & Button1Mask) m |= kLeft;
  if (state & Button3Mask) m |= kRight;
  if (state & Button2Mask) m |= kMiddle;
  return m;
}

// SDL on X11 can send a request to our window just after it is destroyed
// (a wake-up from another thread racing the close); Xlib's default answer
// to the BadWindow that comes back is to end the process with status 1.
// That one error is harmless: the window is gone because we are leaving.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
std::atomic<unsigned long> gOurWindow{0};
XErrorHandlerFn gNextHandler = nullptr;

int OnXError(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->resourceid != 0 && e->resourceid == gOurWindow.load()) return 0;
  return gNextHandler ? gNextHandler(d, e) : 0;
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

// The X event behind a window-system event, if it is one.
const XEvent* XEventOf(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
    return nullptr;
  return &e.syswm.msg->msg.x11.event;
}
#endif

// An ARGB copy of a decoded bitmap; keyed: magenta becomes transparent.
SDL_Surface* ToArgb(const Surface& img, bool keyed) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, img.Width(), img.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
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

// Division that rounds down, for pointer positions left of or above the window.
int FloorDiv(int a, int n) { return a >= 0 ? a / n : -((-a + n - 1) / n); }

// The X screen's own density and the desktop's Xft.dpi. SDL has libX11
// loaded already; we borrow its functions rather than link it a second time.
void ReadXDensity(void* display, DensityHints& hints) {
  if (!display) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  using IntOf = int (*)(void*);
  using IntOfScreen = int (*)(void*, int);
  using Text = char* (*)(void*);
  auto defaultScreen = reinterpret_cast<IntOf>(dlsym(x11, "XDefaultScreen"));
  auto widthPx = reinterpret_cast<IntOfScreen>(dlsym(x11, "XDisplayWidth"));
  auto widthMm = reinterpret_cast<IntOfScreen>(dlsym(x11, "XDisplayWidthMM"));
  auto resources = reinterpret_cast<Text>(dlsym(x11, "XResourceManagerString"));
  if (resources) hints.xftDpi = XftDpi(resources(display));
  if (defaultScreen && widthPx && widthMm) {
    int screen = defaultScreen(display);
    int px = widthPx(display, screen), mm = widthMm(display, screen);
    if (px > 0 && mm > 0) hints.screenDpi = static_cast<float>(px * 25.4 / mm);
  }
  dlclose(x11);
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

int TwipsPerPixel(float dpi) {
  if (!(dpi >= 48.0f && dpi <= 480.0f)) return 15;
  return static_cast<int>(std::lround(1440.0 / dpi));
}

int ScaleForDpi(float dpi) {
  if (!(dpi >= 48.0f && dpi <= 2000.0f)) return 1;
  // "About" twice: a 184-dpi panel is a doubled one in all but name.
  return std::max(1, static_cast<int>(std::floor(dpi / 96.0f + 0.1f)));
}

int PixelScale(const DensityHints& hints, int screenW, int screenH, int w, int h) {
  int n = 0;
  if (hints.gdkScale && *hints.gdkScale) {
    char* end = nullptr;
    long v = std::strtol(hints.gdkScale, &end, 10);
    if (*end == '\0' && v >= 1 && v <= 16) n = static_cast<int>(v);
  }
  if (n == 0 && hints.xftDpi > 0) n = ScaleForDpi(hints.xftDpi);
  if (n == 0 && hints.displayDpi > 0) n = ScaleForDpi(hints.displayDpi);
  if (n == 0) n = ScaleForDpi(hints.screenDpi);
  while (n > 1 && ((screenW > 0 && w * n > screenW) || (screenH > 0 && h * n > screenH))) --n;
  return n;
}

float XftDpi(const char* resources) {
  if (!resources) return 0;
  constexpr char kName[] = "Xft.dpi";
  for (const char* line = resources; *line;) {
    const char* end = std::strchr(line, '\n');
    if (!end) end = line + std::strlen(line);
    const char* p = line;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (static_cast<size_t>(end - p) > sizeof kName - 1 &&
        std::strncmp(p, kName, sizeof kName - 1) == 0) {
      p += sizeof kName - 1;
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      if (p < end && *p == ':') {
        std::string value(p + 1, end);
        char* stop = nullptr;
        float v = std::strtof(value.c_str(), &stop);
        while (*stop == ' ' || *stop == '\t' || *stop == '\r') ++stop;
        if (stop != value.c_str() && *stop == '\0' && v > 0 && std::isfinite(v)) return v;
        return 0;
      }
    }
    line = *end ? end + 1 : end;
  }
  return 0;
}

void ScaleNearest(const uint32_t* src, int w, int h, int srcPitch, int n, uint32_t* dst,
                  int dstPitch) {
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint32_t* first = dst + static_cast<ptrdiff_t>(y) * n * dstPitch;
    for (int x = 0; x < w; ++x) std::fill_n(first + x * n, n, in[x]);
    for (int k = 1; k < n; ++k)
      std::memcpy(first + static_cast<ptrdiff_t>(k) * dstPitch, first, sizeof(uint32_t) * w * n);
  }
}

SdlBackend::~SdlBackend() {
  signals_.Stop();
  CloseAudio();
  mapped_.reset();  // its drawing context goes with SDL's display
  if (cursor_) SDL_FreeCursor(cursor_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoUp_) SDL_Quit();
}

bool SdlBackend::Init() {
  // Our pixels are 1:1 with the window's: a plain framebuffer, no GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A puzzle left on its title screen must not keep the monitor awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Two presses a few pixels apart are a double click, as on any desktop;
  // SDL's own 32 would join quick presses on neighbouring board cells.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "4");
  // We read keys only by their codes, never as text, so the X compose table
  // (a third of our start-up time when parsed) is not worth loading.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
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

  window_ = SDL_CreateWindow("Puzzle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowW,
                             kWindowH,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window_) {
    error_ = SDL_GetError();
    return false;
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  where_.Moved(x, y, NowMs());
#ifdef KEL_X11
  // SDL drops a motion whose window-relative position has not changed,
  // which is every motion of a window dragged along with the pointer; the
  // X events themselves carry the screen position, so we read those.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    xWindow_ = wm.info.x11.window;
    gOurWindow.store(xWindow_);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    xDisplay_ = wm.info.x11.display;
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
      using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
      auto queryExtension = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
      queryPointer_ = reinterpret_cast<decltype(queryPointer_)>(dlsym(x11, "XQueryPointer"));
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
  const bool noSurface =
      SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_UNKNOWN || !SDL_GetWindowSurface(window_);
  if (noSurface) mapped_ = ColourMappedX11::Open(xDisplay_, xWindow_);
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

void SdlBackend::ChooseScale(void* xDisplay) {
  DensityHints hints;
  hints.gdkScale = std::getenv("GDK_SCALE");
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0) hints.displayDpi = hdpi;
  ReadXDensity(xDisplay, hints);
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) mode.w = mode.h = 0;
  scale_ = PixelScale(hints, mode.w, mode.h, kWindowW, kWindowH);
  if (scale_ == 1) return;
  // Still unmapped: the window is first seen at its final size.
  SDL_SetWindowSize(window_, kWindowW * scale_, kWindowH * scale_);
  // A double click's few pixels of leeway are game pixels too.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, std::to_string(4 * scale_).c_str());
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  where_.Moved(x, y, NowMs());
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

void SdlBackend::RequestRaise() {
  if (!raiseEvent_) return;
  SDL_Event e{};
  e.type = raiseEvent_;
  SDL_PushEvent(&e);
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

bool SdlBackend::WaitEvent(InputEvent& ev, int timeoutMs) {
  const uint64_t start = NowMs();
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      uint64_t spent = NowMs() - start;
      wait = spent >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(spent);
    }
    // Wake up when the sound ends, to silence the device.
    int audio = ServiceAudio();
    if (audio >= 0 && (wait < 0 || audio < wait)) wait = audio;
    if (TakeLost(ev)) return true;
    SDL_Event e;
    int got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
    if (got && Translate(e, ev)) return true;
    if (!got && wait < 0) return false;  // SDL failed: let the loop look again
    if (timeoutMs >= 0 && NowMs() - start >= static_cast<uint64_t>(timeoutMs)) {
      ServiceAudio();
      return false;
    }
  }
}

bool SdlBackend::PollEvent(InputEvent& ev) {
  ServiceAudio();
  if (TakeLost(ev)) return true;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (Translate(e, ev)) return true;
  return false;
}

#ifdef KEL_X11
bool SdlBackend::IsXiMotion(const void* event) const {
  const XEvent* x = static_cast<const XEvent*>(event);
  constexpr int kXiMotion = 6;  // XI_Motion
  return queryPointer_ && xiOpcode_ >= 0 && x->type == GenericEvent &&
         x->xcookie.extension == xiOpcode_ && x->xcookie.evtype == kXiMotion;
}
#endif

void SdlBackend::Locate(InputEvent& ev, int x, int y, int rootX, int rootY) {
  // While the window is being moved under the pointer, the X server reports
  // positions relative to where the window was, not where we have put it:
  // take the pointer's screen position less ours then, or a drag jitters.
  // At rest the event's own position is the surest.
  if (!xWindow_ || where_.Settled(NowMs())) {
    ev.x = FloorDiv(x, scale_);
    ev.y = FloorDiv(y, scale_);
  } else {
    ev.x = FloorDiv(rootX - where_.X(), scale_);
    ev.y = FloorDiv(rootY - where_.Y(), scale_);
  }
}

bool SdlBackend::Translate(const SDL_Event& e, InputEvent& ev) {
  ev = InputEvent{};
  switch (e.type) {
    case SDL_QUIT:
      ev.kind = InputEvent::Quit;
      return true;
    case SDL_WINDOWEVENT:
      if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) return false;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          ev.kind = InputEvent::Quit;
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          Resend();
          return TakeLost(ev);
        case SDL_WINDOWEVENT_MOVED:
          // The game learns where the window manager put it, so the next
          // drag starts from there.
          if (!where_.Moved(e.window.data1, e.window.data2, NowMs())) return false;
          ev.kind = InputEvent::Moved;
          ev.x = FloorDiv(where_.X(), scale_);
          ev.y = FloorDiv(where_.Y(), scale_);
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL makes the window surface anew: the next present is whole.
          blitTarget_ = nullptr;
          return false;
        default:
          return false;
      }
    case SDL_KEYDOWN: {
      ev.kind = InputEvent::KeyDown;
      switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_RETURN2: ev.key = kKeyReturn; break;
        case SDLK_KP_ENTER: ev.key = kKeyKeypadEnter; break;
        case SDLK_ESCAPE: ev.key = kKeyEscape; break;
        case SDLK_SPACE: ev.key = kKeySpace; break;
        case SDLK_TAB: ev.key = kKeyTab; break;
        case SDLK_LEFT: ev.key = kKeyLeft; break;
        case SDLK_RIGHT: ev.key = kKeyRight; break;
        case SDLK_UP: ev.key = kKeyUp; break;
        case SDLK_DOWN: ev.key = kKeyDown; break;
        case SDLK_h: ev.key = kKeyH; break;
        case SDLK_v: ev.key = kKeyV; break;
        case SDLK_p: ev.key = kKeyP; break;
        case SDLK_s: ev.key = kKeyS; break;
        case SDLK_l: ev.key = kKeyL; break;
        case SDLK_q: ev.key = kKeyQ; break;
        default: ev.key = kKeyOther; break;
      }
      const Uint16 m = e.key.keysym.mod;
      ev.mods = ((m & KMOD_SHIFT) ? kModShift : 0) | ((m & KMOD_CTRL) ? kModCtrl : 0) |
                ((m & KMOD_ALT) ? kModAlt : 0);
      // Only the arrows repeat while held: a held Enter acts once.
      ev.repeat = e.key.repeat != 0;
      if (ev.repeat && ev.key != kKeyLeft && ev.key != kKeyRight && ev.key != kKeyUp && ev.key != kKeyDown)
        return false;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // Turned towards the user (or tilted right) scrolls on; a flipped
      // wheel says so.
      int notches = e.wheel.x - e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return false;
      ev.kind = InputEvent::Wheel;
      ev.wheel = notches;
      int x = 0, y = 0;
#if SDL_VERSION_ATLEAST(2, 26, 0)
      x = e.wheel.mouseX;
      y = e.wheel.mouseY;
#else
      SDL_GetMouseState(&x, &y);
#endif
      ev.x = FloorDiv(x, scale_);
      ev.y = FloorDiv(y, scale_);
      ev.buttons = held_;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = FromSdlButton(e.button.button);
      if (!b) return false;
      ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp;
      ev.button = b;
      ev.clicks = std::max<int>(1, e.button.clicks);
      held_ = e.type == SDL_MOUSEBUTTONDOWN ? (held_ | b) : (held_ & ~b);
      ev.buttons = held_;
      // The X event just before it told where on the screen.
      if (buttonSeen_)
        Locate(ev, buttonX_, buttonY_, buttonRootX_, buttonRootY_);
      else
        Locate(ev, e.button.x, e.button.y, buttonRootX_, buttonRootY_);
      buttonSeen_ = false;
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (xWindow_) return false;  // taken from the X events instead
      // A run of queued moves is one move: the last.
      SDL_Event last = e, next;
      while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
             next.type == SDL_MOUSEMOTION)
        SDL_PeepEvents(&last, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      ev.kind = InputEvent::MouseMove;
      ev.buttons = FromSdlMask(last.motion.state);
      ev.x = FloorDiv(last.motion.x, scale_);
      ev.y = FloorDiv(last.motion.y, scale_);
      return true;
    }
#ifdef KEL_X11
    case SDL_SYSWMEVENT: {
      const XEvent* x = XEventOf(e);
      if (!x) return false;
      if ((x->type == ButtonPress || x->type == ButtonRelease) && x->xbutton.window == xWindow_) {
        buttonX_ = x->xbutton.x;
        buttonY_ = x->xbutton.y;
        buttonSeen_ = true;
        buttonRootX_ = x->xbutton.x_root;
        buttonRootY_ = x->xbutton.y_root;
        return false;  // SDL's own button event follows, with the click count
      }
      if (IsXiMotion(x)) {
        // Only the last of a run of queued moves counts.
        SDL_Event next;
        while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
          const XEvent* nx = XEventOf(next);
          if (next.type != SDL_MOUSEMOTION && !(nx && IsXiMotion(nx))) break;
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        unsigned long root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!queryPointer_(xDisplay_, xWindow_, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
        // The server's answer is current: the screen position less where we
        // placed the window is right whether or not a placement is pending.
        // The server's buttons are today's, maybe ahead of a press still in
        // the queue; the ones handed on so far belong with this move.
        (void)mask;
        ev.kind = InputEvent::MouseMove;
        ev.buttons = held_;
        ev.x = FloorDiv(rx - where_.X(), scale_);
        ev.y = FloorDiv(ry - where_.Y(), scale_);
        return true;
      }
      if (x->type != MotionNotify || x->xmotion.window != xWindow_) return false;
      // A run of queued moves is one move: the last. The message behind a
      // window-system event lives only until the next look at the queue.
      XMotionEvent m = x->xmotion;
      SDL_Event next;
      while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        const XEvent* nx = XEventOf(next);
        bool motion = nx && nx->type == MotionNotify && nx->xmotion.window == xWindow_;
        if (next.type != SDL_MOUSEMOTION && !motion) break;
        if (motion) m = nx->xmotion;
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      }
      ev.kind = InputEvent::MouseMove;
      ev.buttons = FromXState(m.state);
      Locate(ev, m.x, m.y, m.x_root, m.y_root);
      return true;
    }
#endif
    default:
      if (raiseEvent_ && e.type == raiseEvent_) {
        if (window_ && everShown_) Raise();
        ev.kind = InputEvent::Raise;
        return true;
      }
      return false;
  }
}

void SdlBackend::Present(const Surface& frame) {
  if (mapped_) {
    PresentMapped(frame, {});
    return;
  }
  SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!s || frame.Empty()) return;
  frameW_ = frame.Width();
  frameH_ = frame.Height();
  const int n = scale_;
  const int w = std::min(frameW_, s->w / n), h = std::min(frameH_, s->h / n);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  // Our pixels are 0x00RRGGBB, which is RGB888; usually the window's too.
  if (n == 1) {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, frame.Row(0), frameW_ * 4, s->format->format,
                      s->pixels, s->pitch);
  } else if (s->format->format == SDL_PIXELFORMAT_RGB888 && s->pitch % 4 == 0) {
    // Blocks, never blends: the art stays as sharp as at one to one.
    ScaleNearest(frame.Row(0), w, h, frameW_, n, static_cast<uint32_t*>(s->pixels), s->pitch / 4);
  } else {
    scaled_.resize(static_cast<size_t>(w) * n * h * n);
    ScaleNearest(frame.Row(0), w, h, frameW_, n, scaled_.data(), w * n);
    SDL_ConvertPixels(w * n, h * n, SDL_PIXELFORMAT_RGB888, scaled_.data(), w * n * 4,
                      s->format->format, s->pixels, s->pitch);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(window_);
  blitTarget_ = s;
  lost_ = false;
}

void SdlBackend::PresentMapped(const Surface& frame, const std::vector<Rect>& changed) {
  if (!window_ || frame.Empty()) return;
  // A new size, or a picture lost: the whole frame.
  const bool whole = lost_ || frame.Width() != frameW_ || frame.Height() != frameH_;
  frameW_ = frame.Width();
  frameH_ = frame.Height();
  mapped_->Put(frame, whole ? std::vector<Rect>{} : changed, scale_);
  lost_ = false;
}

void SdlBackend::Resend() {
  if (!window_ || frameW_ == 0) return;
  if (mapped_) {
    lost_ = true;  // the game draws it again
    return;
  }
  // The window surface still holds the last frame unless SDL made it anew;
  // then only the game can draw it again.
  if (SDL_GetWindowSurface(window_) == blitTarget_ && blitTarget_)
    SDL_UpdateWindowSurface(window_);
  else
    lost_ = true;
}

bool SdlBackend::TakeLost(InputEvent& ev) {
  if (!lost_) return false;
  lost_ = false;
  ev = InputEvent{};
  ev.kind = InputEvent::Redraw;
  return true;
}

void SdlBackend::PresentChanged(const Surface& frame, const std::vector<Rect>& changed) {
  if (mapped_) {
    if (!changed.empty()) PresentMapped(frame, changed);
    return;
  }
  SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  const bool rgb = s && s->format->format == SDL_PIXELFORMAT_RGB888 && s->pitch % 4 == 0;
  if (!s || s != blitTarget_ || frame.Width() != frameW_ || frame.Height() != frameH_ ||
      (scale_ != 1 && !rgb)) {
    Present(frame);
    return;
  }
  // Everything else in the window surface shows this frame already: only
  // the changed rectangles are converted and sent. While a picture animates
  // that is where its sprites moved.
  const int n = scale_;
  std::vector<SDL_Rect> sent;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (const Rect& c : changed) {
    const Rect r = c.Intersect(Rect{0, 0, std::min(frameW_, s->w / n), std::min(frameH_, s->h / n)});
    if (r.Empty()) continue;
    const uint32_t* from = frame.Row(r.y) + r.x;
    auto* to = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(r.y) * n * s->pitch +
               static_cast<ptrdiff_t>(r.x) * n * s->format->BytesPerPixel;
    if (n == 1)
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, from, frameW_ * 4, s->format->format, to,
                        s->pitch);
    else
      ScaleNearest(from, r.w, r.h, frameW_, n, reinterpret_cast<uint32_t*>(to), s->pitch / 4);
    sent.push_back(SDL_Rect{r.x * n, r.y * n, r.w * n, r.h * n});
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (!sent.empty()) SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
}

void SdlBackend::PresentPaced(const Surface& frame) {
  Present(frame);
  int hz = 60;
  SDL_DisplayMode mode;
  int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  const auto period = std::chrono::nanoseconds(1000000000 / hz);
  // Frame after frame keeps one steady cadence; after a gap we start afresh.
  auto now = std::chrono::steady_clock::now();
  if (now > nextPaced_ + period) nextPaced_ = now;
  nextPaced_ += period;
  std::this_thread::sleep_until(nextPaced_);
}

bool SdlBackend::OpenAudio() {
  if (audio_) return true;
  if (audioFailed_) return false;
  // Opened only while sounds play: even paused, an open device (and the
  // audio subsystem's hot-plug watch) wakes the process many times a second.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioFailed_ = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_U8;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioFailed_ = true;  // no sound card: silence from now on
    return false;
  }
  // What the queue hands over is heard a buffer or two later.
  deviceMs_ = 2 * static_cast<uint64_t>(have.samples ? have.samples : want.samples) * 1000 / kRate;
  return true;
}

void SdlBackend::CloseAudio() {
  if (!audio_) return;
  SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  playing_ = false;
}

void SdlBackend::PlaySound(const uint8_t* wav, size_t size) {
  const bool fresh = !audio_;
  if (!wav || size == 0 || !OpenAudio()) return;
  SDL_AudioSpec format;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(wav, static_cast<int>(size)), 1, &format, &buf, &len))
    return;
  std::vector<uint8_t> converted;
  const uint8_t* data = buf;
  SDL_AudioCVT cvt;
  int need = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_U8, 1, kRate);
  if (need < 0) {
    SDL_FreeWAV(buf);
    return;
  }
  if (need > 0) {
    converted.resize(static_cast<size_t>(len) * cvt.len_mult);
    std::copy(buf, buf + len, converted.begin());
    cvt.buf = converted.data();
    cvt.len = static_cast<int>(len);
    if (SDL_ConvertAudio(&cvt) != 0) {
      SDL_FreeWAV(buf);
      return;
    }
    data = converted.data();
    len = static_cast<Uint32>(cvt.len_cvt);
  }
  // A new sound stops the one playing.
  SDL_ClearQueuedAudio(audio_);
  // A device just opened loses its first few milliseconds while the sound
  // server starts the stream: a short silence goes first, so that the
  // tick's attack is heard.
  Uint32 lead = 0;
  if (fresh) {
    const std::vector<uint8_t> silence(kRate * kLeadInMs / 1000, 0x80);
    lead = static_cast<Uint32>(silence.size());
    SDL_QueueAudio(audio_, silence.data(), lead);
  }
  SDL_QueueAudio(audio_, data, len);
  SDL_FreeWAV(buf);
  SDL_PauseAudioDevice(audio_, 0);
  playing_ = true;
  soundEnd_ = NowMs() + static_cast<uint64_t>(lead + len) * 1000 / kRate + 1;
}

void SdlBackend::FinishSound() {
  if (!audio_) return;
  if (playing_) {
    // The sound began at most its own length before soundEnd_; the wait
    // ends there, plus what the device still holds, and never later.
    const uint64_t until = soundEnd_ + deviceMs_;
    while (NowMs() < until) SDL_Delay(static_cast<Uint32>(std::min<uint64_t>(until - NowMs(), 10)));
  }
  CloseAudio();
}

int SdlBackend::ServiceAudio() {
  if (!audio_) return -1;
  uint64_t now = NowMs();
  if (playing_) {
    if (now < soundEnd_) return static_cast<int>(soundEnd_ - now);
    Uint32 left = SDL_GetQueuedAudioSize(audio_);
    if (left > 0) {
      soundEnd_ = now + static_cast<uint64_t>(left) * 1000 / kRate + 1;
      return static_cast<int>(soundEnd_ - now);
    }
    // Everything has gone to the device; what is already there still plays.
    SDL_PauseAudioDevice(audio_, 1);
    playing_ = false;
    closeAt_ = now + kAudioLingerMs;
  }
  if (now >= closeAt_) {
    CloseAudio();
    return -1;
  }
  return static_cast<int>(closeAt_ - now);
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
  if (scale_ > 1) {
    // Enlarged, the window is an ordinary 96-dpi one on a screen of game
    // pixels: the same twips, font sizes and centring arithmetic.
    info.width /= scale_;
    info.height /= scale_;
    return info;
  }
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0) {
    info.twipsX = TwipsPerPixel(hdpi);
    info.twipsY = TwipsPerPixel(vdpi);
  }
  return info;
}

void SdlBackend::PlaceWindow(int left, int top) {
  // Game pixels to screen pixels: a drag by one game pixel follows the
  // pointer across one block.
  left *= scale_;
  top *= scale_;
  where_.Placed(left, top, NowMs());
  if (window_) SDL_SetWindowPosition(window_, left, top);
}

void SdlBackend::Raise() {
  // Minimised, the window is unmapped and SDL may count it hidden, not
  // minimised: mapping it again is what brings it back from the task bar.
  const uint32_t flags = SDL_GetWindowFlags(window_);
  if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
}

void SdlBackend::ShowWindow() {
  if (!window_) return;
  everShown_ = true;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  // The expose will come too, but sending the frame now puts it up sooner.
  Resend();
}

void SdlBackend::CloseWindow() {
  if (!window_) return;
  mapped_.reset();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace kel::platform
