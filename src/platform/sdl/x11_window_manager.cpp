#include "platform/sdl/x11_window_manager.h"

#include <dlfcn.h>

#include <type_traits>

#if __has_include(<X11/Xlib.h>)
#define KEL_HAVE_XLIB 1
// Last: Xlib's macros (None, Bool ...) must not meet our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kel::platform {

#ifdef KEL_HAVE_XLIB
namespace {

// Borrowed from the libX11 SDL has loaded, as elsewhere in the backend;
// the library stays loaded as long as SDL's connection does.
struct Xlib {
  Window (*defaultRoot)(Display*) = nullptr;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  Window (*selectionOwner)(Display*, Atom) = nullptr;
  int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                     unsigned long*, unsigned char**) = nullptr;
  int (*free)(void*) = nullptr;
  Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush)(Display*) = nullptr;
  bool ok = false;
};

const Xlib& X() {
  static const Xlib x = [] {
    Xlib l;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return l;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    l.ok = get(l.defaultRoot, "XDefaultRootWindow") && get(l.internAtom, "XInternAtom") &&
           get(l.selectionOwner, "XGetSelectionOwner") && get(l.getProperty, "XGetWindowProperty") &&
           get(l.free, "XFree") && get(l.sendEvent, "XSendEvent") && get(l.flush, "XFlush");
    dlclose(lib);
    return l;
  }();
  return x;
}

// _NET_WM_MOVERESIZE for `window`, from an application.
void SendMoveResize(Display* d, Window window, long rootX, long rootY, long action, long button) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = X().internAtom(d, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = rootX;
  e.xclient.data.l[1] = rootY;
  e.xclient.data.l[2] = action;
  e.xclient.data.l[3] = button;
  e.xclient.data.l[4] = 1;  // sent by an application
  X().sendEvent(d, X().defaultRoot(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace

void X11CancelWindowManagerMove(void* display, unsigned long window) {
  if (!display || !window || !X().ok) return;
  Display* d = static_cast<Display*>(display);
  constexpr long kCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
  SendMoveResize(d, window, 0, 0, kCancel, 0);
  X().flush(d);
}

bool X11WindowManagerMoves(void* display) {
  if (!display || !X().ok) return false;
  Display* d = static_cast<Display*>(display);
  const Window root = X().defaultRoot(d);
  // The atoms of the root window's property, or none.
  auto atoms = [&](const char* name, Atom type, auto&& each) {
    Atom got = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (X().getProperty(d, root, X().internAtom(d, name, False), 0, 1024, False, type, &got, &format, &n,
                        &after, &data) == Success &&
        data) {
      if (got == type && format == 32)
        for (unsigned long i = 0; i < n; ++i) each(reinterpret_cast<const long*>(data)[i]);
      X().free(data);
    }
  };
  // A window manager owns WM_S0 (ICCCM) or names its check window (EWMH);
  // one that has left clears both.
  bool running = X().selectionOwner(d, X().internAtom(d, "WM_S0", False)) != 0;
  atoms("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [&](long w) { running = running || w != 0; });
  const Atom move = X().internAtom(d, "_NET_WM_MOVERESIZE", False);
  bool supported = false;
  atoms("_NET_SUPPORTED", XA_ATOM, [&](long a) { supported = supported || static_cast<Atom>(a) == move; });
  return running && supported;
}
#else
void X11CancelWindowManagerMove(void*, unsigned long) {}
bool X11WindowManagerMoves(void*) { return false; }
#endif

}  // namespace kel::platform
