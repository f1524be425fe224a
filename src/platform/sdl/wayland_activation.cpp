/*
 * Gets an activation token on a short-lived connection of its own, or spends one on a connection
 * the caller already has. Both ways bind the activation global through the same helper, on a
 * private event queue, and listeners write their results through the data pointer while a
 * roundtrip runs. Without Wayland in the build, the token is empty and activating does nothing.
 */
#include "platform/sdl/wayland_activation.h"

#include <cstdlib>
#include <cstring>

#ifdef KEL_WAYLAND
#include <wayland-client.h>

#include <xdg-activation-v1-client-protocol.h>
#endif

namespace kel::platform {

#ifdef KEL_WAYLAND
namespace {

// Called once for each global the compositor announces; data is the address of the pointer to
// fill, which stays null if the interface never comes up.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
    *static_cast<xdg_activation_v1**>(data) =
        static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{OnGlobal, OnGlobalRemove};

// Copied because libwayland's string lasts only as long as the callback. A null becomes empty,
// which the waiting loop takes as no answer yet.
void OnToken(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::string*>(data) = token ? token : "";
}
const xdg_activation_token_v1_listener kToken{OnToken};

// The compositor's xdg_activation_v1 on a queue of our own, so SDL's events
// on the same connection are left where they are; null when it has none.
xdg_activation_v1* BindActivation(wl_display* d, wl_event_queue* queue, wl_registry** registry) {
  xdg_activation_v1* activation = nullptr;
  // A proxy's children inherit its queue. Setting it on a wrapper puts the registry on our queue
  // from birth, without moving the display itself, whose queue others use.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(d));
  if (!wrapped) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  *registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  if (!*registry) return nullptr;
  wl_registry_add_listener(*registry, &kRegistry, &activation);
  // Returns after the globals already announced have gone through OnGlobal, so activation is
  // settled by the next line.
  wl_display_roundtrip_queue(d, queue);
  return activation;
}

}  // namespace

std::string WaylandActivationToken() {
  const char* given = std::getenv("XDG_ACTIVATION_TOKEN");
  if (given && *given) return given;
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  // With the variable unset libwayland would try its default socket name, so the absence of
  // Wayland is decided here.
  if (!socket || !*socket) return {};
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return {};
  std::string token;
  wl_event_queue* queue = wl_display_create_queue(d);
  wl_registry* registry = nullptr;
  if (xdg_activation_v1* activation = BindActivation(d, queue, &registry)) {
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &kToken, &token);
    xdg_activation_token_v1_commit(request);
    // The token comes in the reply; a compositor that never answers is left.
    for (int i = 0; i < 4 && token.empty(); ++i)
      if (wl_display_roundtrip_queue(d, queue) < 0) break;
    xdg_activation_token_v1_destroy(request);
    xdg_activation_v1_destroy(activation);
  }
  // Proxies go before the queue they are attached to, and the queue before its connection.
  if (registry) wl_registry_destroy(registry);
  wl_event_queue_destroy(queue);
  wl_display_disconnect(d);
  return token;
}

void WaylandActivate(void* display, void* surface, const std::string& token) {
  if (!display || !surface || token.empty()) return;
  auto* d = static_cast<wl_display*>(display);
  wl_event_queue* queue = wl_display_create_queue(d);
  wl_registry* registry = nullptr;
  if (xdg_activation_v1* activation = BindActivation(d, queue, &registry)) {
    xdg_activation_v1_activate(activation, token.c_str(), static_cast<wl_surface*>(surface));
    xdg_activation_v1_destroy(activation);
    // Requests are only buffered until flushed. No reply is due, so nothing waits here, and the
    // connection stays open for its owner.
    wl_display_flush(d);
  }
  if (registry) wl_registry_destroy(registry);
  wl_event_queue_destroy(queue);
}
#else
std::string WaylandActivationToken() { return {}; }
void WaylandActivate(void*, void*, const std::string&) {}
#endif

}  // namespace kel::platform
