// A launcher as a Wayland desktop has one, for the tests: a small window of
// one colour (#00FF7F); a click on it asks the compositor for an activation
// token tied to that click, as a launcher does for the program it starts,
// and prints the token on stdout. It runs until killed.
//
// usage: kel-wl-launcher   (with WAYLAND_DISPLAY set)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include <xdg-activation-v1-client-protocol.h>
#include "xdg-shell-client-protocol.h"

namespace {

// Side of the square window in pixels. The buffer layout and the damage follow from it: at 4 bytes
// a pixel a row takes 800 bytes and the buffer 160000.
constexpr int kSize = 200;

// State the listeners share through their data pointer. It lives on main's stack and stays valid
// because callbacks run only inside main's own dispatch calls.
struct Launcher {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* shell = nullptr;
  xdg_activation_v1* activation = nullptr;
  wl_surface* surface = nullptr;
  bool configured = false;
  // Set by the first press and never cleared, so a run asks for one token at most.
  bool asked = false;
};

// Runs during main's roundtrip, once for each global announced. Binding at version 1 keeps events
// of later versions from arriving, which is why listeners below may hold null entries. Where an
// interface is announced twice, the later one replaces the earlier.
void OnGlobal(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
  auto* l = static_cast<Launcher*>(data);
  auto bind = [&](const wl_interface* i) { return wl_registry_bind(r, name, i, 1); };
  if (!std::strcmp(iface, wl_compositor_interface.name))
    l->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface));
  else if (!std::strcmp(iface, wl_shm_interface.name))
    l->shm = static_cast<wl_shm*>(bind(&wl_shm_interface));
  else if (!std::strcmp(iface, wl_seat_interface.name))
    l->seat = static_cast<wl_seat*>(bind(&wl_seat_interface));
  else if (!std::strcmp(iface, xdg_wm_base_interface.name))
    l->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface));
  else if (!std::strcmp(iface, xdg_activation_v1_interface.name))
    l->activation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell{OnPing};

// The acknowledgement has to come before the commit that carries the first buffer. The flag then
// lets main leave its waiting loop and draw.
void OnConfigure(void* data, xdg_surface* s, uint32_t serial) {
  xdg_surface_ack_configure(s, serial);
  static_cast<Launcher*>(data)->configured = true;
}
const xdg_surface_listener kSurface{OnConfigure};

void OnTopConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnTopClose(void*, xdg_toplevel*) {}
const xdg_toplevel_listener kToplevel{OnTopConfigure, OnTopClose, nullptr, nullptr};  // version 1: no more

void OnToken(void*, xdg_activation_token_v1*, const char* token) {
  std::printf("%s\n", token);
  // A pipe is fully buffered and the program runs until it is killed, so an unflushed token would
  // never reach the reader.
  std::fflush(stdout);
}
const xdg_activation_token_v1_listener kToken{OnToken};

void OnEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {}
void OnLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void OnMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
  auto* l = static_cast<Launcher*>(data);
  // Any mouse button will do, but only its press: the release brings a second event with a serial
  // of its own.
  if (state != WL_POINTER_BUTTON_STATE_PRESSED || l->asked || !l->activation) return;
  l->asked = true;
  xdg_activation_token_v1* t = xdg_activation_v1_get_activation_token(l->activation);
  xdg_activation_token_v1_add_listener(t, &kToken, l);
  // The serial ties the token to this press. It and the surface must be set before the commit,
  // after which the token arrives in OnToken.
  xdg_activation_token_v1_set_serial(t, serial, l->seat);
  xdg_activation_token_v1_set_surface(t, l->surface);
  xdg_activation_token_v1_commit(t);
}
void OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointer{OnEnter, OnLeave, OnMotion, OnButton, OnAxis,
                                   nullptr, nullptr, nullptr,  nullptr,  nullptr};

}  // namespace

int main() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) {
    std::fprintf(stderr, "kel-wl-launcher: no Wayland display\n");
    return 1;
  }
  Launcher l;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &kRegistry, &l);
  // Waits until the compositor has handled the registry request, so a pointer still null below
  // means the global was not offered.
  wl_display_roundtrip(d);
  if (!l.compositor || !l.shm || !l.seat || !l.shell || !l.activation) {
    std::fprintf(stderr, "kel-wl-launcher: the compositor lacks what a launcher needs\n");
    wl_display_disconnect(d);
    return 1;
  }
  xdg_wm_base_add_listener(l.shell, &kShell, &l);
  wl_pointer_add_listener(wl_seat_get_pointer(l.seat), &kPointer, &l);
  l.surface = wl_compositor_create_surface(l.compositor);
  xdg_surface* xs = xdg_wm_base_get_xdg_surface(l.shell, l.surface);
  xdg_surface_add_listener(xs, &kSurface, &l);
  xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &kToplevel, &l);
  xdg_toplevel_set_title(top, "launcher");
  // This commit has no buffer on purpose: it asks for the first configure, and attaching a buffer
  // before that is a protocol error.
  wl_surface_commit(l.surface);
  while (!l.configured && wl_display_dispatch(d) >= 0) {
  }
  // One buffer of one colour.
  const int stride = kSize * 4, bytes = stride * kSize;
  // Memory without a file name, handed to the compositor by its descriptor. The mapping below is
  // shared so that the pixels written here are seen there.
  int fd = memfd_create("kel-wl-launcher", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, bytes) != 0) return 1;
  auto* px = static_cast<uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (px == MAP_FAILED) return 1;
  for (int i = 0; i < kSize * kSize; ++i) px[i] = 0xFF00FF7F;
  wl_shm_pool* pool = wl_shm_create_pool(l.shm, fd, bytes);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kSize, kSize, stride, WL_SHM_FORMAT_XRGB8888);
  wl_surface_attach(l.surface, buffer, 0, 0);
  wl_surface_damage(l.surface, 0, 0, kSize, kSize);
  wl_surface_commit(l.surface);
  // Keeps answering pings and delivering clicks and tokens; a failed connection ends it.
  while (wl_display_dispatch(d) >= 0) {
  }
  return 0;
}
