#include "platform/sdl/wayland_shm.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
  int w = 0, h = 0;
  Buffer buffers[kBuffers];

  ~Wl() {
    for (Buffer& b : buffers)
      if (b.buffer) wl_buffer_destroy(b.buffer);
    if (pool) wl_shm_pool_destroy(pool);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (memory != MAP_FAILED) munmap(memory, bytes);
    if (queue) wl_event_queue_destroy(queue);
  }
};

std::unique_ptr<WaylandShm> WaylandShm::Open(void* display, void* surface, int w, int h) {
  if (!display || !surface || w <= 0 || h <= 0) return nullptr;
  auto wl = std::make_unique<Wl>();
  wl->display = static_cast<wl_display*>(display);
  wl->surface = static_cast<wl_surface*>(surface);
  wl->w = w;
  wl->h = h;
  wl->queue = wl_display_create_queue(wl->display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wl->display));
  if (!wl->queue || !wrapped) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), wl->queue);
  wl->registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(wl->registry, &kRegistry, &wl->shm);
  wl_display_roundtrip_queue(wl->display, wl->queue);
  if (!wl->shm) return nullptr;
  const size_t one = static_cast<size_t>(w) * h * 4;
  wl->bytes = one * kBuffers;
  const int fd = memfd_create("kel-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(wl->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  wl->memory = mmap(nullptr, wl->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  wl->pool =
      wl->memory == MAP_FAILED ? nullptr : wl_shm_create_pool(wl->shm, fd, static_cast<int32_t>(wl->bytes));
  close(fd);
  if (!wl->pool) return nullptr;
  for (int i = 0; i < kBuffers; ++i) {
    Buffer& b = wl->buffers[i];
    // XRGB8888 is 0x00RRGGBB in memory order of a 32-bit word: our pixels.
    b.buffer = wl_shm_pool_create_buffer(wl->pool, static_cast<int32_t>(one * i), w, h, w * 4,
                                         WL_SHM_FORMAT_XRGB8888);
    b.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(wl->memory) + one * i);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  }
  std::unique_ptr<WaylandShm> out(new WaylandShm);
  out->wl_ = std::move(wl);
  return out;
}

WaylandShm::~WaylandShm() = default;

void WaylandShm::Put(const Surface& frame, const std::vector<Rect>& rects) {
  Wl& wl = *wl_;
  wl_display_dispatch_queue_pending(wl.display, wl.queue);
  Buffer* free = nullptr;
  for (;;) {
    for (Buffer& b : wl.buffers)
      if (!b.busy) free = &b;
    // Both still on the screen: wait for the compositor to give one back.
    if (free || wl_display_roundtrip_queue(wl.display, wl.queue) < 0) break;
  }
  if (!free) return;
  const int w = std::min(wl.w, frame.Width()), h = std::min(wl.h, frame.Height());
  for (int y = 0; y < h; ++y) std::memcpy(free->pixels + static_cast<size_t>(y) * wl.w, frame.Row(y), w * 4u);
  wl_surface_attach(wl.surface, free->buffer, 0, 0);
  if (rects.empty()) {
    wl_surface_damage(wl.surface, 0, 0, wl.w, wl.h);
  } else {
    for (const Rect& r : rects) wl_surface_damage(wl.surface, r.x, r.y, r.w, r.h);
  }
  wl_surface_commit(wl.surface);
  free->busy = true;
  wl_display_flush(wl.display);
}
#else
struct WaylandShm::Wl {};
std::unique_ptr<WaylandShm> WaylandShm::Open(void*, void*, int, int) { return nullptr; }
WaylandShm::~WaylandShm() = default;
void WaylandShm::Put(const Surface&, const std::vector<Rect>&) {}
#endif

}  // namespace kel::platform
