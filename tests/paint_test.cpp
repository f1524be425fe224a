// Painting into the window frame: a picture box shows its image where the
// image reaches and its back colour elsewhere, nothing outside the clip; and
// leaving out what later boxes cover changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/forms/controls.h"
#include "core/random.h"
#include "platform/gfx/surface.h"

using namespace kel::platform;
using kel::Random;

namespace {

// Differs from kBack and from every ImagePixel, whose top byte is 0x40, so a pixel the box never
// painted can't pass for a painted one.
constexpr Color kFrameFill = 0x0A0B0C;
constexpr Color kBack = 0x112233;

// Column in the middle byte, row in the low one: (3, 2) gives 0x400302. Coordinates below 256 each
// get their own colour, so an image drawn one pixel off fails.
Color ImagePixel(int x, int y) { return 0x400000 | (static_cast<Color>(x) << 8) | static_cast<Color>(y); }

// Pixel by pixel, as the box is meant to look.
Surface Expected(int frameW, int frameH, int ox, int oy, int boxW, int boxH, int imgW, int imgH,
                 const Rect& clip) {
  Surface f(frameW, frameH, kFrameFill);
  // Every clip in the cases lies inside the 8 by 6 frame, so the intersection also keeps Set in
  // range: a box at (-2, -1) of 5 by 4 becomes {0, 0, 3, 3}.
  const Rect box = Rect{ox, oy, boxW, boxH}.Intersect(clip);
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      // Counted from the box's own corner, not the clipped one: with ox = -2, frame column 0 shows
      // image column 2. Neither can be negative, as the intersection starts no earlier than the
      // box.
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
    // The image is sized apart from the box, which is what lets it fall short or reach past. At 0
    // by 0 the loops below write nothing and only the back colour is expected.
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

namespace {

// A tree of boxes, frames and labels at random places, some hidden, some
// partly outside their parents.
struct Scene {
  // Owns the controls, as the tree is given plain pointers. Declared before root, so root is
  // destroyed first, while its children still exist.
  std::vector<std::unique_ptr<Control>> owned;
  PictureBox root{"Frmmain", 0x010101};

  explicit Scene(Random& rng) {
    // Both ends are included, provided Next stays below 1: pick(0, 2) scales by 3 and cuts to 0, 1
    // or 2.
    auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng.Next() * (hi - lo + 1)); };
    root.Width = 40;
    root.Height = 30;
    root.Image.Resize(40, 30, 0x010101);
    std::vector<Control*> parents{&root};
    const int n = pick(1, 12);
    for (int i = 0; i < n; ++i) {
      // Any earlier control may be the parent, labels and frames too, so the tree can nest up to n
      // deep.
      Control* parent = parents[static_cast<size_t>(pick(0, static_cast<int>(parents.size()) - 1))];
      std::unique_ptr<Control> c;
      const int kind = pick(0, 2);
      // The top hex digit is the control's own, 1 to 12. The image adds at most 19 * 7 + 19 = 152
      // to a low part of at most 255, which never carries into that digit.
      const Color colour = 0x100000 * static_cast<Color>(i + 1) + static_cast<Color>(pick(0, 255));
      if (kind == 0) {
        auto box = std::make_unique<PictureBox>("box", colour);
        box->Image.Resize(pick(0, 20), pick(0, 20), colour ^ 0x00FF00);
        for (int y = 0; y < box->Image.Height(); ++y)
          for (int x = 0; x < box->Image.Width(); ++x)
            box->Image.Set(x, y, colour + static_cast<Color>(x * 7 + y));
        c = std::move(box);
      } else if (kind == 1) {
        c = std::make_unique<Shape>("frame", colour);
      } else {
        auto label = std::make_unique<Label>("label");
        label->Border = true;
        c = std::move(label);
      }
      c->Move(pick(-8, 36), pick(-8, 26), pick(0, 24), pick(0, 20));
      c->Visible = pick(0, 5) != 0;
      // Taken before the move below, which leaves c empty.
      parent->AddChild(c.get());
      parents.push_back(c.get());
      owned.push_back(std::move(c));
    }
  }
};

}  // namespace

TEST(PictureBoxPaint, LeavingOutWhatIsCoveredChangesNoPixel) {
  Random rng(11);
  for (int round = 0; round < 300; ++round) {
    Scene scene(rng);
    const Rect clip{0, 0, 40, 30};
    // Both start from the same fill, so a part that PaintVisibleParts wrongly leaves out keeps
    // kFrameFill and differs from the full painting.
    Surface all(40, 30, kFrameFill), visible(40, 30, kFrameFill);
    scene.root.Paint(all, 0, 0, clip);
    scene.root.PaintVisibleParts(visible, clip);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(visible.At(x, y), all.At(x, y)) << "round " << round << " at (" << x << ", " << y << ")";
  }
}
