/*
 * Drives the game through its script language and inspects the results. RunScript runs a complete
 * script in one go, while a Session keeps a driver alive and feeds it lines, on the caller's
 * thread or on one of its own. State comes back as JSON and pictures as PNG files read into
 * Surfaces, which the pixel helpers compare or count. The piece helpers build on Session: they
 * read the state, work out where to click, and read it again to confirm. The last functions take
 * save files apart and alter single characters of the encoded state.
 */
#include "script_helpers.h"

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "script/kel_script.h"

namespace kel::test {

// mkdtemp writes the final name into tmpl itself. If it fails, path_ stays empty and the
// destructor removes nothing.
TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "kel-game-XXXXXX").string();
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScriptResult RunScript(const fs::path& dir, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, err;
  ScriptResult r;
  r.rc = script::Run(in, out, err, dir);
  r.out = out.str();
  r.err = err.str();
  return r;
}

struct Session::Impl {
  explicit Impl(fs::path dir) : dir_(std::move(dir)) {}

  // The driver thread's next line: waits for one, and says it is waiting
  // once every line given has run; false once the session is finished.
  bool Next(std::string& line) {
    // waiting_ is set under the lock and just when the queue is empty, so Do sees it once the
    // earlier lines have run. Lines still queued when the session closes are handed out before
    // this returns false.
    std::unique_lock<std::mutex> l(m_);
    if (pending_.empty()) {
      waiting_ = true;
      cv_.notify_all();
      cv_.wait(l, [this] { return !pending_.empty() || closed_; });
      if (pending_.empty()) return false;
    }
    line = pending_.front();
    pending_.pop_front();
    return true;
  }
  // Takes no lock, so the driver must be idle. Do calls it after its own lines have run, or with
  // m_ held while the driver waits or is done. Emptying out_ gives each Do just its own output.
  std::string TakeOut() {
    std::string printed = out_.str();
    out_.str("");
    return printed;
  }

  fs::path dir_;
  std::ostringstream out_;
  std::unique_ptr<script::Driver> driver_;
  // Counts over the whole session, not per Do, for the line number in an error message.
  int lines_ = 0;
  int rc_ = 0;
  std::string err_;
  int shots_ = 0;
  // The driver's own thread, with kBoxesHeld.
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> pending_;
  // Guarded by m_: waiting_ says the driver has run out of lines, done_ that its thread has
  // finished with the driver, closed_ that no more lines will come.
  bool waiting_ = false, done_ = false, closed_ = false;
};

Session::Session(fs::path dir, Boxes boxes) : impl_(std::make_unique<Impl>(std::move(dir))) {
  Impl& m = *impl_;
  if (boxes == kBoxesAnswered) {
    m.driver_ = std::make_unique<script::Driver>(m.out_, m.dir_);
    return;
  }
  m.thread_ = std::thread([&m] {
    std::optional<std::string> error;
    {
      // The driver lives and dies on this thread. Its scope ends before done_ is set, so whoever
      // sees done_ knows that its destructor has run; the error is copied out first for that
      // reason.
      script::Driver d(m.out_, m.dir_, [&m](std::string& line) { return m.Next(line); });
      while (d.Step()) {
      }
      error = d.Error();
    }
    SDL_TLSCleanup();  // SDL's per-thread error buffer would outlive it
    std::lock_guard<std::mutex> l(m.m_);
    if (error) {
      m.err_ = "kel-script: " + *error + "\n";
      m.rc_ = 2;
    }
    m.done_ = true;
    m.cv_.notify_all();
  });
}

// Finish joins the thread; destroying a joinable std::thread would terminate the program.
Session::~Session() { Finish(); }

// Returns what the lines printed, or nothing once the driver has ended. The added newline makes an
// empty string count as one empty line.
std::string Session::Do(const std::string& lines) {
  Impl& m = *impl_;
  std::istringstream in(lines.empty() || lines.back() != '\n' ? lines + '\n' : lines);
  if (m.thread_.joinable()) {
    std::unique_lock<std::mutex> l(m.m_);
    if (m.done_) return {};
    for (std::string line; std::getline(in, line);) m.pending_.push_back(line);
    // Cleared before the driver is woken. Left true from the previous call, it would end the wait
    // below at once, before the new lines had run.
    m.waiting_ = false;
    m.cv_.notify_all();
    m.cv_.wait(l, [&m] { return m.waiting_ || m.done_; });
    return m.TakeOut();
  }
  if (!m.driver_) return {};
  for (std::string line; std::getline(in, line);) {
    ++m.lines_;
    // The first error ends the session: the remaining lines are dropped and later calls return
    // nothing, but output printed before it is still returned.
    if (auto e = m.driver_->Line(line)) {
      m.err_ = "kel-script: line " + std::to_string(m.lines_) + ": " + *e + "\n";
      m.rc_ = 2;
      m.driver_.reset();
      break;
    }
  }
  return m.TakeOut();
}

Json Session::Query(const std::string& cmd) {
  std::string out = Do(cmd);
  if (out.empty()) {
    ADD_FAILURE() << "'" << cmd << "' printed nothing; driver said: " << Err();
    return Json();
  }
  // With exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  return Json::parse(out, nullptr, false);
}

// May be called again, as the destructor does: the driver is then gone and the thread no longer
// joinable. The result is 0, or 2 after a script error.
int Session::Finish() {
  Impl& m = *impl_;
  m.driver_.reset();
  if (m.thread_.joinable()) {
    {
      // The lock must be released before the join, because the thread needs it to leave Next and
      // to set done_.
      std::lock_guard<std::mutex> l(m.m_);
      m.closed_ = true;
      m.cv_.notify_all();
    }
    m.thread_.join();
  }
  return m.rc_;
}

std::string Session::Err() const { return impl_->err_; }
const fs::path& Session::Dir() const { return impl_->dir_; }

// Converting gives 32-bit pixels whatever the file held, and the mask drops the unused top byte.
// Rows are found by pitch, which may exceed the width in bytes. On failure the Surface is empty,
// which SameRegion reports as missing.
Surface LoadPng(const fs::path& p) {
  Surface out;
  SDL_Surface* raw = IMG_Load(p.string().c_str());
  if (!raw) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  if (!s) return out;
  out.Resize(s->w, s->h, 0);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) out.Set(x, y, row[x] & 0xFFFFFF);
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return out;
}

Surface Session::Shot() {
  // Shot and SurfaceNamed share one counter, so no number is used twice in a session.
  fs::path f = impl_->dir_ / ("shot-" + std::to_string(++impl_->shots_) + ".png");
  Do("shot " + f.string());
  return LoadPng(f);
}

Surface Session::SurfaceNamed(const std::string& name) {
  fs::path f = impl_->dir_ / ("surface-" + std::to_string(++impl_->shots_) + ".png");
  Do("surface " + name + " " + f.string());
  return LoadPng(f);
}

::testing::AssertionResult SameRegion(const Surface& img, int x0, int y0, const Surface& ref, int rx, int ry,
                                      int w, int h) {
  if (img.Empty() || ref.Empty()) return ::testing::AssertionFailure() << "an image is missing";
  // Checked before the loops so that At stays within both images.
  if (x0 < 0 || y0 < 0 || x0 + w > img.Width() || y0 + h > img.Height() || rx < 0 || ry < 0 ||
      rx + w > ref.Width() || ry + h > ref.Height())
    return ::testing::AssertionFailure() << "region out of bounds";
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (img.At(x0 + x, y0 + y) != ref.At(rx + x, ry + y)) {
        if (bad++ == 0)
          first << std::hex << "first at +(" << std::dec << x << ", " << y << "): 0x" << std::hex
                << img.At(x0 + x, y0 + y) << " instead of 0x" << ref.At(rx + x, ry + y);
      }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " of " << w * h << " pixels differ, " << first.str();
}

// Parts of the rectangle outside the image are skipped and count as no match.
int CountColour(const Surface& img, int x0, int y0, int w, int h, platform::Color c) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (img.Contains(x, y) && img.At(x, y) == c) ++n;
  return n;
}

// True if one coverage a between 0 and 1 explains the three channels as under + a * (c - under),
// within 1.5 for rounding. Over black with c = 0xFF8000, 0x804000 gives a = 128 / 255 and an
// expected green of 64.25, which passes; 0x808000 fails on green.
bool IsBlendOver(platform::Color px, platform::Color under, platform::Color c) {
  auto ch = [](platform::Color v, int shift) { return static_cast<int>((v >> shift) & 255); };
  // The coverage from the channel where c and under differ most.
  int best = 0, shift = 0;
  for (int sh : {16, 8, 0})
    if (std::abs(ch(c, sh) - ch(under, sh)) > best) best = std::abs(ch(c, sh) - ch(under, sh)), shift = sh;
  if (best == 0) return px == under;
  double a = static_cast<double>(ch(px, shift) - ch(under, shift)) / (ch(c, shift) - ch(under, shift));
  if (a < -0.01 || a > 1.01) return false;
  for (int sh : {16, 8, 0})
    if (std::abs(ch(px, sh) - (ch(under, sh) + a * (ch(c, sh) - ch(under, sh)))) > 1.5) return false;
  return true;
}

// A blend of coverage 0 is the ground itself, so a pixel must also differ from it by 32 in some
// channel. On white, 0xDFFFFF is far enough and 0xE0FFFF, 31 away, is not.
int CountCoverage(const Surface& img, int x0, int y0, int w, int h, platform::Color c,
                  platform::Color ground) {
  auto far = [ground](platform::Color px) {
    for (int sh : {16, 8, 0})
      if (std::abs(static_cast<int>((px >> sh) & 255) - static_cast<int>((ground >> sh) & 255)) >= 32)
        return true;
    return false;
  };
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (img.Contains(x, y) && far(img.At(x, y)) && IsBlendOver(img.At(x, y), ground, c)) ++n;
  return n;
}

void CopyInto(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (dst.Contains(dx + x, dy + y) && src.Contains(sx + x, sy + y))
        dst.Set(dx + x, dy + y, src.At(sx + x, sy + y));
}

// h is also the distance down to the mask, so it must be the image's full height. A black mask
// pixel gives the image colour, white in both halves keeps the background, and black over a white
// mask inverts it.
void MaskedInto(Surface& dst, int dx, int dy, const Surface& sprite, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!dst.Contains(dx + x, dy + y) || !sprite.Contains(x, y + h)) continue;
      platform::Color d = dst.At(dx + x, dy + y);
      platform::Color v = sprite.At(x, y) ^ (sprite.At(x, y + h) & ~d);
      dst.Set(dx + x, dy + y, v & 0xFFFFFF);
    }
}

// Pages the slot strip until slot k is in view and returns the scroll value. v follows along with
// the bar's limits and is checked at the end. From 0, slot 6 takes two clicks: first becomes 2,
// and slots 2 to 6 show.
int ShowSlot(Session& s, int k) {
  int v = s.State()["Hsr01"]["Value"].get<int>();
  // Slots first..first+4 are whole when v is a multiple of the pitch.
  int first = v / kSlotPitch;
  while (first > k) {
    s.Do(Click(TrackLeft()));
    v = std::max(0, v - kSlotPitch);
    first = v / kSlotPitch;
  }
  while (first + 4 < k) {
    s.Do(Click(TrackRight()));
    v = std::min(app::kScrollMax, v + kSlotPitch);
    first = v / kSlotPitch;
  }
  EXPECT_EQ(s.State()["Hsr01"]["Value"].get<int>(), v);
  return v;
}

void ClickSlot(Session& s, int k, bool dbl) {
  int v = ShowSlot(s, k);
  Pt p = SlotAt(k, v);
  s.Do(dbl ? "dblclick " + std::to_string(p.x) + " " + std::to_string(p.y) : Click(p));
}

void PutOnCell(Session& s, int piece, int cell, bool dbl) {
  Json st = s.State();
  const Json& p = st["Pieces"][piece];
  std::string confirm = dbl ? "dblclick " + std::to_string(Cell(cell).x) + " " + std::to_string(Cell(cell).y)
                            : Click(Cell(cell)) + "\n" + Click(Cell(cell));
  if (p["OnBoard"].get<int>() == 1) {
    // Cells are 64 pixels wide, four to a row: a piece at (128, 64) is in cell 2 + 4 * 1 = 6.
    int at = p["PosX"].get<int>() / 64 + 4 * (p["PosY"].get<int>() / 64);
    s.Do(Click(Cell(at), "right"));  // drop whatever is picked
    s.Do(Click(Cell(at)));
    // A piece already in its cell is just picked, which leaves it in the same selected state as a
    // placed one.
    if (at != cell) s.Do(confirm);
  } else {
    ClickSlot(s, p["Slot"].get<int>());
    s.Do(confirm);
  }
  Json after = s.State();
  EXPECT_EQ(after["SelStage"], 1) << "piece " << piece;
  EXPECT_EQ(after["Pieces"][cell]["CellPiece"], piece) << "piece " << piece;
}

// Bit 1 is the left-right mirror and bit 2 the top-bottom one, so 3 takes both clicks. The clicks
// name no piece; it has to be the selected one, as PutOnCell leaves it.
void Unmirror(Session& s, int piece) {
  int m = s.State()["Pieces"][piece]["Mirror"].get<int>();
  if (m & 1) s.Do(Click(HotSpot(kMirrorLR)));
  if (m & 2) s.Do(Click(HotSpot(kMirrorTB)));
  EXPECT_EQ(s.State()["Pieces"][piece]["Mirror"], 0) << "piece " << piece;
}

bool AllOnBoard(const Json& st) {
  for (const Json& p : st["Pieces"])
    if (p["OnBoard"] != 1) return false;
  return true;
}

void SolveByClicks(Session& s, int pace, bool dbl) {
  for (int p = 0; p < 16; ++p) {
    PutOnCell(s, p, p, dbl);
    Unmirror(s, p);
    if (!AllOnBoard(s.State())) s.Do("wait " + std::to_string(pace));
  }
}

std::string PlainPieceText(const Json& pieces) {
  std::string out;
  char buf[32];
  for (const Json& p : pieces) {
    // Writes 18 characters per piece, 288 for sixteen. Position (128, 64), Mirror 1, Slot 0,
    // OnBoard 1, CellPiece 6 and SlotPiece 0 give 012800640100010600.
    snprintf(buf, sizeof buf, "%04d%04d%02d%02d%02d%02d%02d", p["PosX"].get<int>(), p["PosY"].get<int>(),
             p["Mirror"].get<int>(), p["Slot"].get<int>(), p["OnBoard"].get<int>(), p["CellPiece"].get<int>(),
             p["SlotPiece"].get<int>());
    out += buf;
  }
  return out;
}

SaveFile SaveFile::Parse(const std::string& b) {
  SaveFile f;
  // Too short for the 8-byte header, so the defaults are returned. A stored length beyond the end
  // of the data gives a shorter State, as substr stops there.
  if (b.size() < 8) return f;
  auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  f.Version = static_cast<int16_t>(u(0) | (u(1) << 8));
  f.Hours = u(2);
  f.Minutes = u(3);
  f.Seconds = u(4);
  f.Picture = u(5);
  f.State = b.substr(8, u(6) | (u(7) << 8));
  return f;
}

std::string SaveFile::Bytes() const {
  std::string b;
  b += static_cast<char>(Version & 255);
  b += static_cast<char>((Version >> 8) & 255);
  b += static_cast<char>(Hours);
  b += static_cast<char>(Minutes);
  b += static_cast<char>(Seconds);
  b += static_cast<char>(Picture);
  // The length goes low byte first, as Parse reads it: 300 becomes 0x2C, 0x01.
  b += static_cast<char>(State.size() & 255);
  b += static_cast<char>((State.size() >> 8) & 255);
  return b + State;
}

// The 64 characters map to 0 to 63 in ASCII order, so the XOR of two indices is again an index
// that AlphabetChar can turn back.
int AlphabetIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '?' || c == '@') return 10 + (c - '?');
  if (c >= 'A' && c <= 'Z') return 12 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 38 + (c - 'a');
  return -1;
}
char AlphabetChar(int i) {
  if (i < 10) return static_cast<char>('0' + i);
  if (i < 12) return static_cast<char>('?' + (i - 10));
  if (i < 38) return static_cast<char>('A' + (i - 12));
  return static_cast<char>('a' + (i - 38));
}

// The first 144 plain characters sit at the start of stored and the last 144 at its end, so stored
// needs at least 288. In 300 characters, position 150 is found at 162. XOR of the stored and plain
// indices yields the key there: stored A (12) over plain 0 gives 12, and a wanted 5 is then stored
// as 5 ^ 12 = 9.
void SetPlainChar(std::string& stored, const std::string& plain, size_t pos, char want) {
  size_t at = pos < 144 ? pos : pos + (stored.size() - 288);
  int key = AlphabetIndex(stored[at]) ^ AlphabetIndex(plain[pos]);
  stored[at] = AlphabetChar(AlphabetIndex(want) ^ key);
}

}  // namespace kel::test
