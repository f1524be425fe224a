// Helpers for the scripted whole-game tests: a fresh folder per test, an
// interactive kel-script session called directly, PNG loading, reference
// pictures built straight from the bitmaps, and the clicks a player makes.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/layout.h"
#include "platform/gfx/surface.h"
#include "script/kel_script.h"

namespace kel::test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::Surface;

// A folder of its own for save.dat and score.dat, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kel-game-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A whole script at once.
struct ScriptResult {
  int rc = -1;
  std::string out, err;
};

inline ScriptResult RunScript(const fs::path& dir, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, err;
  ScriptResult r;
  r.rc = script::Run(in, out, err, dir);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// kel-script driven line by line, so a test can read the state and decide
// its next click: the lines go straight to the driver, numbered and stopped
// at the first malformed one as kel-script's own loop does. A session that
// keeps its boxes up (kBoxesHeld) runs the driver on a thread of its own:
// a box holds the game inside the line that showed it, and the lines that
// follow reach it through the driver's Step.
class Session {
 public:
  enum Boxes { kBoxesAnswered, kBoxesHeld };
  explicit Session(fs::path dir, Boxes boxes = kBoxesAnswered) : dir_(std::move(dir)) {
    if (boxes == kBoxesAnswered) {
      driver_ = std::make_unique<script::Driver>(out_, dir_);
      return;
    }
    thread_ = std::thread([this] {
      std::optional<std::string> error;
      {
        script::Driver d(out_, dir_, [this](std::string& line) { return Next(line); });
        while (d.Step()) {
        }
        error = d.Error();
      }
      SDL_TLSCleanup();  // SDL's per-thread error buffer would outlive it
      std::lock_guard<std::mutex> l(m_);
      if (error) {
        err_ = "kel-script: " + *error + "\n";
        rc_ = 2;
      }
      done_ = true;
      cv_.notify_all();
    });
  }
  ~Session() { Finish(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the lines; returns what they printed.
  std::string Do(const std::string& lines) {
    std::istringstream in(lines.empty() || lines.back() != '\n' ? lines + '\n' : lines);
    if (thread_.joinable()) {
      std::unique_lock<std::mutex> l(m_);
      if (done_) return {};
      for (std::string line; std::getline(in, line);) pending_.push_back(line);
      waiting_ = false;
      cv_.notify_all();
      cv_.wait(l, [this] { return waiting_ || done_; });
      return TakeOut();
    }
    if (!driver_) return {};
    for (std::string line; std::getline(in, line);) {
      ++lines_;
      if (auto e = driver_->Line(line)) {
        err_ = "kel-script: line " + std::to_string(lines_) + ": " + *e + "\n";
        rc_ = 2;
        driver_.reset();
        break;
      }
    }
    return TakeOut();
  }

  // One command that prints one JSON line.
  Json Query(const std::string& cmd) {
    std::string out = Do(cmd);
    if (out.empty()) {
      ADD_FAILURE() << "'" << cmd << "' printed nothing; driver said: " << Err();
      return Json();
    }
    return Json::parse(out, nullptr, false);
  }
  Json State() { return Query("state"); }

  // The window as a player sees it, or one surface by its name.
  Surface Shot();
  Surface SurfaceNamed(const std::string& name);

  // Ends the session (the game is gone afterwards); kel-script's exit status.
  int Finish() {
    driver_.reset();
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> l(m_);
        closed_ = true;
        cv_.notify_all();
      }
      thread_.join();
    }
    return rc_;
  }
  // What the driver said about a malformed line.
  std::string Err() const { return err_; }
  const fs::path& Dir() const { return dir_; }

 private:
  // The driver thread's next line: waits for one, and says it is waiting
  // once every line given has run; false once the session is finished.
  bool Next(std::string& line) {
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
  std::string TakeOut() {
    std::string printed = out_.str();
    out_.str("");
    return printed;
  }

  fs::path dir_;
  std::ostringstream out_;
  std::unique_ptr<script::Driver> driver_;
  int lines_ = 0;
  int rc_ = 0;
  std::string err_;
  int shots_ = 0;
  // The driver's own thread, with kBoxesHeld.
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> pending_;
  bool waiting_ = false, done_ = false, closed_ = false;
};

// A PNG as a surface of 0x00RRGGBB pixels; empty when it cannot be read.
inline Surface LoadPng(const fs::path& p) {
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

inline Surface Session::Shot() {
  fs::path f = dir_ / ("shot-" + std::to_string(++shots_) + ".png");
  Do("shot " + f.string());
  return LoadPng(f);
}

inline Surface Session::SurfaceNamed(const std::string& name) {
  fs::path f = dir_ / ("surface-" + std::to_string(++shots_) + ".png");
  Do("surface " + name + " " + f.string());
  return LoadPng(f);
}

// Pixels of `img` from (x0, y0) against `ref` from (rx, ry), w x h.
inline ::testing::AssertionResult SameRegion(const Surface& img, int x0, int y0, const Surface& ref, int rx,
                                             int ry, int w, int h) {
  if (img.Empty() || ref.Empty()) return ::testing::AssertionFailure() << "an image is missing";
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

inline int CountColour(const Surface& img, int x0, int y0, int w, int h, platform::Color c) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (img.Contains(x, y) && img.At(x, y) == c) ++n;
  return n;
}

// True when `px` is colour c blended over `under` at some coverage (0 to
// 255, each channel rounded), as text is drawn.
inline bool IsBlendOver(platform::Color px, platform::Color under, platform::Color c) {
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

// Pixels inked by text of colour c over a plain ground, the soft edges
// included; below an eighth of coverage (32 levels in every channel) a
// pixel could be many colours' and counts for none.
inline int CountCoverage(const Surface& img, int x0, int y0, int w, int h, platform::Color c,
                         platform::Color ground = platform::kBlack) {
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

// Reference pictures, built pixel by pixel from the bitmaps.
inline void CopyInto(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (dst.Contains(dx + x, dy + y) && src.Contains(sx + x, sy + y))
        dst.Set(dx + x, dy + y, src.At(sx + x, sy + y));
}

// An image + mask sprite: the image in rows 0..h-1, the mask below it.
inline void MaskedInto(Surface& dst, int dx, int dy, const Surface& sprite, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!dst.Contains(dx + x, dy + y) || !sprite.Contains(x, y + h)) continue;
      platform::Color d = dst.At(dx + x, dy + y);
      platform::Color v = sprite.At(x, y) ^ (sprite.At(x, y + h) & ~d);
      dst.Set(dx + x, dy + y, v & 0xFFFFFF);
    }
}

// Window geometry, in window pixels, from the game's layout: the middles
// of a board cell, of tray slot k at a scroll value, and of a hot spot.
struct Pt {
  int x, y;
};
inline Pt Middle(const platform::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
inline Pt Cell(int c) {
  using app::kBoard;
  return Middle({kBoard.x + kCellSize * (c % 4), kBoard.y + kCellSize * (c / 4), kCellSize, kCellSize});
}
inline Pt SlotAt(int k, int scroll) {
  const platform::Rect s = app::SlotInStrip(k);
  return Middle({app::kTrayView.x + s.x - scroll, app::kTrayView.y + s.y, s.w, s.h});
}
inline Pt HotSpot(int i) { return Middle(app::kButtons[i].hotSpot); }
// A release row of an open menu, at overlay y; and the middle of row k.
inline Pt MenuAt(int overlayY) { return {app::kBoard.x + app::kMenuTextX, app::kBoard.y + overlayY}; }
inline Pt MenuRowMiddle(int k) { return Middle(app::MenuRowInWindow(k)); }
using app::kEnd, app::kLoad, app::kMirrorLR, app::kMirrorTB, app::kPause, app::kStart;

inline std::string Click(Pt p, const std::string& button = "") {
  return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + (button.empty() ? "" : " " + button);
}

// The scroll bar's track, right and left of the thumb at any value a track
// click leaves (multiples of the pitch, and the end), and its two arrows.
inline Pt TrackRight() { return {app::kScrollBar.x + 315, Middle(app::kScrollBar).y}; }
inline Pt TrackLeft() { return {app::kScrollBar.x + 20, Middle(app::kScrollBar).y}; }
inline Pt ArrowRight() { return {app::kScrollBar.x + app::kScrollBar.w - 7, Middle(app::kScrollBar).y}; }
inline Pt ArrowLeft() { return {app::kScrollBar.x + 7, Middle(app::kScrollBar).y}; }

// Scrolls the tray by track clicks until slot k is wholly in view; returns
// the scroll value.
inline int ShowSlot(Session& s, int k) {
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

inline void ClickSlot(Session& s, int k, bool dbl = false) {
  int v = ShowSlot(s, k);
  Pt p = SlotAt(k, v);
  s.Do(dbl ? "dblclick " + std::to_string(p.x) + " " + std::to_string(p.y) : Click(p));
}

// Puts a piece on a cell with clicks, from the tray or from another cell,
// and leaves it picked there (SelStage 1). The mark-then-confirm pair on
// the cell is a double click when `dbl`.
inline void PutOnCell(Session& s, int piece, int cell, bool dbl = false) {
  Json st = s.State();
  const Json& p = st["Pieces"][piece];
  std::string confirm = dbl ? "dblclick " + std::to_string(Cell(cell).x) + " " + std::to_string(Cell(cell).y)
                            : Click(Cell(cell)) + "\n" + Click(Cell(cell));
  if (p["OnBoard"].get<int>() == 1) {
    int at = p["PosX"].get<int>() / 64 + 4 * (p["PosY"].get<int>() / 64);
    s.Do(Click(Cell(at), "right"));  // drop whatever is picked
    s.Do(Click(Cell(at)));
    if (at != cell) s.Do(confirm);
  } else {
    ClickSlot(s, p["Slot"].get<int>());
    s.Do(confirm);
  }
  Json after = s.State();
  EXPECT_EQ(after["SelStage"], 1) << "piece " << piece;
  EXPECT_EQ(after["Pieces"][cell]["CellPiece"], piece) << "piece " << piece;
}

// Un-mirrors the picked piece with the two buttons, as its Mirror says.
inline void Unmirror(Session& s, int piece) {
  int m = s.State()["Pieces"][piece]["Mirror"].get<int>();
  if (m & 1) s.Do(Click(HotSpot(kMirrorLR)));
  if (m & 2) s.Do(Click(HotSpot(kMirrorTB)));
  EXPECT_EQ(s.State()["Pieces"][piece]["Mirror"], 0) << "piece " << piece;
}

inline bool AllOnBoard(const Json& st) {
  for (const Json& p : st["Pieces"])
    if (p["OnBoard"] != 1) return false;
  return true;
}

// Every piece to its own cell, upright, by clicks only; `pace` ms of play
// between pieces, but none once the board is full, so the caller decides
// when the finished board is looked at.
inline void SolveByClicks(Session& s, int pace, bool dbl = false) {
  for (int p = 0; p < 16; ++p) {
    PutOnCell(s, p, p, dbl);
    Unmirror(s, p);
    if (!AllOnBoard(s.State())) s.Do("wait " + std::to_string(pace));
  }
}

// The save text's plain digits for a piece table given as state JSON.
inline std::string PlainPieceText(const Json& pieces) {
  std::string out;
  char buf[32];
  for (const Json& p : pieces) {
    snprintf(buf, sizeof buf, "%04d%04d%02d%02d%02d%02d%02d", p["PosX"].get<int>(), p["PosY"].get<int>(),
             p["Mirror"].get<int>(), p["Slot"].get<int>(), p["OnBoard"].get<int>(), p["CellPiece"].get<int>(),
             p["SlotPiece"].get<int>());
    out += buf;
  }
  return out;
}

// save.dat, field by field.
struct SaveFile {
  int Version = 0;
  int Hours = 0, Minutes = 0, Seconds = 0, Picture = 0;
  std::string State;

  static SaveFile Parse(const std::string& b) {
    SaveFile f;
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
  std::string Bytes() const {
    std::string b;
    b += static_cast<char>(Version & 255);
    b += static_cast<char>((Version >> 8) & 255);
    b += static_cast<char>(Hours);
    b += static_cast<char>(Minutes);
    b += static_cast<char>(Seconds);
    b += static_cast<char>(Picture);
    b += static_cast<char>(State.size() & 255);
    b += static_cast<char>((State.size() >> 8) & 255);
    return b + State;
  }
};

// The scrambler's 64 characters: digits, '?', '@', A-Z, a-z.
inline int AlphabetIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '?' || c == '@') return 10 + (c - '?');
  if (c >= 'A' && c <= 'Z') return 12 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 38 + (c - 'a');
  return -1;
}
inline char AlphabetChar(int i) {
  if (i < 10) return static_cast<char>('0' + i);
  if (i < 12) return static_cast<char>('?' + (i - 10));
  if (i < 38) return static_cast<char>('A' + (i - 12));
  return static_cast<char>('a' + (i - 38));
}

// Rewrites the stored text so that plain character `pos` (0..287) becomes
// `want`. The scrambler XORs each alphabet number with a value of its
// position only, so one scrambled character decides one plain character.
inline void SetPlainChar(std::string& stored, const std::string& plain, size_t pos, char want) {
  size_t at = pos < 144 ? pos : pos + (stored.size() - 288);
  int key = AlphabetIndex(stored[at]) ^ AlphabetIndex(plain[pos]);
  stored[at] = AlphabetChar(AlphabetIndex(want) ^ key);
}

}  // namespace kel::test
