/*
 * Shows 32-bit frames on an 8-bit colour-mapped screen by turning each colour into a map index.
 * Opening borrows Xlib's functions and checks the default visual; each put then translates the
 * changed rectangles into a byte image kept between calls and sends just those parts. A colour is
 * looked up in a cache first, then asked of the server, and once the server has refused one,
 * matched to the nearest colour already held. The display is borrowed and must outlive the object,
 * whose destructor still uses it.
 */
#include "platform/sdl/x11_colour_mapped.h"

#include <dlfcn.h>

#include <algorithm>
#include <limits>
#include "platform/sdl/dl_symbol.h"

#if __has_include(<X11/Xlib.h>)
#define KEL_HAVE_XLIB 1
// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace kel::platform {

// Compares squared distances over red, green and blue. For c = 0x102030 and held {0x000000,
// 0x112233} they are 256 + 1024 + 2304 = 3584 and 1 + 4 + 9 = 14, so index 1 wins. On a tie the
// earlier entry stays. With nothing held, index is still set to 0, so the caller must check for
// emptiness before using it.
uint32_t NearestHeld(uint32_t c, const std::vector<uint32_t>& held, size_t* index) {
  long best = std::numeric_limits<long>::max();
  size_t at = 0;
  for (size_t i = 0; i < held.size(); ++i) {
    const long dr = static_cast<long>((c >> 16) & 0xFF) - static_cast<long>((held[i] >> 16) & 0xFF);
    const long dg = static_cast<long>((c >> 8) & 0xFF) - static_cast<long>((held[i] >> 8) & 0xFF);
    const long db = static_cast<long>(c & 0xFF) - static_cast<long>(held[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      at = i;
    }
  }
  if (index) *index = at;
  return held.empty() ? 0 : held[at];
}

#ifdef KEL_HAVE_XLIB
// Borrowed from the libX11 SDL has loaded, as elsewhere in the backend.
struct ColourMappedX11::Lib {
  void* handle = nullptr;
  int (*defaultScreen)(Display*) = nullptr;
  int (*defaultDepth)(Display*, int) = nullptr;
  Visual* (*defaultVisual)(Display*, int) = nullptr;
  Colormap (*defaultColormap)(Display*, int) = nullptr;
  Status (*allocColor)(Display*, Colormap, XColor*) = nullptr;
  GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*freeGC)(Display*, GC) = nullptr;
  XImage* (*createImage)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int,
                         int) = nullptr;
  int (*putImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*free)(void*) = nullptr;
  Visual* visual = nullptr;
  Colormap map = 0;
  GC gc = nullptr;
};

std::unique_ptr<ColourMappedX11> ColourMappedX11::Open(void* display, unsigned long window) {
  if (!display || !window) return nullptr;
  auto lib = std::make_unique<Lib>();
  // RTLD_NOLOAD gives a handle only if the library is already in the process, but still takes a
  // reference: every way out from here must dlclose it.
  lib->handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib->handle) return nullptr;
  auto get = [&](auto& fn, const char* name) { return DlSymbol(lib->handle, name, fn); };
  const bool all = get(lib->defaultScreen, "XDefaultScreen") && get(lib->defaultDepth, "XDefaultDepth") &&
                   get(lib->defaultVisual, "XDefaultVisual") &&
                   get(lib->defaultColormap, "XDefaultColormap") && get(lib->allocColor, "XAllocColor") &&
                   get(lib->createGC, "XCreateGC") && get(lib->freeGC, "XFreeGC") &&
                   get(lib->createImage, "XCreateImage") && get(lib->putImage, "XPutImage") &&
                   get(lib->flush, "XFlush") && get(lib->free, "XFree");
  if (!all) {
    dlclose(lib->handle);
    return nullptr;
  }
  Display* d = static_cast<Display*>(display);
  const int screen = lib->defaultScreen(d);
  const int depth = lib->defaultDepth(d, screen);
  Visual* visual = lib->defaultVisual(d, screen);
  const bool mapped = visual && (visual->c_class == PseudoColor || visual->c_class == StaticColor ||
                                 visual->c_class == GrayScale || visual->c_class == StaticGray);
  // Pixels are kept as single bytes and sent as such, so another depth would not fit the image.
  if (depth != 8 || !mapped) {
    dlclose(lib->handle);
    return nullptr;
  }
  lib->visual = visual;
  lib->map = lib->defaultColormap(d, screen);
  lib->gc = lib->createGC(d, window, 0, nullptr);
  if (!lib->gc) {
    dlclose(lib->handle);
    return nullptr;
  }
  std::unique_ptr<ColourMappedX11> out(new ColourMappedX11);
  out->x_ = std::move(lib);
  out->display_ = display;
  out->window_ = window;
  out->depth_ = depth;
  return out;
}

ColourMappedX11::~ColourMappedX11() {
  if (!x_) return;
  // Must come before dlclose, since freeGC points into that library.
  if (x_->gc) x_->freeGC(static_cast<Display*>(display_), x_->gc);
  dlclose(x_->handle);
}

// Each distinct colour takes this path once; later calls end at the cache, without a round trip to
// the server.
uint8_t ColourMappedX11::PixelOf(uint32_t c) {
  auto it = pixels_.find(c);
  if (it != pixels_.end()) return it->second;
  uint8_t pixel = 0;
  XColor xc{};
  // Xlib's channels are 16 bits wide. Multiplying by 0x101 repeats the byte, so 0x80 becomes
  // 0x8080 and 0xFF reaches the full 0xFFFF.
  xc.red = static_cast<unsigned short>(((c >> 16) & 0xFF) * 0x101);
  xc.green = static_cast<unsigned short>(((c >> 8) & 0xFF) * 0x101);
  xc.blue = static_cast<unsigned short>((c & 0xFF) * 0x101);
  xc.flags = DoRed | DoGreen | DoBlue;
  if (!full_ && x_->allocColor(static_cast<Display*>(display_), x_->map, &xc)) {
    pixel = static_cast<uint8_t>(xc.pixel);
    // XAllocColor writes back the colour it really gave, which may differ from the one asked for.
    // That one is recorded, so that later matches compare with what the screen shows.
    held_.push_back(((xc.red >> 8) << 16) | ((xc.green >> 8) << 8) | (xc.blue >> 8));
    heldPixels_.push_back(pixel);
  } else {
    // The map is full: from now on the nearest colour we hold stands in.
    full_ = true;
    size_t i = 0;
    NearestHeld(c, held_, &i);
    if (!heldPixels_.empty()) pixel = heldPixels_[i];
  }
  pixels_.emplace(c, pixel);
  return pixel;
}

void ColourMappedX11::Put(const Surface& frame, const std::vector<Rect>& rects, int n) {
  if (frame.Empty() || n < 1) return;
  const int w = frame.Width() * n, h = frame.Height() * n;
  if (w != imageW_ || h != imageH_) {
    // Starting from zeros is enough: only the rectangles filled below are sent.
    image_.assign(static_cast<size_t>(w) * h, 0);
    imageW_ = w;
    imageH_ = h;
  }
  std::vector<Rect> parts = rects;
  if (parts.empty()) parts.push_back(Rect{0, 0, frame.Width(), frame.Height()});
  // True for the first frame only, as every later one finds the cache filled.
  if (pixels_.empty()) {
    // The map has room for fewer colours than a frame may hold: the most
    // used ones get theirs first, the rarest are the ones shown as the
    // nearest instead.
    std::unordered_map<uint32_t, int> uses;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) ++uses[frame.Row(y)[x] & 0xFFFFFF];
    std::vector<std::pair<int, uint32_t>> order;
    // Negated counts make the ascending sort put the most used first: 500 uses give -500, ahead of
    // -3. Equal counts fall back to the colour's value, so the order does not depend on the hash
    // map.
    for (const auto& [colour, count] : uses) order.emplace_back(-count, colour);
    std::sort(order.begin(), order.end());
    for (const auto& entry : order) PixelOf(entry.second);
  }
  Display* d = static_cast<Display*>(display_);
  // The XImage only wraps image_'s memory: rows of w bytes, padded to 8 bits, so without gaps. It
  // is made anew each time because the vector may have moved.
  XImage* img = x_->createImage(d, x_->visual, static_cast<unsigned>(depth_), ZPixmap, 0,
                                reinterpret_cast<char*>(image_.data()), static_cast<unsigned>(w),
                                static_cast<unsigned>(h), 8, w);
  if (!img) return;
  for (const Rect& c : parts) {
    const Rect r = c.Intersect(Rect{0, 0, frame.Width(), frame.Height()});
    if (r.Empty()) continue;
    // No masked colour has its top byte set, so the first pixel always gets a lookup. After that,
    // runs of one colour skip even the hash map.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastPixel = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const Color* row = frame.Row(y);
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t colour = row[x] & 0xFFFFFF;
        if (colour != last) {
          last = colour;
          lastPixel = PixelOf(colour);
        }
        // Fills n rows of n bytes. With n = 3, w = 30, x = 2 and y = 1 the runs start at 96, 126
        // and 156.
        for (int j = 0; j < n; ++j)
          std::fill_n(image_.begin() + (static_cast<ptrdiff_t>(y) * n + j) * w + x * n, n, lastPixel);
      }
    }
    x_->putImage(d, window_, x_->gc, img, r.x * n, r.y * n, r.x * n, r.y * n, static_cast<unsigned>(r.w * n),
                 static_cast<unsigned>(r.h * n));
  }
  img->data = nullptr;  // ours, not Xlib's to free
  x_->free(img);
  x_->flush(d);
}

#else
struct ColourMappedX11::Lib {};
// Without Xlib's headers no object can be had, so the stubs below exist only to link.
std::unique_ptr<ColourMappedX11> ColourMappedX11::Open(void*, unsigned long) { return nullptr; }
ColourMappedX11::~ColourMappedX11() = default;
uint8_t ColourMappedX11::PixelOf(uint32_t) { return 0; }
void ColourMappedX11::Put(const Surface&, const std::vector<Rect>&, int) {}
#endif

}  // namespace kel::platform
