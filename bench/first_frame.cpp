// Time from exec to the first frame a player could see, measured from the X
// server's side: the root window's MapNotify for the program's top-level
// window, then its pixels read back until they hold a drawn picture (at
// least 16 colours; an unpainted window shows one or two).
//
// usage: kel-first-frame [-t TIMEOUT_S] [-k] PROGRAM [ARGS...]
//   prints "map_ms=M frame_ms=F pid=P" and, without -k, ends the program
//   with SIGTERM. -k leaves it running (its pid is printed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The window may go away between the event and the read: not fatal.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

int Colours(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
  if (!img) return 0;
  std::unordered_set<unsigned long> seen;
  for (int y = 0; y < img->height && seen.size() < 16; y += 3)
    for (int x = 0; x < img->width && seen.size() < 16; x += 3) seen.insert(XGetPixel(img, x, y));
  XDestroyImage(img);
  return static_cast<int>(seen.size());
}

}  // namespace

int main(int argc, char** argv) {
  double timeoutS = 10;
  bool keep = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (!std::strcmp(argv[arg], "-t") && arg + 1 < argc) {
      timeoutS = std::atof(argv[++arg]);
    } else if (!std::strcmp(argv[arg], "-k")) {
      keep = true;
    } else {
      break;
    }
  }
  if (arg >= argc) {
    std::fprintf(stderr, "usage: kel-first-frame [-t TIMEOUT_S] [-k] PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "kel-first-frame: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  const double t0 = NowMs();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[arg], argv + arg);
    _exit(127);
  }

  double mapMs = -1, frameMs = -1;
  Window win = 0;
  const double deadline = t0 + timeoutS * 1000;
  while (frameMs < 0 && NowMs() < deadline) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      // The first top-level window the X server maps after the exec; menus
      // and tooltips (override-redirect) are not the window.
      if (e.type == MapNotify && !win && !e.xmap.override_redirect) {
        mapMs = NowMs() - t0;
        win = e.xmap.window;
      }
    }
    if (win && Colours(d, win) >= 16) {
      frameMs = NowMs() - t0;
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "kel-first-frame: %s ended before showing a frame\n", argv[arg]);
      return 1;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, win ? 1 : 5);
  }
  if (frameMs < 0) {
    std::fprintf(stderr, "kel-first-frame: no frame within %.0f s\n", timeoutS);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
  }
  std::printf("map_ms=%.1f frame_ms=%.1f pid=%d window=0x%lx\n", mapMs, frameMs, child, win);
  std::fflush(stdout);
  if (!keep) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XCloseDisplay(d);
  return 0;
}
