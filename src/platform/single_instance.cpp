#include "platform/single_instance.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kel::platform {

namespace {

constexpr char kRaise[] = "raise\n";

std::filesystem::path DefaultFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (xdg && *xdg && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  // Our own folder in /tmp; refuse one that someone else made for us.
  std::filesystem::path dir = "/tmp/kel-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  return dir;
}

bool SocketAddress(const std::filesystem::path& path, sockaddr_un& addr) {
  const std::string& s = path.native();
  if (s.size() >= sizeof(addr.sun_path)) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

// The running copy may hold the lock but not yet listen: try for a moment.
void AskToRaise(const std::filesystem::path& sock) {
  sockaddr_un addr;
  if (!SocketAddress(sock, addr)) return;
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ssize_t sent = send(fd, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL);
      (void)sent;
      close(fd);
      return;
    }
    close(fd);
    usleep(25 * 1000);
  }
}

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path dir) : dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    // Wakes the blocking accept with an error, which ends the listener.
    shutdown(listenFd_, SHUT_RDWR);
    if (listener_.joinable()) listener_.join();
    close(listenFd_);
    unlink((dir_ / "kel.sock").c_str());
  }
  if (lockFd_ >= 0) close(lockFd_);
}

bool SingleInstance::Acquire() {
  if (lockFd_ >= 0) return true;
  if (dir_.empty()) dir_ = DefaultFolder();
  if (dir_.empty()) return true;
  const std::filesystem::path lock = dir_ / "kel.lock", sock = dir_ / "kel.sock";

  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // nowhere to keep the lock: run unguarded
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    if (!held) return true;
    AskToRaise(sock);
    return false;
  }
  lockFd_ = fd;

  // A copy that crashed left its socket behind; the lock says it is gone.
  unlink(sock.c_str());
  sockaddr_un addr;
  if (!SocketAddress(sock, addr)) return true;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return true;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 4) != 0) {
    close(s);
    return true;
  }
  listenFd_ = s;
  // The listener must never take SIGTERM or SIGINT: those belong to the
  // main loop, which turns them into a clean quit.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  listener_ = std::thread([this] { Listen(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return true;
}

void SingleInstance::Listen() {
  for (;;) {
    int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down, or out of resources: stop listening rather than spin
    }
    // A client that connects and says nothing must not stall us.
    timeval tv{1, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[16];
    ssize_t n = recv(c, buf, sizeof buf, 0);
    close(c);
    if (n >= 5 && std::memcmp(buf, kRaise, 5) == 0) Raised();
  }
}

void SingleInstance::Raised() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handler_)
    handler_();
  else
    pendingRaise_ = true;
}

void SingleInstance::SetRaiseHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
  if (handler_ && pendingRaise_) {
    pendingRaise_ = false;
    handler_();
  }
}

}  // namespace kel::platform
