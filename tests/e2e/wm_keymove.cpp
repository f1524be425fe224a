// Asks the window manager to start moving a window by the keyboard, as its
// own window menu would (_NET_WM_MOVERESIZE with the keyboard move).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kel-wm-keymove WINDOW-ID\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "kel-wm-keymove: cannot open the display\n");
    return 1;
  }
  Window w = std::strtoul(argv[1], nullptr, 0);
  constexpr long kMoveKeyboard = 10;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 0;  // the pointer's place is not used for a keyboard move
  e.xclient.data.l[1] = 0;
  e.xclient.data.l[2] = kMoveKeyboard;
  e.xclient.data.l[3] = 0;
  e.xclient.data.l[4] = 1;  // asked for by an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
