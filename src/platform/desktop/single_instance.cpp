#include "platform/desktop/single_instance.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace kel::platform {

namespace {

constexpr char kRaise[] = "raise\n";

// Why `dir` is not ours alone, or empty when it is.
std::string NotPrivate(const std::filesystem::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return dir.string() + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return dir.string() + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a folder";
  if (st.st_uid != geteuid()) return dir.string() + " belongs to another user";
  if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return dir.string() + " has mode " + mode + ", not 0700";
  }
  return {};
}

// The copies of this process that hold a lock, by the lock file's identity.
// A second guard in the same process must not even open the file: closing
// any descriptor of it would drop the process's record lock.
std::mutex g_heldMutex;
std::set<std::pair<dev_t, ino_t>> g_held;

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

std::filesystem::path SafeRuntimeFolder(const char* xdgRuntimeDir, const std::filesystem::path& tmp,
                                        std::string& why) {
  why.clear();
  std::string xdgWhy;
  if (xdgRuntimeDir && *xdgRuntimeDir == '/') {
    xdgWhy = NotPrivate(xdgRuntimeDir);
    if (xdgWhy.empty()) return xdgRuntimeDir;
  }
  const std::filesystem::path dir = tmp / ("kel-" + std::to_string(geteuid()));
  if (mkdir(dir.c_str(), 0700) == 0) {
    chmod(dir.c_str(), 0700);  // just made, ours: whatever the umask took away
    why = NotPrivate(dir);
  } else if (errno != EEXIST) {
    why = dir.string() + ": " + std::strerror(errno);
  } else {
    why = NotPrivate(dir);
  }
  if (why.empty()) return dir;
  if (!xdgWhy.empty()) why = xdgWhy + "; " + why;
  return {};
}

SingleInstance::SingleInstance(std::filesystem::path dir) : dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() { Release(); }

void SingleInstance::Release() {
  // The socket goes while the lock still keeps a new copy from making its
  // own, which this unlink would otherwise remove.
  if (listenFd_ >= 0) {
    // Wakes the blocking accept with an error, which ends the listener.
    shutdown(listenFd_, SHUT_RDWR);
    if (listener_.joinable()) listener_.join();
    close(listenFd_);
    listenFd_ = -1;
    unlink((dir_ / "kel.sock").c_str());
  }
  if (lockFd_ >= 0) {
    std::lock_guard<std::mutex> held(g_heldMutex);
    g_held.erase({lockDev_, lockIno_});
    close(lockFd_);
    lockFd_ = -1;
  }
}

bool SingleInstance::Acquire() {
  if (lockFd_ >= 0) return true;
  if (dir_.empty()) {
    std::string why;
    dir_ = SafeRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", why);
    if (dir_.empty()) {
      std::fprintf(stderr, "kel: no safe folder for the one-copy guard (%s); running unguarded\n",
                   why.c_str());
      return true;
    }
  }
  const std::filesystem::path lock = dir_ / "kel.lock", sock = dir_ / "kel.sock";

  std::unique_lock<std::mutex> held(g_heldMutex);
  struct stat st {};
  if (lstat(lock.c_str(), &st) == 0 && g_held.count({st.st_dev, st.st_ino})) {
    held.unlock();
    AskToRaise(sock);
    return false;
  }
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "kel: cannot keep the one-copy lock %s: %s; running unguarded\n", lock.c_str(),
                 std::strerror(errno));
    return true;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &whole) != 0 || fstat(fd, &st) != 0) {
    const bool taken = errno == EACCES || errno == EAGAIN;
    close(fd);
    held.unlock();
    if (!taken) return true;
    AskToRaise(sock);
    return false;
  }
  lockFd_ = fd;
  lockDev_ = st.st_dev;
  lockIno_ = st.st_ino;
  g_held.insert({lockDev_, lockIno_});
  held.unlock();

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
