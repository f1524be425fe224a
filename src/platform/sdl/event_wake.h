// Our own wait for window events sleeps on the X connection and on this
// descriptor: an event pushed from another thread (a signal's quit, another
// start's raise) must wake it, as it would wake SDL's own wait.
#pragma once

namespace kel::platform {

// After SDL_PushEvent from a thread other than the main loop's.
void WakeEventWait();
// To poll for reading; -1 when none could be made.
int EventWakeFd();
// Takes what woke the wait.
void DrainEventWake();

}  // namespace kel::platform
