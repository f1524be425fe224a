#include "platform/sdl/x11_shm.h"

#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

#include "platform/gfx/enlarge.h"
#include "platform/sdl/dl_symbol.h"

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/extensions/XShm.h>)
#define KEL_HAVE_XSHM 1
// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#endif

namespace kel::platform {

#ifdef KEL_HAVE_XSHM
namespace {

// Set while the server is asked to attach: a refusal (a server on another
// machine) is an error event, not an end of the process.
bool gAttachFailed = false;
int OnAttachError(Display*, XErrorEvent*) {
  gAttachFailed = true;
  return 0;
}

}  // namespace

// Borrowed from the libX11 and libXext SDL has loaded, as elsewhere in the
// backend.
struct X11Shm::X {
  void* x11 = nullptr;
  void* xext = nullptr;
  Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*freeGC)(Display*, GC) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*eventsQueued)(Display*, int) = nullptr;
  unsigned long (*nextRequest)(Display*) = nullptr;
  unsigned long (*lastProcessed)(Display*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  int (*queueLength)(Display*) = nullptr;
  int (*nextEvent)(Display*, XEvent*) = nullptr;
  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  char* (*displayString)(Display*) = nullptr;
  Bool (*shmQuery)(Display*) = nullptr;
  XImage* (*shmCreateImage)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned,
                            unsigned) = nullptr;
  Bool (*shmAttach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmDetach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*shmPut)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;

  // SDL's connection at first; then one of our own, where the server's
  // completions come without waking the wait on SDL's.
  Display* display = nullptr;
  bool own = false;
  bool triedOwn = false;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  unsigned long lastPut = 0;   // the request of the last put; 0: none waits
  int frameW = 0, frameH = 0;  // the last frame put whole into the image, in screen pixels

  void Drop() {
    if (!image) return;
    shmDetach(display, &segment);
    sync(display, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
    frameW = frameH = 0;
    lastPut = 0;
  }
  ~X() {
    Drop();
    if (gc) freeGC(display, gc);
    if (own) closeDisplay(display);
  }
};

std::unique_ptr<X11Shm> X11Shm::Open(void* display, unsigned long window) {
  if (!display || !window) return nullptr;
  auto x = std::make_unique<X>();
  x->x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  x->xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_NOLOAD);
  auto get = [](void* lib, auto& fn, const char* name) { return DlSymbol(lib, name, fn); };
  const bool all =
      get(x->x11, x->getWindowAttributes, "XGetWindowAttributes") && get(x->x11, x->createGC, "XCreateGC") &&
      get(x->x11, x->freeGC, "XFreeGC") && get(x->x11, x->sync, "XSync") && get(x->x11, x->flush, "XFlush") &&
      get(x->x11, x->eventsQueued, "XEventsQueued") && get(x->x11, x->nextRequest, "XNextRequest") &&
      get(x->x11, x->lastProcessed, "XLastKnownRequestProcessed") &&
      get(x->x11, x->setErrorHandler, "XSetErrorHandler") && get(x->x11, x->queueLength, "XQLength") &&
      get(x->x11, x->nextEvent, "XNextEvent") && get(x->x11, x->openDisplay, "XOpenDisplay") &&
      get(x->x11, x->closeDisplay, "XCloseDisplay") && get(x->x11, x->displayString, "XDisplayString") &&
      get(x->xext, x->shmQuery, "XShmQueryExtension") && get(x->xext, x->shmCreateImage, "XShmCreateImage") &&
      get(x->xext, x->shmAttach, "XShmAttach") && get(x->xext, x->shmDetach, "XShmDetach") &&
      get(x->xext, x->shmPut, "XShmPutImage");
  // SDL keeps both loaded for as long as the window lives.
  if (x->x11) dlclose(x->x11);
  if (x->xext) dlclose(x->xext);
  if (!all) return nullptr;
  Display* d = static_cast<Display*>(display);
  x->display = d;
  x->window = window;
  if (!x->shmQuery(d)) return nullptr;
  XWindowAttributes attrs{};
  if (!x->getWindowAttributes(d, window, &attrs) || !attrs.visual) return nullptr;
  const Visual* v = attrs.visual;
  // SDL may give the window a DirectColor visual: the same pixels.
  const bool direct = v->c_class == TrueColor || v->c_class == DirectColor;
  if (attrs.depth != 24 || !direct || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
      v->blue_mask != 0xFF)
    return nullptr;
  x->visual = attrs.visual;
  x->depth = attrs.depth;
  x->gc = x->createGC(d, window, 0, nullptr);
  if (!x->gc) return nullptr;
  std::unique_ptr<X11Shm> out(new X11Shm);
  out->x_ = std::move(x);
  return out;
}

X11Shm::~X11Shm() = default;

void X11Shm::Separate() {
  X& x = *x_;
  if (x.triedOwn) return;
  x.triedOwn = true;
  Display* d = x.openDisplay(x.displayString(x.display));
  GC gc = d ? x.createGC(d, x.window, 0, nullptr) : nullptr;
  if (!gc) {
    if (d) x.closeDisplay(d);
    return;  // SDL's connection it stays
  }
  // The next put makes the image again on the new connection, whole.
  x.Drop();
  x.freeGC(x.display, x.gc);
  x.display = d;
  x.gc = gc;
  x.own = true;
}

bool X11Shm::Size(int w, int h) {
  X& x = *x_;
  if (x.image && x.image->width == w && x.image->height == h) return true;
  x.Drop();
  XImage* image = x.shmCreateImage(x.display, x.visual, x.depth, ZPixmap, nullptr, &x.segment, w, h);
  if (!image) return false;
  const int ours = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (image->bits_per_pixel != 32 || image->byte_order != ours || image->bytes_per_line % 4 != 0) {
    XDestroyImage(image);
    return false;
  }
  x.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  if (x.segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  x.segment.shmaddr = static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
  if (x.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  x.segment.readOnly = False;
  gAttachFailed = false;
  XErrorHandler was = x.setErrorHandler(OnAttachError);
  const bool attached = x.shmAttach(x.display, &x.segment);
  x.sync(x.display, False);
  x.setErrorHandler(was);
  // Gone from the system once both sides let go, even if we end abruptly.
  shmctl(x.segment.shmid, IPC_RMID, nullptr);
  if (!attached || gAttachFailed) {
    shmdt(x.segment.shmaddr);
    XDestroyImage(image);
    return false;
  }
  image->data = x.segment.shmaddr;
  x.image = image;
  return true;
}

void X11Shm::Finish() {
  X& x = *x_;
  if (x.own) {
    x.flush(x.display);
    return;
  }
  // On SDL's connection a completion would reach SDL's queue: the server
  // is waited for at once instead, as SDL's own present does.
  x.sync(x.display, False);
  x.lastPut = 0;
}

void X11Shm::Settle() {
  X& x = *x_;
  if (x.lastPut && x.lastProcessed(x.display) < x.lastPut) {
    // The completion is usually here by now; if it is still on its way the
    // server may not have read the pixels, and we wait for it.
    x.eventsQueued(x.display, QueuedAfterReading);
    if (x.lastProcessed(x.display) < x.lastPut) x.sync(x.display, False);
  }
  x.lastPut = 0;
  // Nothing but completions comes on our own connection: they have told
  // us what they had to as they were read. (SDL's queue is SDL's.)
  XEvent e;
  while (x.own && x.queueLength(x.display) > 0) x.nextEvent(x.display, &e);
}

bool X11Shm::Put(const Surface& frame, const std::vector<Rect>& rects, int n) {
  X& x = *x_;
  if (frame.Empty() || n < 1) return true;
  const Rect all{0, 0, frame.Width(), frame.Height()};
  Settle();
  if (!Size(all.w * n, all.h * n)) return false;
  const bool whole = rects.empty() || x.frameW != all.w * n || x.frameH != all.h * n;
  const int pitch = x.image->bytes_per_line / 4;
  auto* pixels = reinterpret_cast<uint32_t*>(x.image->data);
  std::vector<Rect> sent;
  for (const Rect& c : whole ? std::vector<Rect>{all} : rects) {
    const Rect r = c.Intersect(all);
    if (r.Empty()) continue;
    ScaleNearest(frame.Row(r.y) + r.x, r.w, r.h, all.w, n,
                 pixels + static_cast<size_t>(r.y) * n * pitch + static_cast<size_t>(r.x) * n, pitch);
    sent.push_back(r);
  }
  x.frameW = all.w * n;
  x.frameH = all.h * n;
  for (size_t i = 0; i < sent.size(); ++i) {
    const Rect& r = sent[i];
    // Only the last asks for the completion: the server takes them in turn.
    const bool last = i + 1 == sent.size();
    x.shmPut(x.display, x.window, x.gc, x.image, r.x * n, r.y * n, r.x * n, r.y * n, r.w * n, r.h * n,
             last && x.own);
  }
  if (!sent.empty()) x.lastPut = x.nextRequest(x.display) - 1;
  Finish();
  return true;
}

bool X11Shm::Resend(int w, int h) {
  X& x = *x_;
  if (!x.image || x.frameW == 0 || x.frameW != w || x.frameH != h) return false;
  x.shmPut(x.display, x.window, x.gc, x.image, 0, 0, 0, 0, x.frameW, x.frameH, x.own);
  x.lastPut = x.nextRequest(x.display) - 1;
  Finish();
  return true;
}
#else
struct X11Shm::X {};
std::unique_ptr<X11Shm> X11Shm::Open(void*, unsigned long) { return nullptr; }
X11Shm::~X11Shm() = default;
bool X11Shm::Size(int, int) { return false; }
void X11Shm::Settle() {}
void X11Shm::Finish() {}
void X11Shm::Separate() {}
bool X11Shm::Put(const Surface&, const std::vector<Rect>&, int) { return false; }
bool X11Shm::Resend(int, int) { return false; }
#endif

}  // namespace kel::platform
