// Whether an X window manager runs that moves a window itself when asked
// (_NET_WM_MOVERESIZE): the frame drag is then its move, not ours.
#pragma once

namespace kel::platform {

// display: the X connection SDL opened. False on a bare X server, or when
// Xlib's functions cannot be had.
bool X11WindowManagerMoves(void* display);
// Calls off the move asked for at a press whose button is up again before
// the window manager took the pointer: it would otherwise drag the window
// along until the next click.
void X11CancelWindowManagerMove(void* display, unsigned long window);

}  // namespace kel::platform
