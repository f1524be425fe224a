/*
 * Links controls into a tree and paints it back to front in two ways: Paint walks the tree
 * directly, while PaintVisibleParts first flattens it with PaintOrder and then skips what later
 * opaque controls cover. Either way PaintSelf gets the control's origin and a clip already cut by
 * its parents. AddPaintState records what PaintSelf reads, and ChangedParts compares such an
 * earlier record with the image's present version to find a smaller area to repaint. A new field
 * that affects PaintSelf must therefore go into AddPaintState too.
 */
#include "platform/forms/controls.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/text.h"

namespace kel::platform {

void Control::Move(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

// The tree keeps a plain pointer and does not own the child, so the child must outlive its place
// in the list.
void Control::AddChild(Control* child) {
  child->parent_ = this;
  children_.push_back(child);
}

void Control::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->children_;
  // Taking the control out and appending it leaves its siblings in their order: A, B, C with A
  // raised becomes B, C, A.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
}

bool Control::EffectivelyEnabled() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->Enabled) return false;
  return true;
}

void Control::WindowOrigin(int& x, int& y) const {
  x = 0;
  y = 0;
  // Stops before the root, whose own Left and Top are not added; PaintOrder likewise puts the root
  // at (0, 0).
  for (const Control* c = this; c && c->parent_; c = c->parent_) {
    x += c->Left;
    y += c->Top;
  }
}

void Control::Paint(Surface& frame, int ox, int oy, const Rect& clip) const {
  if (!Visible) return;
  const Rect mine = Clip(Rect{ox, oy, Width, Height}, clip);
  // Children are cut to this rectangle, so an empty one ends the whole branch.
  if (mine.Empty()) return;
  PaintSelf(frame, ox, oy, mine);
  for (const Control* c : children_) c->Paint(frame, ox + c->Left, oy + c->Top, mine);
}

namespace {

// Must make the same visibility and clip decisions as Paint, in the same order, or the two ways of
// painting would differ.
void CollectPaintOrder(const Control& c, int ox, int oy, const Rect& clip, std::vector<PaintedControl>& out) {
  if (!c.Visible) return;
  const Rect mine = Clip(Rect{ox, oy, c.Width, c.Height}, clip);
  if (mine.Empty()) return;
  out.push_back({&c, ox, oy, mine});
  for (const Control* k : c.Children()) CollectPaintOrder(*k, ox + k->Left, oy + k->Top, mine, out);
}

}  // namespace

std::vector<PaintedControl> PaintOrder(const Control& root, const Rect& clip) {
  std::vector<PaintedControl> order;
  CollectPaintOrder(root, 0, 0, clip, order);
  return order;
}

void Control::PaintVisibleParts(Surface& frame, const Rect& clip) const {
  // The skin and the tray's viewport lie mostly under the board and the
  // slots; painting them there only to paint over them was most of the
  // cost of a frame.
  const std::vector<PaintedControl> order = PaintOrder(*this, clip);
  std::vector<Rect> parts, next;
  // Starts from a control's whole clip and cuts away each later opaque one. A 100x100 picture with
  // an opaque 100x60 one over its top keeps only the 100x40 strip below; once no part is left, the
  // search ends and nothing is painted.
  for (size_t i = 0; i < order.size(); ++i) {
    parts.assign(1, order[i].clip);
    for (size_t j = i + 1; j < order.size() && !parts.empty(); ++j) {
      if (!order[j].control->Opaque()) continue;
      next.clear();
      for (const Rect& r : parts) SubtractRect(r, order[j].clip, next);
      parts.swap(next);
    }
    // PaintSelf may run several times for one control, with the same origin but another clip, so
    // it must keep to the clip it is given.
    for (const Rect& r : parts) order[i].control->PaintSelf(frame, order[i].ox, order[i].oy, r);
  }
}

void Control::PaintSelf(Surface&, int, int, const Rect&) const {}
void Control::OnMouseDown(Ui&, int, int, int) {}
void Control::OnMouseUp(Ui&, int, int, int) {}
void Control::OnMouseMove(Ui&, int, int, int) {}

PictureBox::PictureBox(std::string name, Color back) : Control(std::move(name)) { Image.BackColor = back; }

void PictureBox::Resize(int width, int height) {
  Width = width;
  Height = height;
  // A call with the size the image already has leaves its pixels alone.
  if (Image.Width() != width || Image.Height() != height) Image.Resize(width, height, Image.BackColor);
}

void PictureBox::SetPicture(const Surface& bitmap) {
  if (AutoSize) {
    Width = bitmap.Width();
    Height = bitmap.Height();
    Image.Resize(bitmap.Width(), bitmap.Height(), Image.BackColor);
  } else {
    // A bitmap smaller than the box would otherwise leave the old picture showing around it.
    Image.Clear();
  }
  BitBlt(Image, 0, 0, bitmap.Width(), bitmap.Height(), bitmap, 0, 0, Rop::Copy);
}

void PictureBox::SetPicture(Surface&& bitmap) {
  // A 32x32 bitmap for a fixed 64x64 image does not fit and is copied instead; taking it over
  // would shrink the image.
  const bool fits = AutoSize || (bitmap.Width() == Image.Width() && bitmap.Height() == Image.Height());
  if (!fits || bitmap.Empty()) {
    SetPicture(static_cast<const Surface&>(bitmap));
    return;
  }
  // The picture's pixels become the image's; the box keeps its own colours,
  // font and print position.
  Surface was = std::move(Image);
  // The old image has to be moved out first, since its colours, font and print position are put
  // back from there.
  Image = std::move(bitmap);
  Image.BackColor = was.BackColor;
  Image.ForeColor = was.ForeColor;
  Image.TextFont = std::move(was.TextFont);
  Image.CurrentX = was.CurrentX;
  Image.CurrentY = was.CurrentY;
  Image.DrawWidth = was.DrawWidth;
  if (AutoSize) {
    Width = Image.Width();
    Height = Image.Height();
  }
}

namespace {

// An image at (ox, oy) where it reaches, `back` in the rest of the clip.
void PaintImage(Surface& frame, int ox, int oy, const Rect& clip, const Surface& image, Color back) {
  // The picture and the filled rest together cover the whole area, which Opaque promises. Clip
  // also moves the source start: an image at x 10 in an area from x 25 is read from its column 15.
  const Rect area = Clip(clip, frame.Bounds());
  int sx = 0, sy = 0;
  const Rect shown = Clip(Rect{ox, oy, image.Width(), image.Height()}, area, sx, sy, image.Bounds());
  BitBlt(frame, shown.x, shown.y, shown.w, shown.h, image, sx, sy, Rop::Copy);
  Rect rest[4];
  const int n = SubtractRect(area, shown, rest);
  for (int i = 0; i < n; ++i) frame.FillRect(rest[i], back, area);
}

void AddImageState(PaintState& st, const Surface& image, Color back) {
  // ImageChangedParts reads these three values by position, so their order and number must match
  // there.
  st.Add(image.Version().first);
  st.Add(image.Version().second);
  st.Add(back);
}

// Only the image's writes since, while it is the same image in the same back
// colour: an animation changes a few sprites' worth of a picture a tick.
bool ImageChangedParts(const PaintState& before, const Surface& image, Color back, DamageList& out) {
  const auto v = image.Version();
  // A record of another shape, another image or another back colour gives false, which means a
  // full repaint.
  if (before.values.size() != 3 || before.values[0] != v.first || before.values[2] != back) return false;
  return image.ChangedSince({before.values[0], before.values[1]}, out);
}

const Surface& NoPicture() {
  // One lasting object keeps the same version from call to call, so a view without a source does
  // not look changed.
  static const Surface none;
  return none;
}

}  // namespace

void PictureBox::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  PaintImage(frame, ox, oy, clip, Image, Image.BackColor);
}

void PictureBox::AddPaintState(PaintState& st) const { AddImageState(st, Image, Image.BackColor); }

bool PictureBox::ChangedParts(const PaintState& before, DamageList& out) const {
  return ImageChangedParts(before, Image, Image.BackColor, out);
}

void SurfaceView::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  PaintImage(frame, ox, oy, clip, Source ? *Source : NoPicture(), kBlack);
}

void SurfaceView::AddPaintState(PaintState& st) const {
  AddImageState(st, Source ? *Source : NoPicture(), kBlack);
}

bool SurfaceView::ChangedParts(const PaintState& before, DamageList& out) const {
  return ImageChangedParts(before, Source ? *Source : NoPicture(), kBlack, out);
}

// The text also depends on the screen's twips per pixel, which is set once
// before the window is first shown.
void Label::AddPaintState(PaintState& st) const {
  st.Add(static_cast<uint64_t>(Width));
  st.Add(static_cast<uint64_t>(Height));
  st.Add(ForeColor);
  st.Add(Border);
  uint64_t size;
  static_assert(sizeof size == sizeof TextFont.Size);
  // The size is stored as its raw bits, because converting it to an integer would drop any
  // fraction.
  std::memcpy(&size, &TextFont.Size, sizeof size);
  st.Add(size);
  st.Add(TextFont.Bold);
  // The zero character keeps face and caption apart: "Ab" with "c" must not equal "A" with "bc".
  st.text = TextFont.Face + '\0' + Caption;
}

void Shape::AddPaintState(PaintState& st) const {
  st.Add(static_cast<uint64_t>(Width));
  st.Add(static_cast<uint64_t>(Height));
  st.Add(BorderColor);
}

void Label::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  int inset = 0;
  if (Border) {
    inset = 1;
    frame.FillRect(Rect{ox, oy, Width, 1}, kBlack, clip);
    frame.FillRect(Rect{ox, oy + Height - 1, Width, 1}, kBlack, clip);
    frame.FillRect(Rect{ox, oy, 1, Height}, kBlack, clip);
    frame.FillRect(Rect{ox + Width - 1, oy, 1, Height}, kBlack, clip);
  }
  if (!Caption.empty()) {
    const TextImage& img = RenderText(TextFont, Caption);
    // With a border the text starts at (2, 1) from the label's corner, without one at (1, 0).
    PaintMask(frame, ox + inset + 1, oy + inset, img.Width, img.Height, img.Mask, ForeColor, clip);
  }
}

void Shape::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  constexpr int kBorder = 3;
  Rect edges[4];
  // Subtracting the inner rectangle leaves the border bands: a 100x50 shape loses a 94x44 middle
  // at (3, 3). What lies in the middle stays as painted before.
  const int n =
      SubtractRect(Rect{ox, oy, Width, Height},
                   Rect{ox + kBorder, oy + kBorder, Width - 2 * kBorder, Height - 2 * kBorder}, edges);
  for (int i = 0; i < n; ++i) frame.FillRect(edges[i], BorderColor, clip);
}

}  // namespace kel::platform
