/*
 * Keeps a tree of controls, each placed relative to its parent, and paints it into a frame.
 * Offsets add up on the way down, and each control is clipped to what its parent shows. The order
 * of the children is the stacking order, last on top. Paint draws the tree back to front, while
 * PaintVisibleParts flattens it first and leaves out what later opaque controls cover.
 * AddPaintState records what a look depends on, and a picture box can turn an earlier record into
 * the areas written since.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace kel::platform {

void Control::Move(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

// Appended last, so a new child lies above its earlier siblings.
void Control::AddChild(Control* child) {
  child->parent_ = this;
  children_.push_back(child);
}

// The last child is painted last, so moving there puts the control over its siblings, which keep
// their order. This rearranges the parent's list and must not run inside a loop over it.
void Control::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
}

// One disabled ancestor is enough to disable a control, whatever its own flag says.
bool Control::EffectivelyEnabled() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->Enabled) return false;
  return true;
}

bool Control::EffectivelyVisible() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->Visible) return false;
  return true;
}

// The root's own Left and Top are not counted, since its corner is the window's 0,0. A control at
// 10,5 in a panel at 100,20 under the root gives 110,25.
void Control::WindowOrigin(int& x, int& y) const {
  x = 0;
  y = 0;
  for (const Control* c = this; c && c->parent_; c = c->parent_) {
    x += c->Left;
    y += c->Top;
  }
}

void Control::Paint(Surface& frame, int ox, int oy, const Rect& clip) const {
  if (!Visible) return;
  Rect mine = Rect{ox, oy, Width, Height}.Intersect(clip);
  if (mine.Empty()) return;
  PaintSelf(frame, ox, oy, mine);
  // Children are clipped to `mine`, not `clip`, so they cannot stick out of their parent.
  for (const Control* c : children_) c->Paint(frame, ox + c->Left, oy + c->Top, mine);
}

namespace {

void CollectPaintOrder(const Control& c, int ox, int oy, const Rect& clip,
                       std::vector<PaintedControl>& out) {
  if (!c.Visible) return;
  const Rect mine = Rect{ox, oy, c.Width, c.Height}.Intersect(clip);
  if (mine.Empty()) return;
  // A parent goes in before its children, so the list runs from back to front.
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
  // Each later opaque control cuts its clip out of what is left of this one. A 100 x 100 control
  // with an opaque 100 x 60 one over its top paints only the lower 100 x 40. A control that calls
  // itself opaque must therefore fill its whole clip: nothing beneath it is drawn.
  for (size_t i = 0; i < order.size(); ++i) {
    parts.assign(1, order[i].clip);
    for (size_t j = i + 1; j < order.size() && !parts.empty(); ++j) {
      if (!order[j].control->Opaque()) continue;
      next.clear();
      for (const Rect& r : parts) SubtractRect(r, order[j].clip, next);
      parts.swap(next);
    }
    for (const Rect& r : parts) order[i].control->PaintSelf(frame, order[i].ox, order[i].oy, r);
  }
}

void Control::PaintSelf(Surface&, int, int, const Rect&) const {}
void Control::OnMouseDown(Ui&, int, int, int) {}
void Control::OnMouseUp(Ui&, int, int, int) {}
void Control::OnMouseMove(Ui&, int, int, int) {}

PictureBox::PictureBox(std::string name, Color back) : Control(std::move(name)) {
  Image.BackColor = back;
}

void PictureBox::Resize(int width, int height) {
  Width = width;
  Height = height;
  // An unchanged size keeps the picture's pixels.
  if (Image.Width() != width || Image.Height() != height) Image.Resize(width, height, Image.BackColor);
}

void PictureBox::SetPicture(const Surface& bitmap) {
  if (AutoSize) {
    Width = bitmap.Width();
    Height = bitmap.Height();
    Image.Resize(bitmap.Width(), bitmap.Height(), Image.BackColor);
  } else {
    // A bitmap smaller than the control would otherwise leave the last picture showing around it.
    Image.Clear();
  }
  BitBlt(Image, 0, 0, bitmap.Width(), bitmap.Height(), bitmap, 0, 0, Rop::Copy);
}

void PictureBox::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  // Every present repaints the whole window, so this runs row by row: the
  // columns the image covers are one copy, the rest shows the back colour.
  const Color back = Image.BackColor;
  const int x0 = clip.x, x1 = clip.x + clip.w;
  // The image's columns within the clip. With ox 10, an image 50 wide and a clip from 0 to 100
  // they are 10 to 60, with back colour on both sides. An image wholly to one side gives an empty
  // range.
  const int ix0 = std::clamp(ox, x0, x1), ix1 = std::clamp(ox + Image.Width(), x0, x1);
  if (x0 >= x1 || clip.h <= 0) return;
  Color* block = frame.Block(x0, clip.y, x1 - x0, clip.h);
  for (int y = clip.y; y < clip.y + clip.h; ++y) {
    // Moved back by x0, so that `row` is indexed by the frame's own columns.
    Color* row = block + static_cast<size_t>(y - clip.y) * frame.Width() - x0;
    const int iy = y - oy;
    if (iy < 0 || iy >= Image.Height() || ix0 >= ix1) {
      std::fill(row + x0, row + x1, back);
      continue;
    }
    std::fill(row + x0, row + ix0, back);
    std::memcpy(row + ix0, Image.Row(iy) + (ix0 - ox), sizeof(Color) * static_cast<size_t>(ix1 - ix0));
    std::fill(row + ix1, row + x1, back);
  }
}

// ChangedParts reads these three by position, so their order and number must match there.
void PictureBox::AddPaintState(PaintState& st) const {
  st.Add(Image.Version().first);
  st.Add(Image.Version().second);
  st.Add(Image.BackColor);
}

// Only the image's writes since, while it is the same image in the same back
// colour: an animation changes a few sprites' worth of a picture a tick.
bool PictureBox::ChangedParts(const PaintState& before, std::vector<Rect>& out) const {
  const auto v = Image.Version();
  if (before.values.size() != 3 || before.values[0] != v.first || before.values[2] != Image.BackColor)
    return false;
  return Image.ChangedSince({before.values[0], before.values[1]}, out);
}

// The text also depends on the screen's twips per pixel, which is set once
// before the window is first shown.
void Label::AddPaintState(PaintState& st) const {
  st.Add(static_cast<uint64_t>(Width));
  st.Add(static_cast<uint64_t>(Height));
  st.Add(ForeColor);
  st.Add(Border);
  // The size's bits are copied, not cast: 8.25 and 8.5 would both become 8 and a change be missed.
  uint64_t size;
  static_assert(sizeof size == sizeof TextFont.Size);
  std::memcpy(&size, &TextFont.Size, sizeof size);
  st.Add(size);
  st.Add(TextFont.Bold);
  // The zero byte keeps face and caption apart, so that "A" with "bc" differs from "Ab" with "c".
  st.text = TextFont.Face + '\0' + Caption;
}

void Shape::AddPaintState(PaintState& st) const {
  st.Add(static_cast<uint64_t>(Width));
  st.Add(static_cast<uint64_t>(Height));
  st.Add(BorderColor);
}

void Label::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  Surface view;  // the frame clipped to the label, drawn through a mask
  auto paintMask = [&](int x, int y, int w, int h, const std::vector<uint8_t>& mask, Color c) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (uint8_t a = mask[static_cast<size_t>(j) * w + i]; a && clip.Contains(x + i, y + j))
          frame.Set(x + i, y + j, Blend(frame.At(x + i, y + j), c, a));
  };
  int inset = 0;
  if (Border) {
    inset = 1;
    for (int x = ox; x < ox + Width; ++x) {
      if (clip.Contains(x, oy)) frame.Set(x, oy, kBlack);
      if (clip.Contains(x, oy + Height - 1)) frame.Set(x, oy + Height - 1, kBlack);
    }
    for (int y = oy; y < oy + Height; ++y) {
      if (clip.Contains(ox, y)) frame.Set(ox, y, kBlack);
      if (clip.Contains(ox + Width - 1, y)) frame.Set(ox + Width - 1, y, kBlack);
    }
  }
  if (!Caption.empty()) {
    const TextImage& img = RenderText(TextFont, Caption);
    // The text may be larger than the label; only the clip holds it in.
    paintMask(ox + inset + 1, oy + inset, img.Width, img.Height, img.Mask, ForeColor);
  }
}

// Only the outline is drawn, inside the bounds, and what lies beneath shows through the middle. A
// shape 6 pixels wide or less is all border.
void Shape::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  constexpr int kBorder = 3;
  for (int y = oy; y < oy + Height; ++y) {
    for (int x = ox; x < ox + Width; ++x) {
      bool edge = x < ox + kBorder || y < oy + kBorder || x >= ox + Width - kBorder ||
                  y >= oy + Height - kBorder;
      if (edge && clip.Contains(x, y)) frame.Set(x, y, BorderColor);
    }
  }
}

}  // namespace kel::platform
