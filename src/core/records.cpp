#include "core/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

namespace kel {
namespace {

namespace fs = std::filesystem;

RecordWriteHook g_before_rename = nullptr;

class ByteWriter {
 public:
  void Byte(uint8_t v) { out_.push_back(v); }
  void Word(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v & 0xFF));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Text(const std::string& t) {
    const size_t n = std::min(t.size(), kMaxStoredText);
    Word(static_cast<uint16_t>(n));
    out_.insert(out_.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Once a field runs past the end, it and everything after it read as 0 or
// empty: the rest of a cut file is not trusted to line up with the layout.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t n) : data_(data), n_(data ? n : 0) {}

  uint8_t Byte() {
    if (ended_ || n_ - pos_ < 1) return End<uint8_t>();
    return data_[pos_++];
  }
  uint16_t Word() {
    if (ended_ || n_ - pos_ < 2) return End<uint16_t>();
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::string Text() {
    const size_t len = Word();
    if (ended_ || n_ - pos_ < len) return End<std::string>();
    std::string t(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return t;
  }

 private:
  template <class T>
  T End() {
    ended_ = true;
    return T{};
  }

  const uint8_t* data_;
  size_t n_;
  size_t pos_ = 0;
  bool ended_ = false;
};

// Nothing after the largest possible record is ever read, so a huge file
// costs no more than a full one.
constexpr size_t kMaxSaveBytes = 8 + kMaxStoredText;
constexpr size_t kMaxScoreBytes = 1 + 15 * (2 + kMaxStoredText);

bool AsciiEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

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

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string Failed(const char* what, const fs::path& p, int err) {
  return std::string("cannot ") + what + " " + Quoted(p) + ": " + std::strerror(err);
}

// The file's bytes, up to `limit`. A missing file is "no such file": it reads
// as empty and is created empty. Anything else that keeps the bytes from us
// is a failure with its reason.
RecordIo ReadFileBytes(const fs::path& path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // O_NONBLOCK only keeps a FIFO under the record's name from hanging the
  // open; the fstat below then refuses it.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    if (err != ENOENT) return {false, Failed("read", path, err)};
    // Missing. O_EXCL never follows a link, so a link pointing nowhere stays
    // as it is instead of making a file wherever it points.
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

// One fixed temporary name per record: a writer killed half-way leaves at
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
// name the record, which is what the player knows.
RecordIo WriteTemp(const fs::path& temp, const fs::path& target, const std::vector<uint8_t>& bytes) {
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

RecordIo ReplaceFile(const fs::path& target, const std::vector<uint8_t>& bytes) {
  const fs::path temp = TempFor(target);
  RecordIo io = WriteTemp(temp, target, bytes);
  if (!io.ok) return io;
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return {false, Failed("replace", target, err)};
  }
  SyncFolder(temp.parent_path());
  return {};
}

// Where a write of the record at `path` must land: the path itself, or the
// file a link points to. Empty, with the reason, when it must not be written.
fs::path WriteTarget(const fs::path& path, std::string& reason) {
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

bool IsEmptyFile(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& r) {
  ByteWriter w;
  w.Word(static_cast<uint16_t>(r.Version));
  w.Byte(r.Hours);
  w.Byte(r.Minutes);
  w.Byte(r.Seconds);
  w.Byte(r.Picture);
  w.Text(r.State);
  return w.Take();
}

std::vector<uint8_t> EncodeScoreRecord(const ScoreRecord& r) {
  ByteWriter w;
  w.Byte(r.Cleared);
  for (const std::string& t : r.BestTimes) w.Text(t);
  return w.Take();
}

SaveRecord DecodeSaveRecord(const uint8_t* data, size_t n) {
  ByteReader in(data, n);
  SaveRecord r;
  r.Version = static_cast<int16_t>(in.Word());
  r.Hours = in.Byte();
  r.Minutes = in.Byte();
  r.Seconds = in.Byte();
  r.Picture = in.Byte();
  r.State = in.Text();
  return r;
}

ScoreRecord DecodeScoreRecord(const uint8_t* data, size_t n) {
  ByteReader in(data, n);
  ScoreRecord r;
  r.Cleared = in.Byte();
  for (std::string& t : r.BestTimes) t = in.Text();
  return r;
}

std::filesystem::path RecordPath(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  const fs::path listed = folder.empty() ? fs::path(".") : folder;
  std::string found;
  for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Entries may differ only in case; every spelling takes the same one.
    if (AsciiEqualNoCase(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return folder / (found.empty() ? name : found);
}

RecordIo ReadRecord(const std::filesystem::path& folder, const std::string& name, int which, State& s) {
  std::vector<uint8_t> bytes;
  RecordIo io;
  try {
    io = ReadFileBytes(RecordPath(folder, name), which == 0 ? kMaxSaveBytes : kMaxScoreBytes, bytes);
  } catch (const std::exception& e) {
    bytes.clear();
    io = {false, "cannot read " + name + ": " + e.what()};
  }
  if (which == 0) {
    s.SaveRec = DecodeSaveRecord(bytes.data(), bytes.size());
  } else {
    s.ScoreRec = DecodeScoreRecord(bytes.data(), bytes.size());
  }
  return io;
}

RecordIo WriteRecord(const std::filesystem::path& folder, const std::string& name, int which,
                     const State& s) {
  try {
    const std::vector<uint8_t> bytes =
        which == 0 ? EncodeSaveRecord(s.SaveRec) : EncodeScoreRecord(s.ScoreRec);
    std::string reason;
    const fs::path target = WriteTarget(RecordPath(folder, name), reason);
    if (target.empty()) return {false, reason};
    return ReplaceFile(target, bytes);
  } catch (const std::exception& e) {
    return {false, "cannot write " + name + ": " + e.what()};
  }
}

bool AdoptRecord(const std::filesystem::path& from, const std::filesystem::path& into,
                 const std::string& name) {
  try {
    const fs::path mine = RecordPath(into, name);
    struct stat st {};
    const bool have = ::lstat(mine.c_str(), &st) == 0;
    if (have && !IsEmptyFile(mine)) return false;
    const fs::path theirs = RecordPath(from, name);
    std::vector<uint8_t> bytes;
    const size_t limit = AsciiEqualNoCase(name, "save.dat") ? kMaxSaveBytes : kMaxScoreBytes;
    // Reads only: a missing file would be created, and `from` is not ours.
    Fd fd(::open(theirs.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    fd.Close();
    if (!ReadFileBytes(theirs, limit, bytes).ok || bytes.empty()) return false;
    const fs::path target = have ? mine : into / name;
    const fs::path temp = TempFor(target);
    if (!WriteTemp(temp, target, bytes).ok) return false;
    // Never over a record that appeared meanwhile; over the empty one, yes.
    bool placed =
        have ? ::rename(temp.c_str(), target.c_str()) == 0 : ::link(temp.c_str(), target.c_str()) == 0;
    // A file system without hard links: the same, with a last look first.
    if (!placed && !have && errno != EEXIST && ::lstat(target.c_str(), &st) != 0)
      placed = ::rename(temp.c_str(), target.c_str()) == 0;
    ::unlink(temp.c_str());
    SyncFolder(temp.parent_path());
    return placed;
  } catch (...) {
    return false;
  }
}

void SetBeforeRenameHook(RecordWriteHook hook) { g_before_rename = hook; }

}  // namespace kel
