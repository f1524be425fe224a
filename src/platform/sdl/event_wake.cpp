/*
 * Wakes a poll through one process-wide eventfd, made on first use and kept open.
 */
#include "platform/sdl/event_wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace kel::platform {

int EventWakeFd() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

void WakeEventWait() {
  const int fd = EventWakeFd();
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t n = write(fd, &one, sizeof one);
  (void)n;
}

void DrainEventWake() {
  const int fd = EventWakeFd();
  uint64_t count = 0;
  if (fd >= 0) {
    // One read resets the counter, so three wakes need one drain; at zero it returns at once.
    ssize_t n = read(fd, &count, sizeof count);
    (void)n;
  }
}

}  // namespace kel::platform
