#include "platform/sdl/wayland_shm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/gfx/enlarge.h"

#ifdef KEL_WAYLAND
#include <wayland-client.h>
#endif

namespace kel::platform {

#ifdef KEL_WAYLAND
namespace {

constexpr int kBuffers = 2;

struct Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  bool busy = false;  // the compositor still reads it
  // What has changed since it was last written, in the frame's pixels
  // (a new buffer: more than all of it, cut to the frame when written).
  DamageList stale;
};

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener kBufferListener{OnRelease};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0)
    *static_cast<wl_shm**>(data) =
        static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

}  // namespace

// Everything on a queue of our own: SDL's events on the same connection
// stay SDL's, and a buffer's release is read only when we look.
struct WaylandShm::Wl {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_shm_pool* pool = nullptr;
  void* memory = MAP_FAILED;
  size_t bytes = 0;
  int w = 0, h = 0;  // the buffers' size
  Buffer buffers[kBuffers];
  bool told = false;  // a failure to make buffers has been said

  ~Wl() {
    DropBuffers();
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (queue) wl_event_queue_destroy(queue);
  }

  void DropBuffers() {
    for (Buffer& b : buffers) {
      if (b.buffer) wl_buffer_destroy(b.buffer);
      b = Buffer{};
    }
    if (pool) wl_shm_pool_destroy(pool);
    pool = nullptr;
    if (memory != MAP_FAILED) munmap(memory, bytes);
    memory = MAP_FAILED;
    bytes = 0;
    w = h = 0;
  }

  // Buffers of width x height in one pool of shared memory, in place of
  // any there were.
  bool MakeBuffers(int width, int height) {
    DropBuffers();
    const size_t one = static_cast<size_t>(width) * height * 4;
    if (one * kBuffers > static_cast<size_t>(INT32_MAX)) return false;
    const int fd = memfd_create("kel-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(one * kBuffers)) != 0) {
      close(fd);
      return false;
    }
    memory = mmap(nullptr, one * kBuffers, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory != MAP_FAILED) {
      bytes = one * kBuffers;
      pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
    }
    close(fd);
    if (!pool) return false;
    for (int i = 0; i < kBuffers; ++i) {
      Buffer& b = buffers[i];
      // XRGB8888 is 0x00RRGGBB in memory order of a 32-bit word: our pixels.
      b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * i), width, height, width * 4,
                                           WL_SHM_FORMAT_XRGB8888);
      b.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + one * i);
      wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
      b.stale.Add(Rect{0, 0, width, height});  // written whole first
    }
    w = width;
    h = height;
    return true;
  }
};

std::unique_ptr<WaylandShm> WaylandShm::Open(void* display, void* surface, int w, int h) {
  if (!display || !surface || w <= 0 || h <= 0) return nullptr;
  auto wl = std::make_unique<Wl>();
  wl->display = static_cast<wl_display*>(display);
  wl->surface = static_cast<wl_surface*>(surface);
  wl->queue = wl_display_create_queue(wl->display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wl->display));
  if (!wl->queue || !wrapped) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), wl->queue);
  wl->registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(wl->registry, &kRegistry, &wl->shm);
  wl_display_roundtrip_queue(wl->display, wl->queue);
  if (!wl->shm || !wl->MakeBuffers(w, h)) return nullptr;
  std::unique_ptr<WaylandShm> out(new WaylandShm);
  out->wl_ = std::move(wl);
  return out;
}

WaylandShm::~WaylandShm() = default;

void WaylandShm::Put(const Surface& frame, const std::vector<Rect>& rects, int n) {
  Wl& wl = *wl_;
  if (frame.Empty() || n < 1) return;
  const Rect all{0, 0, frame.Width(), frame.Height()};
  const bool resized = all.w * n != wl.w || all.h * n != wl.h;
  if (resized && !wl.MakeBuffers(all.w * n, all.h * n)) {
    if (!wl.told)
      std::fprintf(stderr, "kel: cannot make the window's %d x %d buffers\n", all.w * n, all.h * n);
    wl.told = true;
    return;
  }
  // A buffer is brought up to date only where the frames it missed changed:
  // the compositor may hand back either.
  for (Buffer& b : wl.buffers) {
    if (rects.empty()) b.stale.Add(all);
    for (const Rect& r : rects) b.stale.Add(r);
  }
  wl_display_dispatch_queue_pending(wl.display, wl.queue);
  Buffer* free = nullptr;
  for (;;) {
    for (Buffer& b : wl.buffers)
      if (!b.busy) free = &b;
    // Both still on the screen: wait for the compositor to give one back.
    if (free || wl_display_roundtrip_queue(wl.display, wl.queue) < 0) break;
  }
  if (!free) return;
  // Blocks, never blends: the art stays as sharp as at one to one.
  for (const Rect& c : free->stale) {
    const Rect r = c.Intersect(all);
    if (r.Empty()) continue;
    ScaleNearest(frame.Row(r.y) + r.x, r.w, r.h, all.w, n,
                 free->pixels + static_cast<size_t>(r.y) * n * wl.w + static_cast<size_t>(r.x) * n, wl.w);
  }
  free->stale.Clear();
  wl_surface_attach(wl.surface, free->buffer, 0, 0);
  if (rects.empty() || resized) {
    wl_surface_damage(wl.surface, 0, 0, wl.w, wl.h);
  } else {
    for (const Rect& c : rects) {
      const Rect r = c.Intersect(all);
      if (!r.Empty()) wl_surface_damage(wl.surface, r.x * n, r.y * n, r.w * n, r.h * n);
    }
  }
  wl_surface_commit(wl.surface);
  free->busy = true;
  wl_display_flush(wl.display);
}
#else
struct WaylandShm::Wl {};
std::unique_ptr<WaylandShm> WaylandShm::Open(void*, void*, int, int) { return nullptr; }
WaylandShm::~WaylandShm() = default;
void WaylandShm::Put(const Surface&, const std::vector<Rect>&, int) {}
#endif

}  // namespace kel::platform
