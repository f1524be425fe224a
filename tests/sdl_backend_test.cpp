/*
 * Holds the desktop backend's helpers to tables of inputs and wanted results: where the window is,
 * how far to enlarge its pixels, which held colour to draw with, which game key an SDL key means,
 * and how long the exit waits for sound. Most tests pass plain values in place of a real desktop,
 * with clock readings as arguments where time matters. The sound test is the exception: it builds
 * an SdlBackend, plays a resource and times it, so its audio driver must be chosen before the
 * backend exists.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/resources.h"

using kel::platform::TwipsPerPixel;
using kel::platform::WindowTracker;

// A placement counts at once, and a report that matches a recent placement only confirms it. A
// report that matches none is the window manager's own move and replaces the position.
TEST(WindowTracker, LateReportsDoNotPullTheWindowBack) {
  struct Step {
    bool placed;  // false: the window manager reports a move
    int x, y;
    // The clock reading handed to the tracker, so a case can let a placement grow old without
    // waiting.
    uint64_t at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int wantX, wantY;
    bool settled;  // asked at the last step's time
  };
  // In the drag case 10, 20 and 30 are placed and only 10 and 20 reported, so X stays 30 and is
  // not settled. In the correction case the report of 15,15 matches nothing and drops both
  // placements, so the later 20,0 is taken as a new move, not as an echo.
  const Case cases[] = {
      {"placed and confirmed", {{true, 100, 50, 0}, {false, 100, 50, 5}}, 100, 50, true},
      {"placed, not yet confirmed", {{true, 100, 50, 0}}, 100, 50, false},
      {"drag: reports trail the placements",
       {{true, 10, 0, 0}, {true, 20, 0, 8}, {true, 30, 0, 16}, {false, 10, 0, 17}, {false, 20, 0, 20}},
       30,
       0,
       false},
      {"reports out of the blue are the truth", {{false, 7, 9, 0}}, 7, 9, true},
      {"window manager keeps it on screen", {{true, -50, 10, 0}, {false, 0, 10, 3}}, 0, 10, true},
      {"after a correction the old placements are forgotten",
       {{true, 10, 0, 0}, {true, 20, 0, 5}, {false, 15, 15, 6}, {false, 20, 0, 7}},
       20,
       0,
       true},
      {"a report long after a placement is the window manager's",
       {{true, 10, 0, 0}, {true, 20, 0, 10}, {false, 10, 0, 5000}},
       10,
       0,
       true},
      {"placements nobody confirmed expire",
       {{true, 10, 0, 0}, {true, 40, 0, 10}, {false, 10, 0, 11}, {false, 99, 99, 2000}},
       99,
       99,
       true},
  };
  for (const auto& c : cases) {
    WindowTracker t;
    for (const Step& s : c.steps) {
      if (s.placed)
        t.Placed(s.x, s.y, s.at);
      else
        t.Moved(s.x, s.y, s.at);
    }
    EXPECT_EQ(t.X(), c.wantX) << c.what;
    EXPECT_EQ(t.Y(), c.wantY) << c.what;
    // Settled needs a time because an unconfirmed placement stops counting once it is old enough.
    EXPECT_EQ(t.Settled(c.steps.back().at), c.settled) << c.what;
  }
}

TEST(Screen, TwipsPerPixelFromDpi) {
  struct Case {
    float dpi;
    int want;
  };
  const Case cases[] = {
      {96, 15},  {120, 12}, {144, 10}, {72, 20},   {96.5f, 15},
      {110, 13}, {0, 15},   {-96, 15}, {1e6f, 15}, {std::nanf(""), 15},
  };
  for (const auto& c : cases) EXPECT_EQ(TwipsPerPixel(c.dpi), c.want) << c.dpi;
}

TEST(Screen, PixelScaleFromTheDesktopThenTheDisplay) {
  using kel::platform::DensityHints;
  using kel::platform::PixelScale;
  struct Case {
    const char* what;
    // In order: the GDK_SCALE text, Xft.dpi, the display's density and the X screen's. A null or 0
    // means unknown.
    DensityHints hints;
    int screenW, screenH;
    int want;
  };
  // The scale is density / 96, taken up to the next whole number only when very close: 184 / 96 =
  // 1.92 gives 2, but 180 / 96 = 1.875 gives 1. The screen then caps it: 400 dpi asks for 4, but
  // 1024 / 390 leaves room for only 2.
  const Case cases[] = {
      {"nothing known", {}, 1920, 1080, 1},
      {"ordinary display", {nullptr, 0, 96, 96}, 1920, 1080, 1},
      {"144 dpi stays one to one", {nullptr, 0, 144, 0}, 2880, 1800, 1},
      {"about twice", {nullptr, 0, 184, 0}, 2880, 1800, 2},
      {"twice", {nullptr, 0, 192, 0}, 2880, 1800, 2},
      {"just under about twice", {nullptr, 0, 180, 0}, 2880, 1800, 1},
      {"three times", {nullptr, 0, 288, 0}, 3840, 2160, 3},
      {"the X screen's density when the display's is unknown", {nullptr, 0, 0, 192}, 1280, 1024, 2},
      {"the display's own before the X screen's", {nullptr, 0, 96, 192}, 1280, 1024, 1},
      {"Xft.dpi before the display", {nullptr, 192, 96, 96}, 2560, 1600, 2},
      {"Xft.dpi says ordinary", {nullptr, 96, 288, 0}, 3840, 2160, 1},
      {"GDK_SCALE before all", {"2", 96, 96, 96}, 2560, 1600, 2},
      {"GDK_SCALE=1 turns it off", {"1", 192, 192, 192}, 2560, 1600, 1},
      {"GDK_SCALE not a whole number is ignored", {"1.5", 0, 192, 0}, 2560, 1600, 2},
      {"GDK_SCALE garbage is ignored", {"two", 0, 96, 0}, 2560, 1600, 1},
      {"too big for the screen: the largest that fits", {nullptr, 0, 400, 0}, 1280, 1024, 2},
      {"does not fit even doubled", {nullptr, 0, 192, 0}, 1024, 768, 1},
      {"unknown screen size: not capped", {nullptr, 0, 288, 0}, 0, 0, 3},
      {"nonsense density", {nullptr, 0, std::nanf(""), 1e9f}, 3840, 2160, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PixelScale(c.hints, c.screenW, c.screenH, 380, 390), c.want) << c.what;
}

// The answer 0 means no usable entry, which PixelScale passes over as unknown. The name must match
// exactly, so neither a longer name nor a wildcard counts, while blanks around it and a carriage
// return do no harm.
TEST(Screen, XftDpiFromTheResources) {
  struct Case {
    const char* text;
    float want;
  };
  const Case cases[] = {
      {nullptr, 0},
      {"", 0},
      {"Xft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"Xft.dpi: 96", 96},
      {"  Xft.dpi :\t120.5\r\n", 120.5f},
      {"Xft.dpix:\t192\n", 0},
      {"Xft.dpi:\tlarge\n", 0},
      {"Xft.dpi:\t-3\n", 0},
      {"*dpi:\t192\n", 0},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(kel::platform::XftDpi(c.text), c.want) << (c.text ? c.text : "(null)");
}

// Moved returns true only when the position changed by someone else's doing, so a caller can act
// on the result without reacting to its own placements.
TEST(WindowTracker, OnlyTheWindowManagersOwnMovesAreNews) {
  WindowTracker t;
  t.Placed(100, 50, 0);
  EXPECT_FALSE(t.Moved(100, 50, 5)) << "our own placement echoed";
  EXPECT_TRUE(t.Moved(200, 150, 3000)) << "moved by the window manager";
  EXPECT_FALSE(t.Moved(200, 150, 3001)) << "told twice";
  EXPECT_EQ(t.X(), 200);
  EXPECT_EQ(t.Y(), 150);
}

TEST(ColourMapped, TheNearestHeldColourStandsIn) {
  using kel::platform::NearestHeld;
  const std::vector<uint32_t> held = {0xFFFFFF, 0x000000, 0xFF0000, 0xFFFF80};
  struct Case {
    uint32_t want, got;
  };
  // The second case is the close one: blue C0 is 64 away from 80 but 63 from FF, so white wins by
  // one step.
  const Case cases[] = {{0xFFFFA0, 0xFFFF80}, {0xFFFFC0, 0xFFFFFF}, {0xF0F0F0, 0xFFFFFF},
                        {0x200000, 0x000000}, {0xC00000, 0xFF0000}, {0xFF0000, 0xFF0000}};
  for (const Case& c : cases) EXPECT_EQ(NearestHeld(c.want, held), c.got) << std::hex << c.want;
  size_t at = 99;
  EXPECT_EQ(NearestHeld(0x123456, {}, &at), 0u) << "nothing held";
}

// The exit lets a sound just started play to its end, and waits no longer
// than it still has to play (plus the device's own buffers and the quarter
// second of silence that follows the last sound, for a server that holds
// more than the device); with nothing playing it does not wait. SDL's dummy
// driver plays in real time.
TEST(Sound, TheExitWaitsForTheSoundPlayingAndNoLonger) {
  // SDL reads this variable when it opens audio, so it has to be set before the backend is made.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const kel::platform::Bytes wav = kel::platform::LoadCustomResource(57, "QEB_SOUND");
  // Past the 44 header bytes there must be samples; otherwise the unsigned subtraction below would
  // give zero or wrap round.
  ASSERT_GT(wav.size, 44u);
  const double lengthMs = (wav.size - 44) * 1000.0 / 22050;  // 8-bit mono
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  {
    // The block destroys the backend before SDL_Quit shuts down the library under it.
    kel::platform::SdlBackend b;
    // Taken before PlaySound, so the time to open the device is part of the measured wait.
    const auto start = Clock::now();
    b.PlaySound(wav.data, wav.size);
    b.FinishSound();
    // The upper limit allows 20 + 250 + about 46 + 150, or some 466 ms beyond the sound's own
    // length.
    const double waited = ms(Clock::now() - start);
    EXPECT_GE(waited, lengthMs) << "cut off";
    // The lead-in of a freshly opened device, the silence after, two
    // buffers, and slack.
    EXPECT_LE(waited, lengthMs + 20 + 250 + 2 * 512 * 1000.0 / 22050 + 150);
    const auto again = Clock::now();
    // The limit of 20 ms is far below the quarter second of silence, so waiting for that silence a
    // second time would fail here.
    b.FinishSound();
    EXPECT_LT(ms(Clock::now() - again), 20) << "waited with nothing playing";
  }
  SDL_Quit();
}

TEST(Keys, EachSdlKeyIsTheGamesKeyOfTheSameMeaning) {
  using namespace kel::platform;
  struct Case {
    SDL_Keycode sdl;
    Key key;
  };
  const Case cases[] = {
      {SDLK_RETURN, kKeyReturn},
      {SDLK_RETURN2, kKeyReturn},
      {SDLK_KP_ENTER, kKeyKeypadEnter},
      {SDLK_ESCAPE, kKeyEscape},
      {SDLK_SPACE, kKeySpace},
      {SDLK_TAB, kKeyTab},
      {SDLK_LEFT, kKeyLeft},
      {SDLK_RIGHT, kKeyRight},
      {SDLK_UP, kKeyUp},
      {SDLK_DOWN, kKeyDown},
      {SDLK_h, kKeyH},
      {SDLK_v, kKeyV},
      {SDLK_p, kKeyP},
      {SDLK_s, kKeyS},
      {SDLK_l, kKeyL},
      {SDLK_q, kKeyQ},
      {SDLK_m, kKeyM},
      {SDLK_i, kKeyI},
      {SDLK_F1, kKeyF1},
      {SDLK_QUESTION, kKeyQuestion},
      {SDLK_PLUS, kKeyPlus},
      {SDLK_EQUALS, kKeyEquals},
      {SDLK_KP_PLUS, kKeyKeypadPlus},
      {SDLK_MINUS, kKeyMinus},
      {SDLK_KP_MINUS, kKeyKeypadMinus},
      {SDLK_0, kKeyZero},
      {SDLK_KP_0, kKeyKeypadZero},
      // Not the game's, some with names like its keys'.
      {SDLK_UNKNOWN, kKeyOther},
      {SDLK_a, kKeyOther},
      {SDLK_KP_TAB, kKeyOther},
      {SDLK_KP_SPACE, kKeyOther},
      {SDLK_KP_4, kKeyOther},
      {SDLK_1, kKeyOther},
      {SDLK_KP_MULTIPLY, kKeyOther},
      {SDLK_KP_EQUALS, kKeyOther},
      {SDLK_LSHIFT, kKeyOther},
      {SDLK_F2, kKeyOther},
      {SDLK_SLASH, kKeyOther},
      {0x00E9, kKeyOther},  // a letter of another layout
  };
  // Called without the Shift argument, so the slash is kKeyOther here and becomes the question
  // mark only in the checks below.
  for (const Case& c : cases) EXPECT_EQ(KeyFromSdl(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
  // The question mark where a layout puts it under Shift; Shift changes no
  // other key.
  EXPECT_EQ(KeyFromSdl(SDLK_SLASH, true), kKeyQuestion);
  EXPECT_EQ(KeyFromSdl(0x00DF, true), kKeyQuestion);  // ß
  EXPECT_EQ(KeyFromSdl(SDLK_QUESTION, true), kKeyQuestion);
  EXPECT_EQ(KeyFromSdl(SDLK_i, true), kKeyI);
  EXPECT_EQ(KeyFromSdl(SDLK_COMMA, true), kKeyOther);
}

// Walks the key list both ways, so a new entry with a repeated or misspelt name fails here.
TEST(Keys, EveryKeyOfTheListHasOneNameOfEachKind) {
  using namespace kel::platform;
  std::set<std::string_view> words, sdlNames;
  for (const KeyName& k : kKeyNames) {
    EXPECT_TRUE(words.insert(k.word).second) << "two keys called " << k.word;
    EXPECT_EQ(KeyByWord(k.word), k.key) << k.word;
    // kKeyOther gathers the keys the game does not use, so it has no single SDL key to lead back
    // to; its word is still checked above.
    if (k.key == kKeyOther) continue;
    // A name SDL does not know would leave the key dead on the desktop.
    EXPECT_TRUE(sdlNames.insert(k.sdlName).second) << "two keys called " << k.sdlName;
    // SDL returns SDLK_UNKNOWN for a name it does not know, which becomes kKeyOther and so differs
    // from k.key.
    EXPECT_EQ(KeyFromSdl(SDL_GetKeyFromName(std::string(k.sdlName).c_str())), k.key) << k.sdlName;
  }
  for (const KeyModName& m : kKeyModNames) EXPECT_EQ(KeyModByWord(m.word), m.mod) << m.word;
  // A modifier added to the enum must join kModAll as well, or this sum no longer agrees.
  EXPECT_EQ(kModAll, kModShift | kModCtrl | kModAlt);
  EXPECT_FALSE(KeyByWord("Return")) << "words are kel-script's, in lower case";
}
