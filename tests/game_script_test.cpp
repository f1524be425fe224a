// Whole games played through kel-script: start-up, picture choice, a game
// solved by clicks at window pixels up to the clear, the clock, saving and
// loading across runs, the menus and damaged save files. Assertions are on
// the state JSON and on pixels of the window and its surfaces.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/game.h"
#include "platform/host/resources.h"
#include "platform/gfx/text.h"
#include "script/kel_script.h"
#include "script_helpers.h"

namespace kel::test {
namespace {

using platform::Color;
using platform::kBlack;
using platform::kLightYellow;
using platform::kWhite;
using platform::Rgb;

// Pure text colours of the version line, the menus and the clear screen; the tests look for them
// with CountCoverage.
constexpr Color kCyan = Rgb(0, 255, 255);
constexpr Color kYellow = Rgb(255, 255, 0);
constexpr Color kMagenta = Rgb(255, 0, 255);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kGrey = Rgb(128, 128, 128);

// Where the board and tray slot k (at scroll 0) lie in the window.
constexpr int kBoardX = 9, kBoardY = 12;
// Slots are 64 pixels wide and 68 apart. Slot 4 at scroll 0 starts at 13 + 272 = 285; slot 15 at
// scroll 748 starts at 13 + 1020 - 748 = 285 too, so the last slot then fills the last visible
// place.
constexpr int SlotX(int k, int scroll = 0) { return 13 + 68 * k - scroll; }
constexpr int kSlotY = 288;

const char kDamagedText[] = "セーブデータが壊れてます。";

// Bitmap numbers come in two sets: callers add a base of 0 for the full-colour set or 30 for the
// one used at 8-bit depth, so the skin is 2 or 32.
const Surface& Bmp(int id) { return platform::LoadBitmapResource(id); }

// The six faces by hot spot: up and down bitmap, where they are painted.
struct Face {
  // The bitmap numbers are those of base 0, and x and y are window pixels. A face's index in
  // kFaces is the button number that HotSpot and the Lblbutton flags use, so the order of the
  // table matters.
  int up, down, x, y, w, h;
  bool masked;
};
const Face kFaces[6] = {{4, 5, 266, 6, 64, 32, false},     {8, 9, 308, 41, 64, 32, false},
                        {6, 7, 267, 71, 64, 32, true},     {10, 11, 297, 134, 64, 32, false},
                        {12, 13, 296, 169, 48, 48, false}, {14, 15, 294, 224, 48, 48, false}};

// One face painted onto the skin; the Pause down face takes 32 of its 34 rows.
Surface Painted(Surface skin, int button, bool down, int base = 0) {
  // The skin is taken by value, so the caller's surface stays as it was and can still serve as the
  // picture before the press.
  const Face& f = kFaces[button];
  const Surface& b = Bmp(base + (down ? f.down : f.up));
  if (f.masked)
    MaskedInto(skin, f.x, f.y, b, f.w, f.h);
  else
    CopyInto(skin, f.x, f.y, b, 0, 0, f.w, f.h);
  return skin;
}

// The skin with the six up faces, in start-up's order (End overlaps Load).
Surface SkinWithFaces(int base) {
  Surface s = Bmp(base + 2);
  // Button 2 goes before button 1. Face 1 covers rows 41 to 72 and face 2 starts at row 71, so in
  // the two shared rows the later one, face 1, must win. In index order the reference would differ
  // from the window there.
  for (int i : {0, 2, 1, 3, 4, 5}) s = Painted(s, i, false, base);
  return s;
}

// The thumbnails, composed on a black square as the title screen does.
Surface Shrunk(const Surface& square) {
  // Scales the whole 256-pixel square down by four each way. Going through the same StretchBlt as
  // the program keeps the rounding equal, so thumbnails can be compared pixel for pixel.
  Surface t(64, 64, kBlack);
  platform::StretchBlt(t, 0, 0, 64, 64, square, 0, 0, 256, 256);
  return t;
}
Surface Thumb1(int base) {
  Surface w(256, 256, kBlack);
  CopyInto(w, 35, 33, Bmp(base + 18), 0, 0, 185, 189);
  // The sleigh goes on after the moon and through its mask, so the moon shows around it; the other
  // order would hide it.
  MaskedInto(w, 80, 100, Bmp(base + 16), 145, 41);
  return Shrunk(w);
}
Surface Thumb2(int base) {
  Surface w(256, 256, kBlack);
  CopyInto(w, 80, 50, Bmp(base + 19), 0, 0, 129, 161);
  return Shrunk(w);
}
// Composed at 64 x 64 directly, without scaling. The mark itself is left out: its glyph edges are
// blended, so the test judges those pixels by IsBlendOver instead of by a fixed picture.
Surface BallsUnderTheMark(int base) {
  Surface w(64, 64, kBlack);
  MaskedInto(w, 10, 40, Bmp(base + 22), 16, 16);
  MaskedInto(w, 40, 5, Bmp(base + 23), 8, 8);
  return w;
}

// The moon-and-sleigh frame the last tick drew, rebuilt from the scene
// state (the tick moves the sprites and counts on after drawing).
Surface MoonFrame(const Json& st, int base = 0) {
  // State holds the positions for the next frame, so the step is taken back: the moon moves right
  // by 3 and is drawn at x - 3, the sleigh moves left by 3 and is drawn at x + 3.
  Surface f(256, 256, kBlack);
  const Json& pos = st["SpritePos"];
  CopyInto(f, pos[0][0].get<int>() - 3, pos[0][1].get<int>(), Bmp(base + 18), 0, 0, 185, 189);
  // The two sleigh bitmaps take turns by the parity of the count. With SceneCount 5 the difference
  // is 2 and bitmap 16 is used, 145 wide; with 6 it is 3 and bitmap 17 is used, 143 wide.
  bool frameA = (st["SceneCount"][0].get<int>() - 3) % 2 == 0;
  MaskedInto(f, pos[1][0].get<int>() + 3, pos[1][1].get<int>(), Bmp(base + (frameA ? 16 : 17)),
             frameA ? 145 : 143, 41);
  return f;
}

// The clear screen's top-left 192 x 192, printed as the clear rules say.
Surface ClearScreen(const std::string& time, const std::vector<std::string>& best) {
  // The text scale is shared by all text drawing in the process, so it is set here rather than
  // taken as the last test left it.
  platform::SetTextTwipsPerPixel(15);
  Surface w(256, 256, kBlack);
  auto print = [&](int x, int y, double size, Color c, const std::string& t) {
    w.TextFont = platform::Font{app::kDefaultFace, size, false};
    w.ForeColor = c;
    w.CurrentX = x;
    w.CurrentY = y;
    platform::Print(w, t);
  };
  // The grey copy is the shadow and must come first, so that the green title two pixels up and
  // left covers it.
  print(5, 5, 22, kGrey, "Congratulation");
  print(3, 3, 22, kGreen, "Congratulation");
  print(24, 48, 12, kWhite, "Clear Time : " + time);
  // The list needs at least five entries; empty ones still print their number. Rows stand at y 85,
  // 99, 113, 127 and 141. The row equal to this game's time is green, and two equal times would
  // both be.
  for (int j = 0; j < 5; ++j)
    print(50, 85 + 14 * j, 12, best[j] == time ? kGreen : kWhite, std::to_string(j + 1) + "  " + best[j]);
  return w;
}

// Half-open on both axes: a rectangle at x 9 with width 256 holds columns 9 to 264, so neighbours
// can touch without sharing pixels.
struct Rect {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The shot against a reference everywhere outside the given rectangles.
::testing::AssertionResult SameOutside(const Surface& shot, const Surface& ref,
                                       const std::vector<Rect>& skip) {
  // The loop runs over the reference's size, so the shot must be at least as large; callers check
  // its size first. Differences are counted to the end, which tells a stray pixel from a wrong
  // picture in the failure text.
  int bad = 0;
  for (int y = 0; y < ref.Height(); ++y)
    for (int x = 0; x < ref.Width(); ++x) {
      bool skipped = false;
      for (const Rect& r : skip) skipped = skipped || r.Contains(x, y);
      if (!skipped && shot.At(x, y) != ref.At(x, y)) ++bad;
    }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " pixels differ";
}

// Everything but the skin: board, tray, scroll bar and the clock labels.
const std::vector<Rect> kNotSkin = {
    {9, 12, 256, 256}, {10, 285, 342, 71}, {10, 360, 342, 15}, {284, 112, 76, 23}};

// Solved means piece i lies unmirrored on cell i, four cells to a row: piece 6 is at PosX 128,
// PosY 64. It is also the state behind the title screen, so tests use it both after a clear and
// after a return to picture choice.
void ExpectSolvedTable(const Json& st) {
  for (int i = 0; i < 16; ++i) {
    const Json& p = st["Pieces"][i];
    EXPECT_EQ(p["OnBoard"], 1) << "row " << i;
    EXPECT_EQ(p["CellPiece"], i) << "row " << i;
    EXPECT_EQ(p["Mirror"], 0) << "row " << i;
    EXPECT_EQ(p["PosX"], 64 * (i % 4)) << "row " << i;
    EXPECT_EQ(p["PosY"], 64 * (i / 4)) << "row " << i;
  }
  // The first three slots serve the thumbnails at picture choice, so they must hold 99 and not a
  // piece number, which runs from 0 to 15.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(st["Pieces"][i]["SlotPiece"], 99);
}

using Flags = std::vector<bool>;
// The six flags in button order, ready to compare as a whole: a button wrongly left on fails as
// surely as one wrongly off.
Flags Buttons(const Json& st) { return st["Lblbutton"].get<Flags>(); }

// Hours stay a single digit because the clock stops at 9:59:59, and the rest is padded to two.
// Comparing these strings as text therefore orders them by time, which several tests rely on.
std::string TimeOf(const Json& st) {
  const Json& r = st["SaveRec"];
  char buf[16];
  snprintf(buf, sizeof buf, "%d:%02d:%02d", r["Hours"].get<int>(), r["Minutes"].get<int>(),
           r["Seconds"].get<int>());
  return buf;
}

// A time as score.dat stores it: a two-byte length, low byte first, then the characters. "0:00:04"
// becomes 7, 0 and its seven characters. The high byte is fixed at zero, so texts must stay under
// 256 characters.
std::string Entry(const std::string& t) { return std::string{static_cast<char>(t.size()), '\0'} + t; }
// An empty entry is a zero length and nothing else, two bytes, so Empties(14) is 28 zero bytes.
std::string Empties(int n) { return std::string(2 * static_cast<size_t>(n), '\0'); }

// A game of picture 1 with a few moves, saved through the End menu; the
// state just before End.
Json PlayAndSave(const fs::path& dir) {
  Session s(dir);
  // The seed has to come before start, which refuses it afterwards. It fixes the deal, so the
  // saved game is the same in each run.
  s.Do("seed 7\nstart");
  s.Do(Click(SlotAt(0, 0)));
  s.Do(Click(HotSpot(kStart)));
  s.Do("wait 2300");
  PutOnCell(s, 0, 0);
  PutOnCell(s, 3, 3);
  PutOnCell(s, 5, 10);  // a wrong cell, to be put right after the load
  s.Do(Click(HotSpot(kMirrorLR)));
  s.Do("wait 1000");
  // Taken before End is clicked, because the menu changes Mode and the buttons, and callers
  // compare this state with what a load brings back.
  Json st = s.State();
  s.Do(Click(HotSpot(kEnd)));
  // EXPECT and not ASSERT: the function returns a value, and a fatal assertion can only leave a
  // void function.
  EXPECT_EQ(s.State()["Mode"], 9);
  // Overlay y 85 falls in the menu's second row, 80 to 99, which saves and quits.
  s.Do(Click(MenuAt(85)));
  Json after = s.State();
  EXPECT_EQ(after["running"], false);
  EXPECT_EQ(after["Mode"], 8);
  // A closed window ignores what comes after, and state still prints.
  s.Do(Click(HotSpot(kStart)) + "\ntick animation 3");
  EXPECT_EQ(s.State()["running"], false);
  EXPECT_EQ(s.Finish(), 0);
  return st;
}

struct SavedGame {
  std::string bytes;
  Json state;  // just before saving
};

// Played once per process, on first use, and then shared. Tests that need a changed save parse a
// copy of the bytes, so no test sees another's edits.
const SavedGame& ValidSave() {
  static const SavedGame saved = [] {
    TempDir d;
    SavedGame g;
    g.state = PlayAndSave(d.path());
    // Read after PlayAndSave has finished its session, so the file is complete, and before the
    // folder object goes out of scope.
    g.bytes = ReadBytes(d / "save.dat");
    return g;
  }();
  return saved;
}

// ---------------------------------------------------------------- start-up

TEST(StartUp, FirstStartCreatesEmptyRecordsAndShowsTheTitleScreen) {
  // The two sets must differ, or the 8-bit row would prove nothing.
  ASSERT_FALSE(SameRegion(Bmp(2), 0, 0, Bmp(32), 0, 0, 380, 390));
  // Depths 32 and 16 share the bitmaps from base 0, while 8 moves every number up by 30. Each
  // round builds its references from its own base.
  struct Case {
    int depth, base;
  } cases[] = {{32, 0}, {16, 0}, {8, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    TempDir d;
    Session s(d.path());
    s.Do("depth " + std::to_string(c.depth) + "\nstart");
    // A fatal check, because file_size throws on a missing file and would hide which one was not
    // created.
    ASSERT_TRUE(fs::exists(d / "save.dat") && fs::exists(d / "score.dat"));
    EXPECT_EQ(fs::file_size(d / "save.dat"), 0u);
    EXPECT_EQ(fs::file_size(d / "score.dat"), 0u);

    Json st = s.State();
    EXPECT_EQ(st["AssetBase"], c.base);
    EXPECT_EQ(st["Mode"], 0);
    EXPECT_EQ(st["SelStage"], 0);
    // Button 1, End, is the only one that answers: no picture is chosen yet for Start, and the
    // empty save file gives Load nothing to offer.
    EXPECT_EQ(Buttons(st), Flags({false, true, false, false, false, false}));
    EXPECT_EQ(st["PicMain"]["Enabled"], false);
    Flags boxes(16, false);
    boxes[0] = boxes[1] = true;
    EXPECT_EQ(st["PicBox"].get<Flags>(), boxes);
    EXPECT_EQ(st["TimTime"]["Enabled"], false);
    EXPECT_EQ(st["TimAnimation"]["Enabled"], false);
    EXPECT_EQ(st["SaveRec"]["Version"], 0);
    // Five best times for each of three pictures, all empty.
    EXPECT_EQ(st["ScoreRec"]["BestTimes"], Json(std::vector<std::string>(15)));
    // Plain centring of the 380 x 390 window: on a 1280 x 1024 screen (1280 - 380) / 2 is 450 and
    // (1024 - 390) / 2 is 317.
    EXPECT_EQ(st["Window"], Json({{"Left", 450}, {"Top", 317}}));
    ExpectSolvedTable(st);

    Surface shot = s.Shot();
    ASSERT_EQ(shot.Width(), 380);
    ASSERT_EQ(shot.Height(), 390);
    EXPECT_TRUE(SameOutside(shot, SkinWithFaces(c.base), kNotSkin));
    // Title art at (10, 35) on a black board, the version line in its colours.
    EXPECT_TRUE(SameRegion(shot, kBoardX + 10, kBoardY + 35, Bmp(c.base + 3), 0, 0, 235, 157));
    EXPECT_EQ(CountColour(shot, kBoardX, kBoardY, 256, 35, kBlack), 256 * 35);
    // Each part of the line is sought in its own columns: cyan from 70, yellow from 79, magenta
    // from 86, white from 97. A part in the wrong colour or place leaves its strip without
    // coverage and fails.
    EXPECT_GT(CountCoverage(shot, kBoardX + 70, kBoardY + 225, 9, 16, kCyan), 0);
    EXPECT_GT(CountCoverage(shot, kBoardX + 79, kBoardY + 225, 7, 16, kYellow), 0);
    EXPECT_GT(CountCoverage(shot, kBoardX + 86, kBoardY + 225, 10, 16, kMagenta), 0);
    EXPECT_GT(CountCoverage(shot, kBoardX + 97, kBoardY + 225, 150, 16, kWhite), 0);
    // Thumbnails in slots 0 and 1; the others as cleared, light yellow.
    EXPECT_TRUE(SameRegion(shot, SlotX(0), kSlotY, Thumb1(c.base), 0, 0, 64, 64));
    EXPECT_TRUE(SameRegion(shot, SlotX(1), kSlotY, Thumb2(c.base), 0, 0, 64, 64));
    for (int k = 2; k < 5; ++k) EXPECT_EQ(CountColour(shot, SlotX(k), kSlotY, 64, 64, kLightYellow), 64 * 64);

    // The scenes take their sprites from the same set.
    s.Do(Click(SlotAt(0, 0)) + "\ntick animation 2");
    EXPECT_TRUE(SameRegion(s.Shot(), kBoardX, kBoardY, MoonFrame(s.State(), c.base), 0, 0, 256, 256));
  }
}

// Cleared is 1 after picture 1 alone and 3 after both pictures, as the whole-game test shows. The
// value 2 is therefore the near miss: picture 2 without picture 1 must leave the third slot
// locked.
TEST(StartUp, ThirdThumbnailOnlyOnceClearedIsThree) {
  for (int cleared : {2, 3}) {
    SCOPED_TRACE("Cleared " + std::to_string(cleared));
    TempDir d;
    // A complete score file of 31 bytes: the Cleared byte and fifteen empty times.
    WriteBytes(d / "score.dat", std::string(1, static_cast<char>(cleared)) + Empties(15));
    Session s(d.path());
    s.Do("start");
    Json st = s.State();
    EXPECT_EQ(st["ScoreRec"]["Cleared"], cleared);
    EXPECT_EQ(st["PicBox"][2], cleared == 3);
    Surface shot = s.Shot();
    if (cleared == 3) {
      // The balls on black, unscaled, under a large white mark: every
      // pixel is the picture or white blended over it.
      Surface ref = BallsUnderTheMark(0);
      int white = 0, wrong = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
          // A pixel equal to the balls picture needs no more checking. One that differs must be
          // white laid over that same pixel, fully or partly. Anything else counts as wrong, so a
          // shifted or scaled picture fails even where the mark covers it.
          Color c = shot.At(SlotX(2) + x, kSlotY + y);
          if (c == ref.At(x, y)) continue;
          if (IsBlendOver(c, ref.At(x, y), kWhite))
            ++white;
          else
            ++wrong;
        }
      EXPECT_GT(white, 100);
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(CountColour(shot, SlotX(2), kSlotY, 64, 64, kBlack), 1000);
    } else {
      EXPECT_EQ(CountColour(shot, SlotX(2), kSlotY, 64, 64, kLightYellow), 64 * 64);
    }
    // Only an unlocked slot chooses picture 3.
    s.Do(Click(SlotAt(2, 0)));
    st = s.State();
    // A click on the locked slot must leave Picture at 0 and Start off, as if it had not happened.
    EXPECT_EQ(st["SaveRec"]["Picture"], cleared == 3 ? 3 : 0);
    EXPECT_EQ(st["Lblbutton"][kStart], cleared == 3);
  }
}

TEST(StartUp, SmallScreenAndLargeFontsStillPlay) {
  TempDir d;
  Session s(d.path());
  // The screen is smaller than the window and 12 twips a pixel make the fonts larger. Centring
  // then goes negative: (300 - 380) / 2 is -40 and (200 - 390) / 2 is -95, without being held at
  // zero.
  s.Do("screen 300 200\ntwips 12\nstart");
  Json st = s.State();
  // Centred, overhanging the screen's edges.
  EXPECT_EQ(st["Window"], Json({{"Left", -40}, {"Top", -95}}));
  Surface before = s.Shot();
  EXPECT_GT(CountCoverage(before, kBoardX + 70, kBoardY + 225, 9, 16, kCyan), 0);
  s.Do(Click(SlotAt(0, 0)));
  s.Do(Click(HotSpot(kStart)));
  s.Do("wait 1000");
  st = s.State();
  EXPECT_EQ(st["LblTime"], Json({"0:00:01", "0:00:01"}));
  Surface after = s.Shot();
  // The label area is compared with itself before the game, so white that belongs to the skin does
  // not count; the digits must add more than 20 pixels.
  EXPECT_GT(CountColour(after, 284, 112, 76, 23, kWhite), CountColour(before, 284, 112, 76, 23, kWhite) + 20);
}

// ---------------------------------------------------------- picture choice

TEST(PictureChoice, MoonAndSleighStandWhereTheSceneSays) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 3\nstart");
  // Reading the sounds also empties their list. This call throws away those of start-up, so the
  // later query returns just the two clicks on the slot.
  s.Query("sounds");
  s.Do(Click(SlotAt(0, 0)));
  s.Do("wait 2000");
  Json st = s.State();
  EXPECT_EQ(st["SaveRec"]["Picture"], 1);
  EXPECT_EQ(st["Mode"], 0);
  EXPECT_EQ(st["SelStage"], 0);
  EXPECT_EQ(st["Lblbutton"][kStart], true);
  // At 50 ms a tick the wait of 2000 amounts to 40 animation ticks, enough to carry both sprites
  // into the board before the picture is compared.
  EXPECT_EQ(st["TimAnimation"], Json({{"Enabled", true}, {"Interval", 50}}));
  EXPECT_EQ(st["ShpSel"][2], Json({{"Left", 1}, {"Top", 0}, {"Width", 68}, {"Height", 69}}));
  EXPECT_EQ(st["BoardFresh"], -1);

  Surface shot = s.Shot();
  EXPECT_TRUE(SameRegion(shot, kBoardX, kBoardY, MoonFrame(st), 0, 0, 256, 256));
  EXPECT_TRUE(SameRegion(shot, SlotX(0), kSlotY, Thumb1(0), 0, 0, 64, 64))
      << "thumbnails stay while choosing";

  // A right click drops the frame but keeps the choice.
  s.Do(Click(SlotAt(0, 0), "right"));
  st = s.State();
  // The frame is hidden by moving it off the tray to -99, so its Left tells whether a slot is
  // framed.
  EXPECT_EQ(st["ShpSel"][2]["Left"], -99);
  EXPECT_EQ(st["SaveRec"]["Picture"], 1);
  EXPECT_EQ(st["Lblbutton"][kStart], true);
  EXPECT_EQ(s.Query("sounds"), Json({54, 56}));

  // Choosing it again starts the scene over.
  s.Do(Click(SlotAt(0, 0)) + "\ntick animation");
  st = s.State();
  EXPECT_EQ(st["SceneCount"][0], 1);
  // Back at the scene's start: the moon, 185 wide, lies wholly beyond the left edge and the sleigh
  // at 256 just beyond the right. Had the old scene gone on, the positions would be about 40 ticks
  // further along.
  EXPECT_EQ(st["SpritePos"][0][0], -185);
  EXPECT_EQ(st["SpritePos"][1][0], 256);
}

TEST(PictureChoice, SantaLeavesTheTitleForSevenTicksThenWalksIn) {
  TempDir d;
  Session s(d.path());
  s.Do("start");
  Surface title = s.Shot();
  // Seven ticks must leave the title untouched. The eighth draws the first frame at x 256, where
  // no column of it is visible, and so the board turns black.
  s.Do(Click(SlotAt(1, 0)) + "\ntick animation 7");
  EXPECT_TRUE(SameRegion(s.Shot(), kBoardX, kBoardY, title, kBoardX, kBoardY, 256, 256));
  s.Do("tick animation");
  EXPECT_EQ(CountColour(s.Shot(), kBoardX, kBoardY, 256, 256, kBlack), 256 * 256)
      << "first frame off the edge";
  // Six ticks on, the next frame stands 5 pixels in from the right edge.
  s.Do("tick animation 6");
  Json st = s.State();
  // As in the moon scene, state is already one step ahead: the frame on screen was drawn at 251
  // and the next is due at 246.
  EXPECT_EQ(st["SpritePos"][0][0], 246);
  // The height is read from the state and used again for the later frame, so a walk that drifted
  // up or down would fail there.
  int y = st["SpritePos"][0][1].get<int>();
  Surface shot = s.Shot();
  Surface ref(256, 256, kBlack);
  // The bitmap is 133 wide but only columns 251 to 255 lie inside the square; the rest is clipped.
  CopyInto(ref, 251, y, Bmp(21), 0, 0, 133, 164);
  EXPECT_TRUE(SameRegion(shot, kBoardX, kBoardY, ref, 0, 0, 256, 256));
  // Ten frames later, 5 pixels a frame, the same walk frame again (12 mod 4).
  s.Do("tick animation 60");
  // A frame comes every six ticks, so 60 ticks give ten frames of 5 pixels: 246 - 50 = 196.
  EXPECT_EQ(s.State()["SpritePos"][0][0], 196);
  shot = s.Shot();
  ref = Surface(256, 256, kBlack);
  CopyInto(ref, 201, y, Bmp(21), 0, 0, 133, 164);
  EXPECT_TRUE(SameRegion(shot, kBoardX, kBoardY, ref, 0, 0, 256, 256));
  // Makes sure the match above was not black against black: the figure must cover more than 1000
  // pixels.
  EXPECT_LT(CountColour(shot, kBoardX, kBoardY, 256, 256, kBlack), 256 * 256 - 1000);
}

TEST(Tray, ScrollBarBringsEverySlotIntoView) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 4\nstart");
  s.Do(Click(SlotAt(0, 0)));
  s.Do(Click(HotSpot(kStart)) + "\ntick animation");
  // At 0 slots 0 to 4 are whole.
  EXPECT_TRUE(SameRegion(s.Shot(), SlotX(4), kSlotY, s.SurfaceNamed("PicBox(4)"), 0, 0, 64, 64));

  // The steps build on each other, so their order counts. An arrow moves by 16 and the track by
  // 68, one whole slot; the second left arrow is clicked at 0 and must stay there.
  struct Step {
    Pt at;
    int value;
  } steps[] = {{ArrowRight(), 16}, {ArrowLeft(), 0}, {ArrowLeft(), 0}, {TrackRight(), 68}, {TrackLeft(), 0}};
  for (const Step& st : steps) {
    s.Do(Click(st.at));
    EXPECT_EQ(s.State()["Hsr01"]["Value"], st.value);
  }
  // Dragging the thumb past the right end gives the maximum, 748.
  s.Do("down 38 367\nmove 200 367 left\nmove 500 367 left\nup 500 367");
  // The maximum leaves the last five of sixteen slots in view: (16 - 5) * 68 = 748.
  EXPECT_EQ(s.State()["Hsr01"]["Value"], 748);
  Surface shot = s.Shot();
  EXPECT_TRUE(SameRegion(shot, SlotX(15, 748), kSlotY, s.SurfaceNamed("PicBox(15)"), 0, 0, 64, 64));
}

// ------------------------------------------------------------------ text

TEST(Text, GlyphsHaveSoftEdgesAndFullStems) {
  platform::SetTextTwipsPerPixel(15);
  for (const platform::Font& f :
       {platform::Font{app::kJapaneseFace, 12, false}, platform::Font{app::kJapaneseFace, 9, false},
        platform::Font{app::kDefaultFace, 22, false}}) {
    SCOPED_TRACE(f.Face + " " + std::to_string(f.Size));
    const platform::TextImage& img = platform::RenderText(f, "Kel");
    // Soft pixels are those partly covered, as smoothed edges are, and full ones lie wholly inside
    // a stroke. Text drawn without smoothing has no soft pixels; strokes too thin or blurred have
    // no full ones.
    int soft = 0, full = 0;
    for (uint8_t a : img.Mask) {
      soft += a > 0 && a < 255;
      full += a == 255;
    }
    EXPECT_GT(soft, 5);
    EXPECT_GT(full, 0);
  }
}

TEST(Text, TheClearScreensTitleFitsItsScreenWithItsShadow) {
  // Printed at (5, 5) for the shadow, on the 192-pixel square the closing
  // animation turns onto the board.
  for (int twips : {15, 12}) {
    SCOPED_TRACE(twips);
    platform::SetTextTwipsPerPixel(twips);
    // The size shrinks with the scale and is rounded down: at 12 twips 12 / 15 * 22 is 17.6, so 17
    // points; at 15 it stays 22.
    double points = std::floor(twips / 15.0 * 22);
    const platform::TextImage& img =
        platform::RenderText(platform::Font{app::kDefaultFace, points, false}, "Congratulation");
    EXPECT_GT(img.Width, 100);
    EXPECT_LE(5 + img.Width, 192);
  }
  // Puts the shared text scale back, so later tests in this process do not draw at 12 twips.
  platform::SetTextTwipsPerPixel(15);
}

// -------------------------------------------------------------- whole game

TEST(WholeGame, PicturesOneAndTwoByClicksUnlockTheThird) {
  TempDir d;
  Session s(d.path());
  s.Do("seed 11\nstart");
  std::vector<std::string> times;
  // Both games run in one session, so the second starts from what the first left: the score, the
  // unlocked state and the thumbnails.
  for (int picture : {1, 2}) {
    SCOPED_TRACE("picture " + std::to_string(picture));
    s.Do(Click(SlotAt(picture - 1, 0)));
    s.Do("wait 500");
    s.Do(Click(HotSpot(kStart)));
    Json st = s.State();
    ASSERT_EQ(st["Mode"], 1);
    // A new deal has no piece on the board; checking all sixteen shows that nothing remains of the
    // solved table.
    for (const Json& p : st["Pieces"]) ASSERT_EQ(p["OnBoard"], 0);

    // The second game confirms each move with a double click.
    SolveByClicks(s, 300, picture == 2);
    st = s.State();
    ExpectSolvedTable(st);
    ASSERT_EQ(st["Mode"], 1);
    // The last move is in the table but not yet drawn. While BoardFresh is 0 a clock tick must not
    // end the game; the animation tick draws the board, and only then may the next clock tick do
    // so.
    ASSERT_EQ(st["BoardFresh"], 0);

    // Not before the board on screen shows the last move...
    s.Do("tick clock");
    ASSERT_EQ(s.State()["Mode"], 1);
    s.Do("tick animation");
    // Counted just before the tick that ends the game, so the difference below holds the closing
    // frames and nothing from the play.
    int presents = s.State()["presents"].get<int>();
    // ...then on the next clock tick.
    s.Do("tick clock");
    st = s.State();
    EXPECT_EQ(st["Mode"], 0);
    EXPECT_EQ(st["SelStage"], 0);
    // The 64 frames of the closing animation, then the settled window once.
    EXPECT_EQ(st["presents"].get<int>() - presents, 64 + 1);

    std::string t = TimeOf(st);
    EXPECT_EQ(st["LblTime"][0], t);
    EXPECT_EQ(st["SaveRec"]["Hours"], 0);
    EXPECT_LT(st["SaveRec"]["Minutes"].get<int>(), 6);
    EXPECT_GE(t, "0:00:04") << "the clock ran while the tiles were placed";
    times.push_back(t);
    // Each picture owns five places in a row: picture 1 starts at 0, picture 2 at 5.
    EXPECT_EQ(st["ScoreRec"]["BestTimes"][5 * (picture - 1)], t);

    EXPECT_EQ(Buttons(st), Flags({false, true, false, false, false, false}));
    EXPECT_EQ(st["PicMain"]["Enabled"], false);
    EXPECT_EQ(st["PicSel"]["Enabled"], true);
    EXPECT_EQ(st["TimTime"]["Enabled"], false);
    EXPECT_EQ(st["TimAnimation"]["Enabled"], false);
    ExpectSolvedTable(st);

    // The clear screen framed on light yellow; the thumbnails are back.
    Surface shot = s.Shot();
    std::vector<std::string> best{t, "", "", "", ""};
    // The 192-pixel clear screen sits in the middle of the 256-pixel board, (256 - 192) / 2 = 32
    // from each edge.
    EXPECT_TRUE(SameRegion(shot, kBoardX + 32, kBoardY + 32, ClearScreen(t, best), 0, 0, 192, 192));
    EXPECT_GT(CountCoverage(shot, kBoardX + 32, kBoardY + 32, 192, 40, kGreen), 50);
    EXPECT_EQ(CountColour(shot, kBoardX, kBoardY, 256, 32, kLightYellow), 256 * 32);
    EXPECT_EQ(CountColour(shot, kBoardX + 224, kBoardY + 32, 32, 192, kLightYellow), 32 * 192);
    EXPECT_TRUE(SameRegion(shot, SlotX(0), kSlotY, Thumb1(0), 0, 0, 64, 64));
    EXPECT_TRUE(SameRegion(shot, SlotX(1), kSlotY, Thumb2(0), 0, 0, 64, 64));
    if (picture == 1) {
      EXPECT_EQ(st["ScoreRec"]["Cleared"], 1);
      EXPECT_EQ(st["PicBox"][2], false);
      EXPECT_EQ(CountColour(shot, SlotX(2), kSlotY, 64, 64, kLightYellow), 64 * 64);
      // One byte for Cleared, then fifteen times: this one and 14 empty.
      EXPECT_EQ(ReadBytes(d / "score.dat"), "\x01" + Entry(t) + Empties(14));
    } else {
      EXPECT_EQ(st["ScoreRec"]["Cleared"], 3);
      EXPECT_EQ(st["PicBox"][2], true);
      EXPECT_GT(CountColour(shot, SlotX(2), kSlotY, 64, 64, kWhite), 100);
      EXPECT_GT(CountColour(shot, SlotX(2), kSlotY, 64, 64, kBlack), 1000);
      // The first picture's time must survive the second win. The places add up to fifteen: one
      // time, 4 empty, the second time at index 5, then 9 empty.
      EXPECT_EQ(ReadBytes(d / "score.dat"), "\x03" + Entry(times[0]) + Empties(4) + Entry(t) + Empties(9));
    }
  }
  // Load stays off: nothing was saved.
  EXPECT_EQ(fs::file_size(d / "save.dat"), 0u);
}

// ---------------------------------------------------------------- buttons

TEST(Buttons, FacesFollowEachPressAndRelease) {
  TempDir d;
  // The save must be there before start, or Load would be off and its step below could not open a
  // menu.
  WriteBytes(d / "save.dat", ValidSave().bytes);
  Session s(d.path());
  s.Do("seed 9\nstart");
  s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)));
  ClickSlot(s, 0);  // a tray tile picked: the mirror buttons answer
  // The steps run in one session and lean on each other. The second Pause ends the first. Start
  // deals anew and so drops the picked tile, which is why the mirror button that painted before
  // must paint nothing after it.
  struct Step {
    int button;
    bool paints;
    std::string then;  // closes the menu the release opened
  } steps[] = {
      {kMirrorLR, true, ""},
      {kMirrorTB, true, ""},
      {kPause, true, ""},
      {kPause, true, ""},
      {kStart, true, ""},
      {kMirrorLR, false, ""},
      {kEnd, true, Click(MenuAt(125))},
      {kLoad, true, Click(MenuAt(85))},
  };
  s.Query("sounds");
  for (const Step& st : steps) {
    SCOPED_TRACE("button " + std::to_string(st.button));
    Pt p = HotSpot(st.button);
    Surface before = s.SurfaceNamed("picform");
    s.Do("down " + std::to_string(p.x) + " " + std::to_string(p.y));
    Surface pressed = s.SurfaceNamed("picform");
    // The reference is the picture before the press with one face painted over it, not a freshly
    // built skin. Faces overlap, so the shared rows depend on which was painted last, and this
    // keeps that history.
    EXPECT_TRUE(
        SameRegion(pressed, 0, 0, st.paints ? Painted(before, st.button, true) : before, 0, 0, 380, 390));
    // The press sound goes with the painting: a button that does not answer stays silent as well.
    EXPECT_EQ(s.Query("sounds"), st.paints ? Json({55}) : Json::array());
    s.Do("up " + std::to_string(p.x) + " " + std::to_string(p.y));
    EXPECT_TRUE(SameRegion(s.SurfaceNamed("picform"), 0, 0,
                           st.paints ? Painted(pressed, st.button, false) : before, 0, 0, 380, 390));
    s.Do(st.then);
    // Empties the list again, so the release and the menu click do not count towards the next
    // step's press.
    s.Query("sounds");
  }
  EXPECT_EQ(s.State()["Mode"], 1);
}

// ------------------------------------------------------------------ clock

TEST(Clock, CountsFromTheFirstSecondChangeAndNotWhilePaused) {
  TempDir d;
  Session s(d.path());
  s.Do("start");
  s.Do(Click(SlotAt(0, 0)) + "\nwait 1500");
  s.Do(Click(HotSpot(kStart)));
  Json st = s.State();
  // Start comes at 1.5 s, so LastSecond is 1. The clock counts changes of the second and not full
  // seconds since Start: at 1.9 s nothing has happened, at 2.0 s it already shows 0:00:01.
  EXPECT_EQ(st["LastSecond"], 1);
  EXPECT_EQ(TimeOf(st), "0:00:00");
  s.Do("wait 400");
  EXPECT_EQ(s.State()["LblTime"], Json({"", ""})) << "nothing before the first second";
  s.Do("wait 100");
  EXPECT_EQ(s.State()["LblTime"], Json({"0:00:01", "0:00:01"}));
  s.Do("wait 1000");
  EXPECT_EQ(TimeOf(s.State()), "0:00:02");

  s.Do(Click(HotSpot(kPause)));
  st = s.State();
  EXPECT_EQ(st["Paused"], -1);
  EXPECT_EQ(st["TimTime"]["Enabled"], false);
  // End and Pause stay on while paused; without Pause there would be no way to go on. Start and
  // Load wait for the game to resume.
  EXPECT_EQ(Buttons(st), Flags({false, true, false, true, false, false}));
  s.Do("wait 10000");
  EXPECT_EQ(TimeOf(s.State()), "0:00:02");
  s.Do(Click(HotSpot(kPause)));
  st = s.State();
  EXPECT_EQ(st["Paused"], 0);
  // Resuming takes the present second, 13, as the last one seen. The ten seconds of the pause are
  // thus skipped, and the next count comes at 14.0 s, after 999 + 1 ms.
  EXPECT_EQ(st["LastSecond"], 13);
  EXPECT_EQ(st["Lblbutton"][kStart], true);
  s.Do("wait 999");
  EXPECT_EQ(TimeOf(s.State()), "0:00:02") << "the pause added nothing";
  s.Do("wait 1");
  EXPECT_EQ(s.State()["LblTime"][0], "0:00:03");

  // A menu does not refresh the second: the whole time it was open counts
  // as one second, at once.
  s.Do(Click(HotSpot(kEnd)) + "\nwait 5000\n" + Click(MenuAt(125)) + "\ntick clock");
  EXPECT_EQ(TimeOf(s.State()), "0:00:04");
  // A second tick within the same second must add nothing, which shows that the five seconds in
  // the menu were counted once and not made up one by one.
  s.Do("tick clock");
  EXPECT_EQ(TimeOf(s.State()), "0:00:04");
}

TEST(Clock, CarriesAndStopsAtTheTopFromALoadedGame) {
  // Loaded time, then the label after one and after two seconds. 9:59:58 takes one more step and
  // then stays at 9:59:59, while the carries from seconds to minutes to hours go on counting.
  struct Case {
    int h, m, sec;
    const char *first, *second;
  } cases[] = {{0, 0, 59, "0:01:00", "0:01:01"},
               {0, 59, 59, "1:00:00", "1:00:01"},
               {9, 59, 58, "9:59:59", "9:59:59"},
               // Saved at the limit: the standing clock is shown all the same.
               {9, 59, 59, "9:59:59", "9:59:59"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Only the time fields are changed and the piece text is kept, so the save still passes the
    // checks made on loading.
    SaveFile f = SaveFile::Parse(ValidSave().bytes);
    f.Hours = c.h;
    f.Minutes = c.m;
    f.Seconds = c.sec;
    TempDir d;
    WriteBytes(d / "save.dat", f.Bytes());
    Session s(d.path());
    s.Do("start\n" + Click(HotSpot(kLoad)) + "\n" + Click(MenuAt(65)));
    ASSERT_EQ(s.State()["Mode"], 1);
    s.Do("wait 1000");
    EXPECT_EQ(s.State()["LblTime"], Json({c.first, c.first}));
    s.Do("wait 1000");
    Json st = s.State();
    EXPECT_EQ(st["LblTime"], Json({c.second, c.second}));
    EXPECT_EQ(TimeOf(st), c.second);
  }
}

// ------------------------------------------------------------ save, load

TEST(SaveLoad, SaveAndQuitThenContinueInTheNextRun) {
  TempDir d;
  Json saved = PlayAndSave(d.path());
  std::string bytes = ReadBytes(d / "save.dat");
  SaveFile f = SaveFile::Parse(bytes);
  EXPECT_EQ(f.Version, 91);
  EXPECT_EQ(f.Hours, saved["SaveRec"]["Hours"]);
  EXPECT_EQ(f.Minutes, saved["SaveRec"]["Minutes"]);
  EXPECT_EQ(f.Seconds, saved["SaveRec"]["Seconds"]);
  EXPECT_EQ(f.Picture, 1);
  // Sixteen rows of 18 characters make 288, kept as two halves of 144 with 8 to 11 letters between
  // them: 296 to 299 in all.
  ASSERT_GE(f.State.size(), 296u);
  ASSERT_LE(f.State.size(), 299u);
  // The other fields of the record take 8 bytes together, and the text follows without any
  // padding.
  EXPECT_EQ(bytes.size(), 8 + f.State.size());
  for (char c : f.State) EXPECT_GE(AlphabetIndex(c), 0);
  // Takes the middle part by cutting 144 characters from each end; it must be letters alone, while
  // the halves may use the whole alphabet.
  for (char c : f.State.substr(144, f.State.size() - 288))
    EXPECT_TRUE(isalpha(static_cast<unsigned char>(c)));

  Session s(d.path());
  // A seed other than the one of the saved game, so pieces that match below must come from the
  // file and not from an equal deal.
  s.Do("seed 8\nstart");
  Json st = s.State();
  EXPECT_EQ(st["Lblbutton"][kLoad], true);
  s.Do(Click(HotSpot(kLoad)));
  st = s.State();
  // Load opened at picture choice gives Mode 6; opened during play it gives 7.
  EXPECT_EQ(st["Mode"], 6);
  EXPECT_EQ(st["Overlay"]["Visible"], true);
  EXPECT_EQ(Buttons(st), Flags(6, false));
  s.Do(Click(MenuAt(65)));
  st = s.State();
  EXPECT_EQ(st["Mode"], 1);
  EXPECT_EQ(st["Overlay"]["Visible"], false);
  EXPECT_EQ(st["Pieces"], saved["Pieces"]);
  EXPECT_EQ(TimeOf(st), TimeOf(saved));
  EXPECT_EQ(st["SaveRec"]["Picture"], 1);
  EXPECT_EQ(st["SaveRec"]["Version"], 91);
  EXPECT_EQ(st["SaveRec"]["State"], PlainPieceText(saved["Pieces"]));
  EXPECT_EQ(Buttons(st), Flags(6, true));
  EXPECT_EQ(st["PicBox"].get<Flags>(), Flags(16, true));
  EXPECT_EQ(st["TimTime"]["Enabled"], true);
  EXPECT_EQ(st["TimAnimation"]["Enabled"], true);
  EXPECT_EQ(st["SelStage"], 0);

  // The clock goes on from the saved time, and the game can be finished.
  SolveByClicks(s, 300);
  s.Do("tick animation\ntick clock");
  st = s.State();
  EXPECT_EQ(st["Mode"], 0);
  std::string t = TimeOf(st);
  EXPECT_GT(t, TimeOf(saved));
  EXPECT_EQ(st["ScoreRec"]["BestTimes"][0], t);
  EXPECT_EQ(st["Lblbutton"][kLoad], true) << "the save is still there";
  EXPECT_EQ(ReadBytes(d / "save.dat"), bytes) << "only save and quit writes it";
}

TEST(SaveLoad, QuittingWithoutSavingLeavesTheFileAlone) {
  const SavedGame& valid = ValidSave();
  // During play the End menu's first row, 60 to 79, quits without saving, even though a tile has
  // just been moved. While choosing, End closes the window at once without a menu.
  struct Case {
    const char* name;
    std::string lines;
  } cases[] = {
      {"quit item", Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 1500\n" +
                        Click(SlotAt(2, 0)) + "\n" + Click(Cell(6)) + "\n" + Click(HotSpot(kEnd)) + "\n" +
                        Click(MenuAt(65))},
      {"End while choosing", Click(HotSpot(kEnd))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteBytes(d / "save.dat", valid.bytes);
    Session s(d.path());
    s.Do("start\n" + c.lines);
    Json st = s.State();
    EXPECT_EQ(st["running"], false);
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_EQ(ReadBytes(d / "save.dat"), valid.bytes);
  }
}

TEST(SaveLoad, DamagedSaveFilesAreReportedOnce) {
  const SavedGame& valid = ValidSave();
  const std::string plain = PlainPieceText(valid.state["Pieces"]);
  // Finds a piece still in the tray. The loop ends because the saved game has just three pieces on
  // the board.
  int trayPiece = 0;
  while (valid.state["Pieces"][trayPiece]["OnBoard"] == 1) ++trayPiece;
  // Plain characters to change, at row * 18 + offset, and edits of the record.
  using Edits = std::vector<std::pair<size_t, char>>;
  // Turns a row and an offset into a place in the plain text, 18 characters a row: row 2, offset 5
  // is 41. The character given is the new one, not the one expected there.
  auto at = [](size_t row, size_t offset, char want) { return std::make_pair(18 * row + offset, want); };
  auto keep = [](SaveFile&) {};
  struct Case {
    const char* name;
    Edits plainEdits;
    std::function<void(SaveFile&)> edit;
    bool damaged;
    // False where an edit changes the length of the text, so that there is no edited plain text to
    // compare with.
    bool textDecodes;         // the game's State afterwards is the edited plain text
    bool duringPlay = false;  // Load opened in a game (Mode 7), not while choosing
  } cases[] = {
      {"as saved", {}, keep, false, true},
      {"a letter in a group", {at(2, 5, 'A')}, keep, true, true},
      {"a symbol in the second half", {at(9, 16, '?')}, keep, true, true},
      {"a letter, loaded during play", {at(2, 5, 'A')}, keep, true, true, true},
      {"a short text", {}, [](SaveFile& f) { f.State.resize(200); }, true, false},
      {"an empty salt",
       {},
       [](SaveFile& f) { f.State = f.State.substr(0, 144) + f.State.substr(f.State.size() - 144); },
       true,
       false},
      {"Mirror 4", {at(1, 8, '0'), at(1, 9, '4')}, keep, true, true},
      {"Slot 16", {at(4, 10, '1'), at(4, 11, '6')}, keep, true, true},
      {"CellPiece 5x", {at(7, 14, '5')}, keep, true, true},
      {"PosX off the grid", {at(12, 3, '1')}, keep, true, true},
      {"a tray piece marked on the board", {at(static_cast<size_t>(trayPiece), 13, '1')}, keep, true, true},
      {"picture 0", {}, [](SaveFile& f) { f.Picture = 0; }, true, true},
      {"picture 7", {}, [](SaveFile& f) { f.Picture = 7; }, true, true},
      {"minutes 60", {}, [](SaveFile& f) { f.Minutes = 60; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFile f = SaveFile::Parse(valid.bytes);
    std::string wantText = plain;
    for (auto [pos, ch] : c.plainEdits) {
      // The same edit is made twice, scrambled in the file and plain in the expected text. Both
      // use the positions of the unedited text, so a case must not change one place twice.
      SetPlainChar(f.State, plain, pos, ch);
      wantText[pos] = ch;
    }
    c.edit(f);
    TempDir d;
    WriteBytes(d / "save.dat", f.Bytes());
    Session s(d.path());
    s.Do("start");
    // Load is offered even for a damaged file: the record is judged when it is loaded, not at
    // start-up.
    ASSERT_EQ(s.State()["Lblbutton"][kLoad], true);
    if (c.duringPlay) s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 300");
    s.Do(Click(HotSpot(kLoad)));
    ASSERT_EQ(s.State()["Mode"], c.duringPlay ? 7 : 6);
    s.Do(Click(MenuAt(65)));
    Json st = s.State();
    EXPECT_EQ(s.Query("messages"), c.damaged ? Json({kDamagedText}) : Json::array());
    EXPECT_EQ(st["running"], true);
    EXPECT_EQ(st["Overlay"]["Visible"], false);
    EXPECT_EQ(st["SelStage"], 0);
    // One scrambled character changed exactly the one plain character.
    if (c.textDecodes) {
      EXPECT_EQ(st["SaveRec"]["State"], wantText);
    }
    // The untouched save is the control. It shows that the cases below fail because of their edit
    // and not because of how the file was written.
    if (!c.damaged) {
      EXPECT_EQ(st["Mode"], 1);
      EXPECT_EQ(st["Pieces"], valid.state["Pieces"]);
      continue;
    }
    // Load goes back to picture choice whatever it was opened from, with the solved table in place
    // of pieces from the bad record. The Load button is now off, so the same file cannot be tried
    // again.
    EXPECT_EQ(st["Mode"], 0);
    EXPECT_EQ(Buttons(st), Flags({false, true, false, false, false, false}));
    EXPECT_EQ(st["PicMain"]["Enabled"], false);
    EXPECT_EQ(st["PicSel"]["Enabled"], true);
    EXPECT_EQ(st["TimTime"]["Enabled"], false);
    ExpectSolvedTable(st);
    // And the game plays on.
    s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 1200");
    st = s.State();
    EXPECT_EQ(st["Mode"], 1);
    EXPECT_EQ(st["LblTime"][0], "0:00:01");
    // Unlike the sounds, messages stay in their list after being read, so a size of 1 means that
    // no second report came during the new game.
    EXPECT_EQ(s.Query("messages").size(), 1u);
    EXPECT_EQ(s.Finish(), 0);
  }
}

// Kept up, the damaged-save box holds the game until OK is pressed, by a
// click or either Enter key. It sits in the middle of the window, which is
// painted as it stands around and beneath its shadow.
TEST(SaveLoad, DamagedSaveBoxWaitsForOk) {
  const SavedGame& valid = ValidSave();
  SaveFile f = SaveFile::Parse(valid.bytes);
  SetPlainChar(f.State, PlainPieceText(valid.state["Pieces"]), 18 * 2 + 5, 'A');
  struct Case {
    const char* name;
    std::string dismiss;  // empty: a click on OK
  } cases[] = {{"a click on OK", ""}, {"Return", "key return"}, {"keypad Enter", "key enter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteBytes(d / "save.dat", f.Bytes());
    // With boxes held, the box stays up until the script dismisses it; in the test above the game
    // went on by itself.
    Session s(d.path(), Session::kBoxesHeld);
    s.Do("messagebox 1\nstart");
    // The window before Load is touched serves twice: as the surroundings while the box is up, and
    // as the whole picture once it is gone.
    const Surface choosing = s.Shot();
    s.Do(Click(HotSpot(kLoad)) + "\n" + Click(MenuAt(65)));
    Json box = s.Query("box");
    ASSERT_TRUE(box.is_object()) << "no box is up";
    EXPECT_EQ(box["Lines"], Json({kDamagedText}));
    EXPECT_EQ(s.Query("messages"), Json({kDamagedText}));
    // One sound for the press of Load and one for the release on the menu row; the box adds none.
    EXPECT_EQ(s.Query("sounds"), Json({55, 57}));
    const int l = box["Left"], t = box["Top"], w = box["Width"], h = box["Height"];
    // The window's middle is (190, 195), half of 380 x 390. Two pixels of slack leave room for
    // halves rounded down.
    EXPECT_LE(std::abs(l + w / 2 - 190), 2) << "centred across";
    EXPECT_LE(std::abs(t + h / 2 - 195), 2) << "centred down";
    const Pt ok{box["Button"]["Left"].get<int>() + box["Button"]["Width"].get<int>() / 2,
                box["Button"]["Top"].get<int>() + box["Button"]["Height"].get<int>() / 2};

    // Nothing gets past it: presses on the game, the other keys, a right
    // click and a click beside OK, a press slid off OK, time passing.
    s.Do(Click(HotSpot(kEnd)) + "\n" + Click(SlotAt(0, 0)) + "\nkey escape\nkey other\n" +
         Click(ok, "right") + "\n" + Click({ok.x + 60, ok.y}) + "\ndown " + std::to_string(ok.x) + " " +
         std::to_string(ok.y) + "\nmove " + std::to_string(ok.x) + " " + std::to_string(ok.y + 40) +
         " left\nup " + std::to_string(ok.x) + " " + std::to_string(ok.y + 40) + "\nwait 3000");
    ASSERT_TRUE(s.Query("box").is_object()) << "the box went without OK";
    Json st = s.State();
    // Still the Load menu's mode: the return to picture choice waits for OK and does not happen
    // beneath the box.
    EXPECT_EQ(st["Mode"], 6);
    EXPECT_EQ(st["running"], true);
    EXPECT_EQ(s.Query("sounds"), Json::array()) << "nothing beneath heard the presses";

    // Drawn over the window as it stands: outside the box and its shadow,
    // every pixel is picture choice's.
    const Surface shot = s.Shot();
    // The box's shadow reaches 4 pixels past its right and bottom edges, so those are left out.
    // The four strips compared next, above, below, left and right, cover everything else.
    const int right = l + w + 4, bottom = t + h + 4;
    EXPECT_TRUE(SameRegion(shot, 0, 0, choosing, 0, 0, 380, t));
    EXPECT_TRUE(SameRegion(shot, 0, bottom, choosing, 0, bottom, 380, 390 - bottom));
    EXPECT_TRUE(SameRegion(shot, 0, t, choosing, 0, t, l, h + 4));
    EXPECT_TRUE(SameRegion(shot, right, t, choosing, right, t, 380 - right, h + 4));
    EXPECT_GT(CountColour(shot, l, t, w, h, platform::kWhite), w * h / 3) << "the box's snow body";

    // Each way to dismiss the box has to lead to the same end; an empty text stands for the click,
    // since OK's place is known only once the box is up.
    s.Do(c.dismiss.empty() ? Click(ok) : c.dismiss);
    EXPECT_TRUE(s.Query("box").is_null()) << "OK did not close it";
    st = s.State();
    EXPECT_EQ(st["Mode"], 0);
    EXPECT_EQ(st["Lblbutton"][kLoad], false);
    EXPECT_TRUE(SameRegion(s.Shot(), 0, 0, choosing, 0, 0, 380, 390)) << "the box left a mark";
    EXPECT_EQ(s.Finish(), 0);
  }
}

// ------------------------------------------------------------------ menus

TEST(Menus, ReleaseRowsAtTheirBoundaries) {
  const SavedGame& valid = ValidSave();
  // What a release at a given height does. Rows are 20 high from y 60, so the row is (y - 60) /
  // 20: 79 is still row 0 and 80 is row 1. End has four rows, up to 139, and Load two, up to 99.
  enum Outcome { Stays, Quits, Saves, Chooses, Resumes, Loads };
  struct Case {
    int button, y;
    Outcome outcome;
  } cases[] = {
      {kEnd, 59, Stays},    {kEnd, 60, Quits},    {kEnd, 79, Quits},    {kEnd, 80, Saves},
      {kEnd, 100, Chooses}, {kEnd, 139, Resumes}, {kEnd, 140, Stays},   {kLoad, 59, Stays},
      {kLoad, 60, Loads},   {kLoad, 79, Loads},   {kLoad, 80, Resumes}, {kLoad, 99, Resumes},
      {kLoad, 100, Stays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.button == kEnd ? "End menu, y " : "Load menu, y ") + std::to_string(c.y));
    TempDir d;
    WriteBytes(d / "save.dat", valid.bytes);
    Session s(d.path());
    s.Do("seed 2\nstart");
    s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\nwait 200");
    s.Do(Click(HotSpot(c.button)));
    int menuMode = c.button == kEnd ? 9 : 7;
    ASSERT_EQ(s.State()["Mode"], menuMode);
    s.Query("sounds");
    s.Do(Click(MenuAt(c.y)));
    // The release sounds even where it hits no row and the menu stays, so the sound does not tell
    // whether something was chosen.
    EXPECT_EQ(s.Query("sounds"), Json({57}));
    Json st = s.State();
    switch (c.outcome) {
      case Stays:
        EXPECT_EQ(st["Mode"], menuMode);
        EXPECT_EQ(st["Overlay"]["Visible"], true);
        // With the menu up all six buttons are off, so the menu rows are the way out.
        EXPECT_EQ(Buttons(st), Flags(6, false));
        break;
      case Quits:
      case Saves:
        EXPECT_EQ(st["running"], false);
        // The session is ended before the file is read, so what is compared is the final content.
        s.Finish();
        if (c.outcome == Quits) {
          EXPECT_EQ(ReadBytes(d / "save.dat"), valid.bytes);
        } else {
          SaveFile f = SaveFile::Parse(ReadBytes(d / "save.dat"));
          // Here the game just dealt is saved over the older one, so the bytes must change; a quit
          // without saving would leave them equal.
          EXPECT_NE(f.Bytes(), valid.bytes);
          EXPECT_EQ(f.Version, 91);
          EXPECT_GE(f.State.size(), 296u);
        }
        break;
      case Chooses:
        EXPECT_EQ(st["Mode"], 0);
        EXPECT_EQ(st["Overlay"]["Visible"], false);
        break;
      case Resumes:
        EXPECT_EQ(st["Mode"], 1);
        EXPECT_EQ(st["Overlay"]["Visible"], false);
        EXPECT_EQ(st["TimTime"]["Enabled"], true);
        break;
      case Loads:
        EXPECT_EQ(st["Mode"], 1);
        EXPECT_EQ(st["Pieces"], valid.state["Pieces"]);
        break;
    }
  }
}

TEST(Menus, WaysBackEnableStartAsTheirRulesSay) {
  const SavedGame& valid = ValidSave();
  const std::string choose = Click(SlotAt(0, 0)) + "\n";
  const std::string play = choose + Click(HotSpot(kStart)) + "\nwait 300\n";
  const std::string pause = Click(HotSpot(kPause)) + "\n";
  const Flags all(6, true), none(6, false);
  // End and Load alone, as at picture choice with a save at hand and Start not allowed.
  const Flags endLoad{false, true, true, false, false, false};
  // Everything but Start. Coming back from the Load menu during play leaves Start off until the
  // game is paused and resumed, which is what the case's two extra Pause clicks show.
  const Flags noStart{false, true, true, true, true, true};
  struct Case {
    const char* name;
    std::string before;
    int button, y;
    int mode;
    Flags buttons;
    bool timers, board;
    int scroll;
    std::string after;  // then Start as `startAfter`
    bool startAfter;
  } cases[] = {
      {"End, back, while paused", play + pause, kEnd, 125, 1, all, true, true, 68, "", true},
      {"End, another picture", play, kEnd, 105, 0, endLoad, false, false, 0, "", false},
      {"Load, back, during play", play, kLoad, 85, 1, noStart, true, true, 68, pause + pause, true},
      // Back at picture choice the board stays closed, so no tile can be moved
      // into a thumbnail slot before Start.
      {"Load, back, while choosing", choose, kLoad, 85, 0, endLoad, false, false, 68, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    WriteBytes(d / "save.dat", valid.bytes);
    Session s(d.path());
    s.Do("seed 5\nstart");
    // The tray is scrolled by one slot before the menu opens. A way back that keeps the tray must
    // still show 68, while choosing another picture returns it to 0.
    s.Do(c.before + Click(TrackRight()) + "\n" + Click(HotSpot(c.button)));
    ASSERT_EQ(Buttons(s.State()), none);
    s.Do(Click(MenuAt(c.y)));
    Json st = s.State();
    EXPECT_EQ(st["Mode"], c.mode);
    // Checked for every way back, since returning from End to a paused game resumes it too.
    EXPECT_EQ(st["Paused"], 0);
    EXPECT_EQ(Buttons(st), c.buttons);
    EXPECT_EQ(st["TimTime"]["Enabled"], c.timers);
    EXPECT_EQ(st["TimAnimation"]["Enabled"], c.timers);
    EXPECT_EQ(st["PicMain"]["Enabled"], c.board);
    EXPECT_EQ(st["PicSel"]["Enabled"], true);
    EXPECT_EQ(st["Overlay"]["Visible"], false);
    EXPECT_EQ(st["Hsr01"]["Value"], c.scroll);
    if (c.mode == 0) {
      ExpectSolvedTable(st);
      EXPECT_TRUE(SameRegion(s.Shot(), kBoardX + 10, kBoardY + 35, Bmp(3), 0, 0, 235, 157))
          << "the title is back";
    }
    s.Do(c.after);
    EXPECT_EQ(s.State()["Lblbutton"][kStart], c.startAfter);
  }
}

TEST(Menus, HighlightFollowsThePointerAndTheWindowStillMoves) {
  TempDir d;
  Session s(d.path());
  s.Do("start");
  s.Do(Click(SlotAt(0, 0)) + "\n" + Click(HotSpot(kStart)) + "\n" + Click(HotSpot(kEnd)));
  s.Query("sounds");
  // Rows k = 0..3 cover overlay y 60 + 20k up to 80 + 20k.
  auto rows = [](const Surface& o, Color c) {
    std::vector<int> n;
    for (int k = 0; k < 4; ++k) n.push_back(CountCoverage(o, 0, 60 + 20 * k, 256, 20, c));
    return n;
  };
  // The menu is drawn on PicWork(0) and then shown over the board, so colours can be counted in
  // overlay coordinates, without the board's offset.
  Surface o = s.SurfaceNamed("PicWork(0)");
  EXPECT_EQ(rows(o, kMagenta), std::vector<int>(4, 0)) << "a fresh menu is all white";
  for (int n : rows(o, kWhite)) EXPECT_GT(n, 20);
  EXPECT_TRUE(SameRegion(s.Shot(), kBoardX, kBoardY, o, 0, 0, 256, 256)) << "the menu lies over the board";

  for (int row : {1, 3}) {
    SCOPED_TRACE("row " + std::to_string(row));
    // The middle of the row, 80 + 10 or 120 + 10. The pointer is then moved 100 pixels sideways,
    // which must not matter: a row is chosen by height.
    Pt p = MenuAt(60 + 20 * row + 10);
    s.Do("move " + std::to_string(p.x + 100) + " " + std::to_string(p.y));
    o = s.SurfaceNamed("PicWork(0)");
    std::vector<int> magenta = rows(o, kMagenta), white = rows(o, kWhite);
    for (int k = 0; k < 4; ++k) {
      // Checks all four rows, so a highlight that is added without taking back the former one also
      // fails.
      EXPECT_EQ(magenta[k] > 0, k == row) << "row " << k;
      EXPECT_EQ(white[k] > 0, k != row) << "row " << k;
    }
    // Off the rows the last highlight stays.
    s.Do("move 40 " + std::to_string(12 + 200));
    EXPECT_TRUE(SameRegion(s.SurfaceNamed("PicWork(0)"), 0, 0, o, 0, 0, 256, 256));
  }
  EXPECT_EQ(s.Query("sounds"), Json::array()) << "moves make no sound";

  // With the menu open the tray scrolls and the window drags by its skin;
  // a right-button drag does nothing.
  s.Do(Click(TrackRight()));
  EXPECT_EQ(s.State()["Hsr01"]["Value"], 68);
  s.Do("down 3 200 right\nmove 23 210 right\nup 23 210 right");
  EXPECT_EQ(s.State()["Window"], Json({{"Left", 450}, {"Top", 317}}));
  // Column 3 is skin, left of the board at 9. The pointer moves by (10, 5) and so does the window,
  // from 450, 317 to 460, 322.
  s.Do("down 3 200\nmove 13 205 left\nup 13 205");
  EXPECT_EQ(s.State()["Window"], Json({{"Left", 460}, {"Top", 322}}));
  // Scrolling and dragging must leave the End menu open.
  EXPECT_EQ(s.State()["Mode"], 9);
}

// ------------------------------------------------------- kel-script itself

TEST(Script, BadLinesStopTheRunNamingTheLine) {
  TempDir d;
  struct Case {
    std::string script;
    int line;
    std::string mentions;
  } cases[] = {
      {"bogus", 1, "bogus"},
      {"click 1 2", 1, "start"},
      {"seed x", 1, "seed"},
      {"start\nclick 10", 2, "click"},
      {"start\n\n# a note\nwait -1", 4, "wait"},
      {"start\nseed 3", 2, "before"},
      {"start\nstart", 2, "start"},
      {"start\ntick sometimes", 2, "tick"},
      {"start\ndown 1 2 sideways", 2, "sideways"},
      {"start\nsurface PicWork(9) " + (d / "a.png").string(), 2, "PicWork(9)"},
      {"start\nsurface Frmmain " + (d / "b.png").string(), 2, "Frmmain"},
      // Nothing is loaded into PicWork(5) until a scene or the third thumbnail needs it.
      {"start\nsurface PicWork(5) " + (d / "c.png").string(), 2, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A state line is added to each script. As the run stops at the bad line, it must not print,
    // and the output stays empty.
    ScriptResult r = RunScript(d.path(), c.script + "\nstate\n");
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("line " + std::to_string(c.line) + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing after the bad line runs";
  }
  ScriptResult ok = RunScript(d.path(), "# fine\n\nseed 1\nstart\nstate\n");
  EXPECT_EQ(ok.rc, 0);
  EXPECT_EQ(ok.err, "");
  // Parsing without exceptions gives a discarded value for bad output; the key comparison then
  // fails in the normal way.
  Json st = Json::parse(ok.out, nullptr, false);
  std::vector<std::string> keys;
  for (auto it = st.begin(); it != st.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  // The full list of keys in the state. The comparison is exact, so a key added to or dropped from
  // the state must be changed here as well; both sides are sorted, so the order does not matter.
  std::vector<std::string> contract = {
      "AssetBase", "BoardFresh", "ChaseStep",    "ClickCol", "ClickRow",  "ClickX",  "ClickY",
      "Heading",   "Hsr01",      "LastSecond",   "LblTime",  "Lblbutton", "Mode",    "Overlay",
      "Paused",    "PicBox",     "PicMain",      "PicSel",   "Pieces",    "SaveRec", "SceneCount",
      "ScoreRec",  "SelPiece",   "SelStage",     "ShpSel",   "SpritePos", "StepX",   "StepY",
      "TargetX",   "TargetY",    "TimAnimation", "TimTime",  "TurnRate",  "Window",  "presents",
      "running",   "Focus",      "MenuRow",      "settings", "Help",      "Goal",    "Notice",
      "WindowScale"};
  std::sort(contract.begin(), contract.end());
  EXPECT_EQ(keys, contract);
}

// Coordinates beyond any screen and waits of more than ten hours are
// refused like malformed lines, before the game computes with them; the
// edges themselves run.
TEST(Script, WhatNoGameMeetsIsRefusedNamingTheLine) {
  TempDir d;
  // The window closed, so the longest wait and tick count cost nothing.
  const std::string closed = "start\n" + Click(HotSpot(kEnd)) + "\n";
  // The limits are tried in pairs, 100000 with 100001 and 36000000 with 36000001. Ticks have the
  // same limit as waits: 720000 of 50 ms are ten hours. 4294967296 would become 0 if cut to 32
  // bits, so it has to be refused before any narrowing.
  struct Case {
    std::string script;
    bool refused;
    std::string mentions;
  } cases[] = {
      {"start\nmove 100000 -100000", false, ""},
      {"start\nmoved -100000 100000", false, ""},
      {"start\nwheel -100000 100000 1", false, ""},
      {closed + "wait 36000000", false, ""},
      {closed + "tick animation 720000", false, ""},
      {"start\ndown 100001 0", true, "beyond any screen"},
      {"start\nup 0 -100001", true, "beyond any screen"},
      {"start\nclick 2147483647 0", true, "beyond any screen"},
      {"start\ndblclick 0 -2147483648", true, "beyond any screen"},
      {"start\nmove 4294967296 0", true, "beyond any screen"},
      {"start\nmoved 0 100001", true, "beyond any screen"},
      {"start\nwheel 200000 0 1", true, "beyond any screen"},
      // The drag whose sums overflowed.
      {"start\nmoved 0 32767\ndown 3 200\nmove 300 2147483647 left", true, "beyond any screen"},
      {closed + "wait 36000001", true, "ten hours"},
      {closed + "wait 2147483647", true, "ten hours"},
      {closed + "tick clock 720001", true, "720000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ScriptResult r = RunScript(d.path(), c.script + "\nstate\n");
    if (!c.refused) {
      EXPECT_EQ(r.rc, 0) << r.err;
      continue;
    }
    // The offending line is the last one of each script, so its number is the count of line breaks
    // plus one.
    const int line = static_cast<int>(std::count(c.script.begin(), c.script.end(), '\n')) + 1;
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("line " + std::to_string(line) + ": '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Dragged step by step, the window may go as far as a script may put it,
// and no farther: the move that takes it beyond is refused, and so is every
// move after it, which would carry it on.
TEST(Script, ADragStopsWhereNoScreenReaches) {
  TempDir d;
  std::ostringstream out;
  // The driver is used directly, line by line, because a whole script would end at the first
  // refusal and the position after it could not be read.
  script::Driver driver(out, d.path());
  auto window = [&] {
    // Clears what earlier calls printed, so that the text parsed holds one state and no more.
    out.str("");
    EXPECT_EQ(driver.Line("state"), std::nullopt);
    return Json::parse(out.str())["Window"];
  };
  // Pointer positions count from the window's corner. Pressed at 3 and moved to 1003, the window
  // goes 1000 further, from 99000 to exactly the limit.
  for (const char* line : {"start", "moved 99000 0", "down 3 200", "move 1003 200 left"})
    ASSERT_EQ(driver.Line(line), std::nullopt) << line;
  EXPECT_EQ(window(), Json({{"Left", 100000}, {"Top", 0}}));
  // One pixel more, 4 - 3. This move is carried out and then refused, so the window stands at
  // 100001; the next is refused before it moves anything.
  const auto far = driver.Line("move 4 200 left");
  ASSERT_TRUE(far.has_value());
  EXPECT_NE(far->find("dragged the window to (100001, 0), beyond any screen"), std::string::npos) << *far;
  EXPECT_EQ(window(), Json({{"Left", 100001}, {"Top", 0}}));
  EXPECT_TRUE(driver.Line("move 100000 200 left").has_value());
  EXPECT_EQ(window(), Json({{"Left", 100001}, {"Top", 0}})) << "the refused move did not drag";
}

TEST(Script, SameSeedSameRun) {
  // Kept without a seed line, so the same game can be run behind different seeds.
  const std::string game = "start\n" + Click(SlotAt(0, 0)) + "\nwait 700\n" + Click(HotSpot(kStart)) +
                           "\nwait 1300\n" + Click(SlotAt(3, 0)) + "\n" + Click(Cell(5)) + "\n" +
                           Click(Cell(5)) + "\nwait 400\nstate\n";
  // A folder for each run, so that no run finds the files another has left.
  TempDir a, b, c;
  ScriptResult first = RunScript(a.path(), "seed 42\n" + game);
  ScriptResult again = RunScript(b.path(), "seed 42\n" + game);
  ScriptResult other = RunScript(c.path(), "seed 43\n" + game);
  ASSERT_EQ(first.rc, 0) << first.err;
  EXPECT_EQ(first.out, again.out);
  // Only the pieces are compared: they show the deal, while other parts of the state could differ
  // for other reasons.
  EXPECT_NE(Json::parse(first.out)["Pieces"], Json::parse(other.out)["Pieces"])
      << "another seed, another deal";
}

TEST(Script, BytesThatAreNotUtf8ComeThroughAsTheirOwnNumbers) {
  TempDir d;
  SaveFile f;
  f.Version = 91;
  f.Picture = 1;
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the B would become part of the escape before it.
  f.State =
      "A\xFF\x80"
      "B\xE3\x81\x82";  // two stray bytes, then a valid three-byte character
  WriteBytes(d / "save.dat", f.Bytes());
  ScriptResult r = RunScript(d.path(), "start\nstate\n");
  ASSERT_EQ(r.rc, 0) << r.err;
  // Each stray byte becomes the character with its own number, FF as U+00FF and 80 as U+0080,
  // while the valid three bytes become one character. The output thus stays valid JSON and the
  // bytes can still be told apart.
  EXPECT_EQ(Json::parse(r.out)["SaveRec"]["State"], "A\u00FF\u0080B\u3042");
}

TEST(Script, TheBinaryUsesItsFolderAndExitsTwoOnABadLine) {
  TempDir d;
  WriteBytes(d / "run.kel", "start\n# so far so good\nclick 1\nstate\n");
  // Under a sanitizer build the libraries' leak report at exit would replace
  // the exit status we are after.
  std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 '") + KEL_SCRIPT_BIN + "' --dir '" +
                    d.path().string() + "' '" + (d / "run.kel").string() + "' >'" + (d / "out").string() +
                    "' 2>'" + (d / "err").string() + "'";
  // The result is a wait status and not the exit code; it must be known that the program exited by
  // itself before the code is taken out of it.
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadBytes(d / "err").find("line 3"), std::string::npos) << ReadBytes(d / "err");
  EXPECT_EQ(ReadBytes(d / "out"), "");
  // Start ran before the bad line, so its two empty files must be in the folder named by --dir.
  EXPECT_TRUE(fs::exists(d / "save.dat"));
  EXPECT_TRUE(fs::exists(d / "score.dat"));
}

}  // namespace
}  // namespace kel::test
