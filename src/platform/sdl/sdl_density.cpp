// Screen density: how many screen pixels make a game pixel, and twips.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>

namespace kel::platform {

namespace {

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

}  // namespace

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
    if (static_cast<size_t>(end - p) > sizeof kName - 1 && std::strncmp(p, kName, sizeof kName - 1) == 0) {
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

ScaleRange SdlBackend::Scales() {
  ScaleRange range;
  if (!window_) return range;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) usable = SDL_Rect{0, 0, mode.w, mode.h};
  }
  range.usable = Rect{usable.x, usable.y, usable.w, usable.h};
  range.largest = LargestScale(usable.w, usable.h, kWindowW, kWindowH);
  range.standard = std::min(standard_, range.largest);
  // A screen of unknown size: the density's own, and nothing larger.
  if (usable.w <= 0 || usable.h <= 0) range.largest = range.standard = standard_;
  return range;
}

void SdlBackend::SetScale(int n) {
  if (!window_ || n < 1) return;
  // Drawn through SDL's texture, a Wayland window keeps on screen the size
  // it was first shown at, whatever it was told while hidden, until it has
  // shown a frame: it opens at one to one and takes its size then
  // (ShowWindow). Our own buffers are shown at their size from the first.
  if (wayland_ && !shm_ && !everShown_) {
    shownScale_ = n;
    return;
  }
  if (n == scale_) return;
  scale_ = n;
  // A double click's few pixels of leeway are game pixels too.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, std::to_string(4 * n).c_str());
  SDL_SetWindowSize(window_, kWindowW * n, kWindowH * n);
  // SDL makes the window surface anew (and our own buffers are made again
  // at the new size): the next present is whole.
  blitTarget_ = nullptr;
}

void SdlBackend::ChooseScale(void* xDisplay) {
  // A Wayland compositor enlarges a window on a dense output itself.
  if (wayland_) return;
  DensityHints hints;
  hints.gdkScale = std::getenv("GDK_SCALE");
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0) hints.displayDpi = hdpi;
  ReadXDensity(xDisplay, hints);
  const ScaleRange range = Scales();
  standard_ = PixelScale(hints, range.usable.w, range.usable.h, kWindowW, kWindowH);
  if (standard_ == 1) return;
  // Still unmapped: the window is first seen at its final size.
  SetScale(standard_);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  where_.Moved(x, y, NowMs());
}

}  // namespace kel::platform
