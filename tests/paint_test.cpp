// Painting a picture box into the window frame: its image where the image
// reaches, its back colour elsewhere, nothing outside the clip.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/surface.h"

using namespace kel::platform;

namespace {

constexpr Color kFrameFill = 0x0A0B0C;
constexpr Color kBack = 0x112233;

Color ImagePixel(int x, int y) { return 0x400000 | (static_cast<Color>(x) << 8) | static_cast<Color>(y); }

// Pixel by pixel, as the box is meant to look.
Surface Expected(int frameW, int frameH, int ox, int oy, int boxW, int boxH, int imgW, int imgH,
                 const Rect& clip) {
  Surface f(frameW, frameH, kFrameFill);
  const Rect box = Rect{ox, oy, boxW, boxH}.Intersect(clip);
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const int ix = x - ox, iy = y - oy;
      f.Set(x, y, ix < imgW && iy < imgH ? ImagePixel(ix, iy) : kBack);
    }
  return f;
}

TEST(PictureBoxPaint, ImageWhereItReachesBackColourElsewhere) {
  struct Case {
    const char* what;
    int ox, oy, boxW, boxH, imgW, imgH;
    Rect clip;
  };
  const Rect all{0, 0, 8, 6};
  const Case cases[] = {
      {"image fills the box", 1, 1, 4, 3, 4, 3, all},
      {"image smaller than the box", 1, 1, 5, 4, 2, 3, all},
      {"image wider than the box", 2, 0, 3, 3, 6, 2, all},
      {"no image", 0, 0, 3, 2, 0, 0, all},
      {"box off the left and top", -2, -1, 5, 4, 4, 4, all},
      {"box off the right and bottom", 6, 4, 5, 5, 3, 1, all},
      {"clipped by its parent", 0, 0, 8, 6, 5, 5, Rect{2, 1, 3, 2}},
      {"parent clip beside the image", 0, 0, 8, 6, 2, 2, Rect{4, 3, 3, 2}},
      {"box wholly outside the clip", 0, 0, 2, 2, 2, 2, Rect{4, 4, 2, 2}},
  };
  for (const Case& c : cases) {
    PictureBox box("PicTest", kBack);
    box.Width = c.boxW;
    box.Height = c.boxH;
    box.Image.Resize(c.imgW, c.imgH, kBack);
    for (int y = 0; y < c.imgH; ++y)
      for (int x = 0; x < c.imgW; ++x) box.Image.Set(x, y, ImagePixel(x, y));
    Surface frame(all.w, all.h, kFrameFill);
    box.Paint(frame, c.ox, c.oy, c.clip);
    const Surface want = Expected(all.w, all.h, c.ox, c.oy, c.boxW, c.boxH, c.imgW, c.imgH, c.clip);
    for (int y = 0; y < all.h; ++y)
      for (int x = 0; x < all.w; ++x)
        ASSERT_EQ(frame.At(x, y), want.At(x, y)) << c.what << " at (" << x << ", " << y << ")";
  }
}

}  // namespace
