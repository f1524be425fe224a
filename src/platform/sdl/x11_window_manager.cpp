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
void X11CancelWindowManagerMove(void* display, unsigned long window) {
  if (!display || !window) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  Window (*defaultRoot)(Display*) = nullptr;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush)(Display*) = nullptr;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(x11, name));
    return fn != nullptr;
  };
  if (get(defaultRoot, "XDefaultRootWindow") && get(internAtom, "XInternAtom") &&
      get(sendEvent, "XSendEvent") && get(flush, "XFlush")) {
    Display* d = static_cast<Display*>(display);
    constexpr long kCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = internAtom(d, "_NET_WM_MOVERESIZE", False);
    e.xclient.format = 32;
    e.xclient.data.l[2] = kCancel;
    e.xclient.data.l[4] = 1;  // sent by an application
    sendEvent(d, defaultRoot(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    flush(d);
  }
  dlclose(x11);
}

bool X11WindowManagerMoves(void* display) {
  if (!display) return false;
  // Borrowed from the libX11 SDL has loaded, as elsewhere in the backend.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return false;
  Window (*defaultRoot)(Display*) = nullptr;
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  Window (*selectionOwner)(Display*, Atom) = nullptr;
  int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                     unsigned long*, unsigned char**) = nullptr;
  int (*xfree)(void*) = nullptr;
  auto get = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(x11, name));
    return fn != nullptr;
  };
  bool moves = false;
  if (get(defaultRoot, "XDefaultRootWindow") && get(internAtom, "XInternAtom") &&
      get(selectionOwner, "XGetSelectionOwner") && get(getProperty, "XGetWindowProperty") &&
      get(xfree, "XFree")) {
    Display* d = static_cast<Display*>(display);
    const Window root = defaultRoot(d);
    // The atoms of the root window's property, or none.
    auto atoms = [&](const char* name, Atom type, auto&& each) {
      Atom got = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      if (getProperty(d, root, internAtom(d, name, False), 0, 1024, False, type, &got, &format, &n, &after,
                      &data) == Success &&
          data) {
        if (got == type && format == 32)
          for (unsigned long i = 0; i < n; ++i) each(reinterpret_cast<const long*>(data)[i]);
        xfree(data);
      }
    };
    // A window manager owns WM_S0 (ICCCM) or names its check window (EWMH);
    // one that has left clears both.
    bool running = selectionOwner(d, internAtom(d, "WM_S0", False)) != 0;
    atoms("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [&](long w) { running = running || w != 0; });
    const Atom move = internAtom(d, "_NET_WM_MOVERESIZE", False);
    bool supported = false;
    atoms("_NET_SUPPORTED", XA_ATOM, [&](long a) { supported = supported || static_cast<Atom>(a) == move; });
    moves = running && supported;
  }
  dlclose(x11);
  return moves;
}
#else
void X11CancelWindowManagerMove(void*, unsigned long) {}
bool X11WindowManagerMoves(void*) { return false; }
#endif

}  // namespace kel::platform
