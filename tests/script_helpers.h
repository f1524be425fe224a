// Helpers for the scripted whole-game tests: a fresh folder per test, an
// interactive kel-script session called directly, PNG loading, reference
// pictures built straight from the bitmaps, and the clicks a player makes.
// The bodies are in script_helpers.cpp, compiled once.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/layout.h"
#include "platform/gfx/surface.h"

namespace kel::test {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::Surface;

// A folder of its own for save.dat and score.dat, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string ReadBytes(const fs::path& p);
void WriteBytes(const fs::path& p, const std::string& bytes);

// A whole script at once.
struct ScriptResult {
  int rc = -1;
  std::string out, err;
};

ScriptResult RunScript(const fs::path& dir, const std::string& script);

// kel-script driven line by line, so a test can read the state and decide
// its next click: the lines go straight to the driver, numbered and stopped
// at the first malformed one as kel-script's own loop does. A session that
// keeps its boxes up (kBoxesHeld) runs the driver on a thread of its own:
// a box holds the game inside the line that showed it, and the lines that
// follow reach it through the driver's Step.
class Session {
 public:
  enum Boxes { kBoxesAnswered, kBoxesHeld };
  explicit Session(fs::path dir, Boxes boxes = kBoxesAnswered);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs the lines; returns what they printed.
  std::string Do(const std::string& lines);

  // One command that prints one JSON line.
  Json Query(const std::string& cmd);
  Json State() { return Query("state"); }

  // The window as a player sees it, or one surface by its name.
  Surface Shot();
  Surface SurfaceNamed(const std::string& name);

  // Ends the session (the game is gone afterwards); kel-script's exit status.
  int Finish();
  // What the driver said about a malformed line.
  std::string Err() const;
  const fs::path& Dir() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A PNG as a surface of 0x00RRGGBB pixels; empty when it cannot be read.
Surface LoadPng(const fs::path& p);

// Pixels of `img` from (x0, y0) against `ref` from (rx, ry), w x h.
::testing::AssertionResult SameRegion(const Surface& img, int x0, int y0, const Surface& ref, int rx, int ry,
                                      int w, int h);

int CountColour(const Surface& img, int x0, int y0, int w, int h, platform::Color c);

// True when `px` is colour c blended over `under` at some coverage (0 to
// 255, each channel rounded), as text is drawn.
bool IsBlendOver(platform::Color px, platform::Color under, platform::Color c);

// Pixels inked by text of colour c over a plain ground, the soft edges
// included; below an eighth of coverage (32 levels in every channel) a
// pixel could be many colours' and counts for none.
int CountCoverage(const Surface& img, int x0, int y0, int w, int h, platform::Color c,
                  platform::Color ground = platform::kBlack);

// Reference pictures, built pixel by pixel from the bitmaps.
void CopyInto(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h);

// An image + mask sprite: the image in rows 0..h-1, the mask below it.
void MaskedInto(Surface& dst, int dx, int dy, const Surface& sprite, int w, int h);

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
int ShowSlot(Session& s, int k);

void ClickSlot(Session& s, int k, bool dbl = false);

// Puts a piece on a cell with clicks, from the tray or from another cell,
// and leaves it picked there (SelStage 1). The mark-then-confirm pair on
// the cell is a double click when `dbl`.
void PutOnCell(Session& s, int piece, int cell, bool dbl = false);

// Un-mirrors the picked piece with the two buttons, as its Mirror says.
void Unmirror(Session& s, int piece);

bool AllOnBoard(const Json& st);

// Every piece to its own cell, upright, by clicks only; `pace` ms of play
// between pieces, but none once the board is full, so the caller decides
// when the finished board is looked at.
void SolveByClicks(Session& s, int pace, bool dbl = false);

// The save text's plain digits for a piece table given as state JSON.
std::string PlainPieceText(const Json& pieces);

// save.dat, field by field.
struct SaveFile {
  int Version = 0;
  int Hours = 0, Minutes = 0, Seconds = 0, Picture = 0;
  std::string State;

  static SaveFile Parse(const std::string& b);
  std::string Bytes() const;
};

// The scrambler's 64 characters: digits, '?', '@', A-Z, a-z.
int AlphabetIndex(char c);
char AlphabetChar(int i);

// Rewrites the stored text so that plain character `pos` (0..287) becomes
// `want`. The scrambler XORs each alphabet number with a value of its
// position only, so one scrambled character decides one plain character.
void SetPlainChar(std::string& stored, const std::string& plain, size_t pos, char want);

}  // namespace kel::test
