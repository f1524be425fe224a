// Putting the frame on the window: whole, in changed rectangles, enlarged
// on a dense screen, or paced by the display.
#include "platform/sdl/sdl_backend.h"
#include "platform/gfx/enlarge.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace kel::platform {

void SdlBackend::Present(const Surface& frame) {
  if (mapped_ || shm_ || xshm_) {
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
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, frame.Row(0), frameW_ * 4, s->format->format, s->pixels,
                      s->pitch);
  } else if (s->format->format == SDL_PIXELFORMAT_RGB888 && s->pitch % 4 == 0) {
    // Blocks, never blends: the art stays as sharp as at one to one.
    ScaleNearest(frame.Row(0), w, h, frameW_, n, static_cast<uint32_t*>(s->pixels), s->pitch / 4);
  } else {
    scaled_.resize(static_cast<size_t>(w) * n * h * n);
    ScaleNearest(frame.Row(0), w, h, frameW_, n, scaled_.data(), w * n);
    SDL_ConvertPixels(w * n, h * n, SDL_PIXELFORMAT_RGB888, scaled_.data(), w * n * 4, s->format->format,
                      s->pixels, s->pitch);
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
  if (xshm_ && !xshm_->Put(frame, whole ? std::vector<Rect>{} : changed, scale_)) {
    // No image of that size to be had: SDL's window surface from now on.
    xshm_.reset();
    blitTarget_ = nullptr;
    Present(frame);
    return;
  }
  if (shm_)
    shm_->Put(frame, whole ? std::vector<Rect>{} : changed, scale_);
  else if (mapped_)
    mapped_->Put(frame, whole ? std::vector<Rect>{} : changed, scale_);
  lost_ = false;
}

void SdlBackend::Resend() {
  if (!window_ || frameW_ == 0) return;
  // Our own image still holds the last frame.
  if (xshm_ && xshm_->Resend(frameW_ * scale_, frameH_ * scale_)) return;
  if (mapped_ || shm_ || xshm_) {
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

void SdlBackend::PresentChanged(const Surface& frame, const DamageList& changed) {
  // Frames follow the first one shown: the start is over.
  if (everShown_) {
    ownWait_ = true;
    if (xshm_) xshm_->Separate();
  }
  if (mapped_ || shm_ || xshm_) {
    if (!changed.empty()) PresentMapped(frame, std::vector<Rect>(changed.begin(), changed.end()));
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
    const Rect r = Clip(c, Rect{0, 0, std::min(frameW_, s->w / n), std::min(frameH_, s->h / n)});
    if (r.Empty()) continue;
    const uint32_t* from = frame.Row(r.y) + r.x;
    auto* to = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(r.y) * n * s->pitch +
               static_cast<ptrdiff_t>(r.x) * n * s->format->BytesPerPixel;
    if (n == 1)
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, from, frameW_ * 4, s->format->format, to, s->pitch);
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

}  // namespace kel::platform
