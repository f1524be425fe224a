#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kel {
namespace {

namespace fs = std::filesystem;

BeforeRenameHook g_before_rename = nullptr;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so the caller learns of a failed close.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string Quoted(const fs::path& p) {
  std::string q = "\"";  // (appended: gcc 12 at -O3 misreads "\"" + string)
  q += p.string();
  q += '"';
  return q;
}

std::string Failed(const char* what, const fs::path& p, int err) {
  return std::string("cannot ") + what + " " + Quoted(p) + ": " + std::strerror(err);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

void SyncFolder(const fs::path& dir) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// One fixed temporary name per file: a writer killed half-way leaves at
// most this one file behind, and the next write clears it away.
fs::path TempFor(const fs::path& target) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tempName = ".";  // (appended: gcc 12 misreads "." + string)
  tempName += target.filename().string();
  tempName += ".tmp";
  return dir / tempName;
}

// Writes the bytes, synced, into the temporary file of `target`; failures
// name the target, which is what the player knows.
FileIo WriteTemp(const fs::path& temp, const fs::path& target, const std::vector<uint8_t>& bytes) {
  ::unlink(temp.c_str());
  // The ordinary mode: never one copied from an old file that nobody could read.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.get() < 0) return {false, Failed("write", target, errno)};
  int err = 0;
  if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) err = errno;
  if (!fd.Close() && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return {false, Failed("write", target, err)};
  }
  if (g_before_rename) g_before_rename();
  return {};
}

}  // namespace

FileIo ReadFileBytes(const fs::path& path, size_t limit, std::vector<uint8_t>& bytes, MissingFile missing) {
  bytes.clear();
  // O_NONBLOCK only keeps a FIFO under the file's name from hanging the
  // open; the fstat below then refuses it.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    if (err != ENOENT) return {false, Failed("read", path, err)};
    // Missing. O_EXCL never follows a link, so a link pointing nowhere stays
    // as it is instead of making a file wherever it points.
    if (missing == MissingFile::Create)
      Fd made(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    return {};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {false, Failed("read", path, errno)};
  if (!S_ISREG(st.st_mode)) {
    return {false, "cannot read " + Quoted(path) + ": " +
                       (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file")};
  }
  bytes.resize(std::min<size_t>(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), limit));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      bytes.clear();
      return {false, Failed("read", path, err)};
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  bytes.resize(got);
  return {};
}

fs::path ReplaceTarget(const fs::path& path, std::string& reason) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    reason = Failed("write", path, errno);
    return {};
  }
  fs::path target = path;
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    target = fs::canonical(path, ec);
    if (ec) {
      reason = "cannot write " + Quoted(path) + ": it is a link to a file that does not exist";
      return {};
    }
    if (::stat(target.c_str(), &st) != 0) {
      reason = Failed("write", target, errno);
      return {};
    }
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "cannot write " + Quoted(path) + ": " +
             (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    return {};
  }
  return target;
}

FileIo ReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes) {
  const fs::path temp = TempFor(target);
  FileIo io = WriteTemp(temp, target, bytes);
  if (!io.ok) return io;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return {false, Failed("replace", target, err)};
  }
  SyncFolder(temp.parent_path());
  return {};
}

bool PlaceFile(const fs::path& target, const std::vector<uint8_t>& bytes, bool replace) {
  const fs::path temp = TempFor(target);
  if (!WriteTemp(temp, target, bytes).ok) return false;
  // A link never lands over a file that appeared meanwhile; a rename would.
  bool placed =
      replace ? ::rename(temp.c_str(), target.c_str()) == 0 : ::link(temp.c_str(), target.c_str()) == 0;
  // A file system without hard links: the same, with a last look first.
  struct stat st {};
  if (!placed && !replace && errno != EEXIST && ::lstat(target.c_str(), &st) != 0)
    placed = ::rename(temp.c_str(), target.c_str()) == 0;
  ::unlink(temp.c_str());
  SyncFolder(temp.parent_path());
  return placed;
}

bool IsEmptyFile(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

void SetBeforeRenameHook(BeforeRenameHook hook) { g_before_rename = hook; }

}  // namespace kel
