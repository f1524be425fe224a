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

// "raise", then a space and the compositor's activation token when the new
// start has one, then a newline.
constexpr char kRaise[] = "raise";
constexpr size_t kMaxToken = 256;
// The running copy's answer once its main loop has the request; it closes
// the connection unanswered when it closes first.
constexpr char kRaised[] = "raised\n";
// How long the running copy's listener waits for its main loop before it
// answers all the same (the request stays queued there).
constexpr int kAnswerSeconds = 2;
// How long a start that met a closing copy waits for its lock.
constexpr auto kClosingWait = std::chrono::seconds(3);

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

// What became of a raise request: the running copy said it raised its
// window; it took the request and closed unanswered (it is closing); or it
// could not be reached at all.
enum class Asked { Raised, Unanswered, Unreachable };

// The running copy may hold the lock but not yet listen: try for a moment.
Asked AskToRaise(const std::filesystem::path& sock, const std::string& token) {
  sockaddr_un addr;
  if (!SocketAddress(sock, addr)) return Asked::Unreachable;
  const std::string message = std::string(kRaise) + (token.empty() ? "" : " " + token) + "\n";
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Asked::Unreachable;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      bool raised = false;
      if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
        // Its answer waits for its main loop; a copy busy for longer than
        // this has still taken the request.
        timeval tv{kAnswerSeconds + 1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char answer[sizeof kRaised] = {};
        size_t got = 0;
        while (got < sizeof answer - 1) {
          ssize_t n = recv(fd, answer + got, sizeof answer - 1 - got, 0);
          if (n <= 0) break;
          got += static_cast<size_t>(n);
        }
        raised = got == sizeof kRaised - 1 && std::memcmp(answer, kRaised, got) == 0;
      }
      close(fd);
      return raised ? Asked::Raised : Asked::Unanswered;
    }
    close(fd);
    usleep(25 * 1000);
  }
  return Asked::Unreachable;
}

}  // namespace

bool RaiseTokenIsSound(const std::string& token) {
  if (token.empty() || token.size() > kMaxToken) return false;
  for (char c : token)
    if (c <= ' ' || c > '~') return false;
  return true;
}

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

SingleInstance::Lock SingleInstance::TryLock() {
  const std::filesystem::path lock = dir_ / "kel.lock";
  std::unique_lock<std::mutex> held(g_heldMutex);
  struct stat st {};
  if (lstat(lock.c_str(), &st) == 0 && g_held.count({st.st_dev, st.st_ino})) return Lock::Taken;
  int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "kel: cannot keep the one-copy lock %s: %s; running unguarded\n", lock.c_str(),
                 std::strerror(errno));
    return Lock::Unguarded;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &whole) != 0 || fstat(fd, &st) != 0) {
    const bool taken = errno == EACCES || errno == EAGAIN;
    close(fd);
    return taken ? Lock::Taken : Lock::Unguarded;
  }
  lockFd_ = fd;
  lockDev_ = st.st_dev;
  lockIno_ = st.st_ino;
  g_held.insert({lockDev_, lockIno_});
  return Lock::Ours;
}

void SingleInstance::Release() {
  // A request still waiting for the main loop goes unanswered: its start
  // then opens a window of its own.
  {
    std::lock_guard<std::mutex> lock(answerMutex_);
    stopping_ = true;
  }
  answerCv_.notify_all();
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
  const std::filesystem::path sock = dir_ / "kel.sock";
  Lock got = TryLock();
  if (got == Lock::Taken) {
    if (AskToRaise(sock, RaiseToken()) == Asked::Raised) return false;
    // Unanswered: the copy is closing (its quit came before our request).
    // Unreachable: it may be closing too, its socket gone a moment before
    // its lock. Either way the lock goes with its window; wait for it,
    // bounded.
    const auto until = std::chrono::steady_clock::now() + kClosingWait;
    while (got == Lock::Taken && std::chrono::steady_clock::now() < until) {
      usleep(20 * 1000);
      got = TryLock();
    }
    if (got == Lock::Taken) return false;
  }
  if (got == Lock::Unguarded) return true;
  {
    std::lock_guard<std::mutex> lock(answerMutex_);
    stopping_ = false;
  }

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
    // One line: "raise", or "raise TOKEN"; a token that is not one is
    // dropped and the raise still made.
    char buf[8 + kMaxToken];
    size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = recv(c, buf + got, sizeof buf - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(buf, '\n', got)) break;
    }
    const std::string line(buf, got);
    const size_t end = line.find('\n');
    const bool raise = end != std::string::npos && line.compare(0, sizeof kRaise - 1, kRaise) == 0 &&
                       (end == sizeof kRaise - 1 || line[sizeof kRaise - 1] == ' ');
    if (!raise) {
      close(c);
      continue;
    }
    std::string token;
    if (end > sizeof kRaise - 1) {
      token = line.substr(sizeof kRaise, end - sizeof kRaise);
      if (!RaiseTokenIsSound(token)) token.clear();
    }
    {
      std::lock_guard<std::mutex> lock(tokenMutex_);
      token_ = token;
    }
    if (Raised()) {
      ssize_t sent = send(c, kRaised, sizeof kRaised - 1, MSG_NOSIGNAL);
      (void)sent;
    }
    close(c);
  }
}

bool SingleInstance::Raised() {
  {
    // Held while the handler runs: one set to null is never called again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!deferred_) {
      // No main loop to wait for: taken as soon as it is handed on, or
      // kept for the handler to come (a copy still starting).
      if (handler_)
        handler_();
      else
        pendingRaise_ = true;
      return true;
    }
    {
      std::lock_guard<std::mutex> a(answerMutex_);
      answered_ = false;
    }
    deferred_([this] {
      {
        std::lock_guard<std::mutex> a(answerMutex_);
        answered_ = true;
      }
      answerCv_.notify_all();
    });
  }
  std::unique_lock<std::mutex> lock(answerMutex_);
  answerCv_.wait_for(lock, std::chrono::seconds(kAnswerSeconds), [this] { return answered_ || stopping_; });
  // Closing first: no answer. Busy for long: it will raise when it can.
  return !stopping_;
}

void SingleInstance::SetDeferredRaiseHandler(std::function<void(std::function<void()> raised)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  deferred_ = std::move(handler);
  if (deferred_ && pendingRaise_) {
    pendingRaise_ = false;
    deferred_([] {});  // already answered
  }
}

std::string SingleInstance::TakeRaiseToken() {
  std::lock_guard<std::mutex> lock(tokenMutex_);
  std::string t;
  t.swap(token_);
  return t;
}

void SingleInstance::SetRaiseTokenSource(std::function<std::string()> source) {
  tokenSource_ = std::move(source);
}

std::string SingleInstance::RaiseToken() {
  if (!tokenSource_) return {};
  std::string t = tokenSource_();
  return RaiseTokenIsSound(t) ? t : std::string();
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
