// Input: SDL and X events turned into the game's, with the pointer read
// from the screen position while the window is dragged.
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/event_wake.h"
#include "platform/sdl/x11_window_manager.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#define KEL_X11 1
#endif

namespace kel::platform {

namespace {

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

// The X event behind a window-system event, if it is one.
const XEvent* XEventOf(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
  return &e.syswm.msg->msg.x11.event;
}
#endif

// Division that rounds down, for pointer positions left of or above the window.
int FloorDiv(int a, int n) { return a >= 0 ? a / n : -((-a + n - 1) / n); }

// A place in screen pixels as game pixels: the whole pixel, and where in it
// (a doubled window's half pixel, so a drag follows the pointer exactly).
void AtScaled(InputEvent& ev, int x, int y, int n) {
  ev.x = FloorDiv(x, n);
  ev.y = FloorDiv(y, n);
  ev.fx = static_cast<float>(x - ev.x * n) / static_cast<float>(n);
  ev.fy = static_cast<float>(y - ev.y * n) / static_cast<float>(n);
}

}  // namespace

Key KeyFromSdl(int keycode, bool shift) {
  // By SDL's name for it, so the second Return key (SDLK_RETURN2, also
  // "Return") is Return too.
  const std::string_view name = SDL_GetKeyName(keycode);
  for (const KeyName& k : kKeyNames)
    if (!k.sdlName.empty() && k.sdlName == name) return k.key;
  // SDL names a key by what it writes unshifted; the question mark is
  // Shift with the slash (US, UK, Japanese layouts) or with ß (German).
  if (shift && (name == "/" || name == "ß")) return kKeyQuestion;
  return kKeyOther;
}

bool SdlBackend::WaitEvent(InputEvent& ev, int timeoutMs) {
  const uint64_t start = NowMs();
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      uint64_t spent = NowMs() - start;
      wait = spent >= static_cast<uint64_t>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(spent);
    }
    // Wake up when the sound ends, to silence the device, and to answer a
    // raise.
    int audio = ServiceAudio();
    if (audio >= 0 && (wait < 0 || audio < wait)) wait = audio;
    int raise = AnswerRaise();
    if (raise >= 0 && (wait < 0 || raise < wait)) wait = raise;
    if (TakeLost(ev)) return true;
    SDL_Event e;
    int got = NextSdlEvent(e, wait);
    if (got && Translate(e, ev)) return true;
    if (!got && wait < 0) return false;  // nothing came (or SDL failed): let the loop look again
    if (timeoutMs >= 0 && NowMs() - start >= static_cast<uint64_t>(timeoutMs)) {
      ServiceAudio();
      return false;
    }
  }
}

int SdlBackend::NextSdlEvent(SDL_Event& e, int wait) {
  if (xFd_ < 0 || !ownWait_) return wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
  // SDL's wait pumps the X queue three times over and reads the connection
  // a dozen times each time it is called, which while a picture animates is
  // most of a frame's work outside the game. We sleep on the connection
  // ourselves and pump only when something came for SDL.
  const uint64_t until = wait < 0 ? 0 : NowMs() + static_cast<uint64_t>(wait);
  for (;;) {
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return 1;
    // Sends what SDL has asked and reads what the server has sent so far,
    // without waiting: nothing is left in Xlib's buffers that the poll
    // would not see.
    if (xEventsQueued_(xDisplay_, 2 /* QueuedAfterFlush */) > 0) break;
    int left = -1;
    if (wait >= 0) {
      const uint64_t now = NowMs();
      if (now >= until) return 0;
      left = static_cast<int>(until - now);
    }
    pollfd p[2] = {{xFd_, POLLIN, 0}, {EventWakeFd(), POLLIN, 0}};
    const int n = poll(p, 2, left);
    if (n == 0) return 0;
    if (n < 0 && errno != EINTR) break;  // let SDL find out what is wrong
    if (p[1].revents & POLLIN) DrainEventWake();
  }
  SDL_PumpEvents();
  return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ? 1 : 0;
}

bool SdlBackend::PollEvent(InputEvent& ev) {
  ServiceAudio();
  AnswerRaise();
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
  return queryPointer_ && xiOpcode_ >= 0 && x->type == GenericEvent && x->xcookie.extension == xiOpcode_ &&
         x->xcookie.evtype == kXiMotion;
}
#endif

void SdlBackend::Locate(InputEvent& ev, int x, int y, int rootX, int rootY) {
  // While the window is being moved under the pointer, the X server reports
  // positions relative to where the window was, not where we have put it:
  // take the pointer's screen position less ours then, or a drag jitters.
  // At rest the event's own position is the surest.
  if (!xWindow_ || where_.Settled(NowMs())) {
    AtScaled(ev, x, y, scale_);
  } else {
    AtScaled(ev, rootX - where_.X(), rootY - where_.Y(), scale_);
  }
}

bool SdlBackend::Translate(const SDL_Event& e, InputEvent& ev) {
  ev = InputEvent{};
  switch (e.type) {
    case SDL_QUIT: ev.kind = InputEvent::Quit; return true;
    case SDL_WINDOWEVENT: return TranslateWindow(e, ev);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return TranslateKey(e, ev);
    case SDL_MOUSEWHEEL: return TranslateWheel(e, ev);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return TranslateButton(e, ev);
    case SDL_MOUSEMOTION: return TranslateMotion(e, ev);
#ifdef KEL_X11
    case SDL_SYSWMEVENT: {
      const XEvent* x = XEventOf(e);
      return x && TranslateX(x, ev);
    }
#endif
    default:
      if (raiseEvent_ && e.type == raiseEvent_) {
        if (window_ && everShown_) Raise();
#ifdef KEL_X11
        // A quit key the server took before the start that asked is then
        // in our queue however loaded the machine, and goes first.
        if (xSync_ && xDisplay_) xSync_(xDisplay_, 0);
#endif
        // Answered a moment later, if the window is still there: a quit
        // pressed just before the start that asked (its key may still be
        // on its way) then goes first, and that start opens its own.
        raiseAnswerAt_ = NowMs() + kRaiseSettleMs;
        ev.kind = InputEvent::Raise;
        return true;
      }
      return false;
  }
}

bool SdlBackend::TranslateWindow(const SDL_Event& e, InputEvent& ev) {
  if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE: ev.kind = InputEvent::Quit; return true;
    case SDL_WINDOWEVENT_EXPOSED: Resend(); return TakeLost(ev);
    case SDL_WINDOWEVENT_MOVED:
      // The game learns where the window manager put it, so the next
      // drag starts from there.
      if (!where_.Moved(e.window.data1, e.window.data2, NowMs())) return false;
      ev.kind = InputEvent::Moved;
      AtScaled(ev, where_.X(), where_.Y(), scale_);
      return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // SDL makes the window surface anew: the next present is whole.
      blitTarget_ = nullptr;
      return false;
    default: return false;
  }
}

bool SdlBackend::TranslateKey(const SDL_Event& e, InputEvent& ev) {
  const Uint16 m = e.key.keysym.mod;
  ev.kind = e.type == SDL_KEYUP ? InputEvent::KeyUp : InputEvent::KeyDown;
  ev.key = KeyFromSdl(e.key.keysym.sym, (m & KMOD_SHIFT) != 0);
  ev.mods =
      ((m & KMOD_SHIFT) ? kModShift : 0) | ((m & KMOD_CTRL) ? kModCtrl : 0) | ((m & KMOD_ALT) ? kModAlt : 0);
  // Only the releases of the game's keys matter to it.
  if (ev.kind == InputEvent::KeyUp) return ev.key != kKeyOther;
  // Only the arrows repeat while held: a held Enter acts once.
  ev.repeat = e.key.repeat != 0;
  if (ev.repeat && ev.key != kKeyLeft && ev.key != kKeyRight && ev.key != kKeyUp && ev.key != kKeyDown)
    return false;
  return true;
}

bool SdlBackend::TranslateWheel(const SDL_Event& e, InputEvent& ev) {
  // Turned towards the user (or tilted right) scrolls on; a flipped wheel
  // says so.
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
  AtScaled(ev, x, y, scale_);
  ev.buttons = held_;
  return true;
}

bool SdlBackend::TranslateButton(const SDL_Event& e, InputEvent& ev) {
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

bool SdlBackend::TranslateMotion(const SDL_Event& e, InputEvent& ev) {
  if (xWindow_) return false;  // taken from the X events instead
  // A run of queued moves is one move: the last.
  SDL_Event last = e, next;
  while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
         next.type == SDL_MOUSEMOTION)
    SDL_PeepEvents(&last, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  ev.kind = InputEvent::MouseMove;
  ev.buttons = FromSdlMask(last.motion.state);
  AtScaled(ev, last.motion.x, last.motion.y, scale_);
  return true;
}

#ifdef KEL_X11
bool SdlBackend::TranslateX(const void* event, InputEvent& ev) {
  const XEvent* x = static_cast<const XEvent*>(event);
  if ((x->type == ButtonPress || x->type == ButtonRelease) && x->xbutton.window == xWindow_) {
    if (x->type == ButtonRelease && x->xbutton.button == Button1 && wmMoveAsked_) {
      X11CancelWindowManagerMove(xDisplay_, xWindow_);
      wmMoveAsked_ = false;
    }
    buttonX_ = x->xbutton.x;
    buttonY_ = x->xbutton.y;
    buttonSeen_ = true;
    buttonRootX_ = x->xbutton.x_root;
    buttonRootY_ = x->xbutton.y_root;
    return false;  // SDL's own button event follows, with the click count
  }
  if (IsXiMotion(x)) return TranslateXiMotion(ev);
  if (x->type != MotionNotify || x->xmotion.window != xWindow_) return false;
  return TranslateXMotion(x, ev);
}

bool SdlBackend::TranslateXiMotion(InputEvent& ev) {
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
  AtScaled(ev, rx - where_.X(), ry - where_.Y(), scale_);
  return true;
}

bool SdlBackend::TranslateXMotion(const void* event, InputEvent& ev) {
  // A run of queued moves is one move: the last. The message behind a
  // window-system event lives only until the next look at the queue.
  XMotionEvent m = static_cast<const XEvent*>(event)->xmotion;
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

}  // namespace kel::platform
