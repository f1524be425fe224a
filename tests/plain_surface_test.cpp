// Surfaces that keep no pixels while they are one colour, and pictures
// handed to a box rather than copied: the same pixels as ever, read every
// way, and the game's one-colour controls holding no memory for them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/game.h"
#include "platform/forms/controls.h"
#include "platform/gfx/surface.h"
#include "platform/headless/headless_backend.h"

using namespace kel;
using namespace kel::platform;

namespace {

constexpr Color kFill = 0x204060, kInk = 0xC0FFEE;

// Every pixel as At, Row and Pixels each read it: `want` says what (x, y) holds.
template <class Want>
void ExpectPixels(const Surface& s, Want want, const std::string& what) {
  for (int y = 0; y < s.Height(); ++y) {
    const Color* row = s.Row(y);
    for (int x = 0; x < s.Width(); ++x) {
      ASSERT_EQ(s.At(x, y), want(x, y)) << what << " At " << x << "," << y;
      ASSERT_EQ(row[x], want(x, y)) << what << " Row " << x << "," << y;
    }
  }
  // The size is asserted before the loop indexes by y * width + x, so a short buffer ends the
  // check instead of being read past its end.
  const auto& all = s.Pixels();
  ASSERT_EQ(all.size(), static_cast<size_t>(s.Width()) * s.Height()) << what;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      ASSERT_EQ(all[static_cast<size_t>(y) * s.Width() + x], want(x, y))
          << what << " Pixels " << x << "," << y;
}

}  // namespace

TEST(PlainSurface, ReadsAsItsColourAndGetsPixelsAtTheFirstWrite) {
  struct Case {
    const char* what;
    // Plain function pointers: the lambdas capture nothing, so the coordinates in them count on
    // the 5 by 4 surface made in the loop below.
    void (*step)(Surface&);
    bool plain;  // after the step, before anything reads it whole
    Color (*want)(int x, int y);
  };
  const Case cases[] = {
      {"made", [](Surface&) {}, true, [](int, int) { return kFill; }},
      {"filled in another colour", [](Surface& s) { s.Fill(kInk); }, true, [](int, int) { return kInk; }},
      {"its rows read, then filled in another colour",
       [](Surface& s) {
         (void)static_cast<const Surface&>(s).Row(0);
         // Unlike the case before, the surface has already had a row read from it, and filling it
         // in one colour is not expected to make it plain again.
         s.Fill(kInk);
       },
       false, [](int, int) { return kInk; }},
      {"one pixel set", [](Surface& s) { s.Set(2, 1, kInk); }, false,
       [](int x, int y) { return x == 2 && y == 1 ? kInk : kFill; }},
      {"a row handed out for writing", [](Surface& s) { s.Row(3)[4] = kInk; }, false,
       [](int x, int y) { return x == 4 && y == 3 ? kInk : kFill; }},
      {"a rectangle filled", [](Surface& s) { s.FillRect(1, 1, 2, 2, kInk); }, false,
       [](int x, int y) { return x >= 1 && x < 3 && y >= 1 && y < 3 ? kInk : kFill; }},
      {"filled around a part",
       [](Surface& s) {
         // The rectangle is the part left alone: (0, 0) and (1, 0) keep kFill, and the other 18
         // pixels turn to kInk.
         s.FillAround(kInk, Rect{0, 0, 2, 1});
       },
       false, [](int x, int y) { return x < 2 && y == 0 ? kFill : kInk; }},
      {"blitted into from a plain one",
       [](Surface& s) { BitBlt(s, 3, 2, 2, 2, Surface(5, 5, kInk), 1, 1, Rop::Copy); }, false,
       [](int x, int y) { return x >= 3 && y >= 2 && y < 4 ? kInk : kFill; }},
      {"written, then resized",
       [](Surface& s) {
         s.Set(0, 0, kInk);
         // Resizing to the same 5 by 4 still drops the written pixel and the memory behind it,
         // leaving one colour again.
         s.Resize(5, 4, kInk);
       },
       true, [](int, int) { return kInk; }},
      {"copied", [](Surface& s) { s = Surface(s); }, true, [](int, int) { return kFill; }},
  };
  for (const Case& c : cases) {
    Surface s(5, 4, kFill);
    c.step(s);
    // Must come before ExpectPixels, whose reads through Row and Pixels may themselves give the
    // surface pixels.
    EXPECT_EQ(s.Plain(), c.plain) << c.what;
    ExpectPixels(s, c.want, c.what);
  }
  // An empty surface is not plain: it has nothing to read.
  EXPECT_FALSE(Surface().Plain());
  // One zero side is enough to make it empty, whatever the height and the fill.
  EXPECT_FALSE(Surface(0, 3, kFill).Plain());
}

TEST(PlainSurface, CopiesAndStretchesFromAPlainSourceAsFromAWrittenOne) {
  Surface plain(6, 6, kInk), written(6, 6, kInk);
  // Writing the colour already there changes nothing to look at; the write alone ends plainness.
  written.Set(0, 0, kInk);  // the same pixels, with memory of its own
  ASSERT_TRUE(plain.Plain());
  ASSERT_FALSE(written.Plain());
  for (Rop rop : {Rop::Copy, Rop::Erase, Rop::Invert}) {
    Surface a(8, 8, kFill), b(8, 8, kFill);
    // A pixel unlike the rest inside the blitted area, so that a rop that combines source and
    // target has two target colours to work on.
    a.Set(1, 1, 0x010203);
    b.Set(1, 1, 0x010203);
    // Reaches over the edge on both sides: target column -1 doesn't exist, and neither does source
    // column 6 of a source 6 wide. The plain source has to be cut off just as the written one is.
    BitBlt(a, -1, 1, 7, 5, plain, 0, 0, rop);
    BitBlt(b, -1, 1, 7, 5, written, 0, 0, rop);
    EXPECT_EQ(a.Pixels(), b.Pixels()) << static_cast<int>(rop);
  }
  Surface a(9, 7, kFill), b(9, 7, kFill);
  // Six columns to nine and six rows to seven, so the scale is uneven and differs between the two
  // directions.
  StretchBlt(a, 0, 0, 9, 7, plain, 0, 0, 6, 6);
  StretchBlt(b, 0, 0, 9, 7, written, 0, 0, 6, 6);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  EXPECT_TRUE(plain.Plain()) << "a source only read keeps no pixels";
}

TEST(PictureBoxPicture, ATakenPictureLooksAsACopiedOneAndTheBoxKeepsItsLook) {
  Surface picture(7, 5, kFill);
  // Rows stay below 16, so x * 16 + y is different for every pixel, from 0 to 6 * 16 + 4 = 100,
  // and a shifted or cropped picture shows.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) picture.Set(x, y, static_cast<Color>(x * 16 + y));
  struct Case {
    const char* what;
    bool autoSize;
    int w, h;
  };
  const Case cases[] = {
      {"an auto-sized box", true, 3, 3},
      {"a box of the picture's size", false, 7, 5},
      {"a larger box", false, 9, 8},
      {"a smaller box", false, 4, 2},
  };
  for (const Case& c : cases) {
    PictureBox copied("copied", kWhite), taken("taken", kWhite);
    for (PictureBox* b : {&copied, &taken}) {
      b->AutoSize = c.autoSize;
      b->Resize(c.w, c.h);
      // These belong to the Image surface itself, so replacing it with another surface could lose
      // them. They are set before the picture arrives and checked after it.
      b->Image.ForeColor = kInk;
      b->Image.TextFont = Font{"Some Face", 11, true};
      b->Image.CurrentX = 3;
      b->Image.CurrentY = 4;
      b->Image.DrawWidth = 5;
    }
    copied.SetPicture(picture);
    // A temporary copy is handed over, so picture itself stays whole for the cases that follow.
    taken.SetPicture(Surface(picture));
    EXPECT_EQ(taken.Width, copied.Width) << c.what;
    EXPECT_EQ(taken.Height, copied.Height) << c.what;
    ASSERT_EQ(taken.Image.Width(), copied.Image.Width()) << c.what;
    ASSERT_EQ(taken.Image.Height(), copied.Image.Height()) << c.what;
    EXPECT_EQ(taken.Image.Pixels(), copied.Image.Pixels()) << c.what;
    // The box's own back colour from its constructor, not the kFill the picture was made with.
    EXPECT_EQ(taken.Image.BackColor, kWhite) << c.what;
    EXPECT_EQ(taken.Image.ForeColor, kInk) << c.what;
    EXPECT_EQ(taken.Image.TextFont, (Font{"Some Face", 11, true})) << c.what;
    EXPECT_EQ(taken.Image.CurrentX, 3) << c.what;
    EXPECT_EQ(taken.Image.CurrentY, 4) << c.what;
    EXPECT_EQ(taken.Image.DrawWidth, 5) << c.what;
  }
}

TEST(StartUpMemory, TheTitleScreensOneColourSurfacesKeepNoPixels) {
  namespace fs = std::filesystem;
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kel-plain-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // The inner block destroys the game, then the Ui, then the backend, each before what it was
    // built on, and all of them before the folder is removed.
    HeadlessBackend backend;
    Ui ui(backend);
    app::Game game(ui, dir);
    game.Main();
    ui.PresentIfDirty();
    // Never seen (under the skin, under the strip) or only ever one colour.
    EXPECT_TRUE(ui.Window().Image.Plain());
    EXPECT_TRUE(game.PicSel[0]->Image.Plain());
    EXPECT_TRUE(game.PicSel[1]->Image.Plain());
    // Box 0 is left out because it must have pixels, as checked below.
    for (int i = 2; i < 16; ++i) EXPECT_TRUE(game.Box(i).Image.Plain()) << i;
    // What the title shows has pixels, and the window shows it whole.
    EXPECT_FALSE(game.PicMain.Image.Plain());
    EXPECT_FALSE(game.picform.Image.Plain());
    EXPECT_FALSE(game.Box(0).Image.Plain());
  }
  // With an error code remove_all reports a failure there rather than throwing, so a folder that
  // can't be removed doesn't fail the test.
  std::error_code ec;
  fs::remove_all(dir, ec);
}
