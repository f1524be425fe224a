// Bringing a window to the front on Wayland, where only the compositor may
// decide it: a start that finds a copy running gets an activation token
// (from whoever launched it, or asks the compositor for one) and hands it
// to that copy, which shows it with its window.
#pragma once

#include <string>

namespace kel::platform {

// The token for a raise: $XDG_ACTIVATION_TOKEN when a launcher gave one,
// else a fresh one from the compositor at $WAYLAND_DISPLAY; empty where
// there is none (no Wayland, or no xdg-activation).
std::string WaylandActivationToken();
// Asks the compositor to activate the window's surface with the token.
// display and surface: SDL's wl_display and wl_surface.
void WaylandActivate(void* display, void* surface, const std::string& token);

}  // namespace kel::platform
