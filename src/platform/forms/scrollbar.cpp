/*
 * Turns presses, drags and held buttons on a horizontal bar into changes of its model's value, and
 * paints the bar from that model. A press is sorted into a part by x alone; arrows and track step
 * at once and then repeat on a timer, while the thumb follows the pointer. Hit testing, dragging
 * and painting share one thumb geometry, so what is drawn is what responds.
 */
#include "platform/forms/scrollbar.h"

#include <algorithm>

#include "platform/forms/ui.h"

namespace kel::platform {

namespace {
constexpr Color kTrack = 0xE4DCD0;
constexpr Color kFace = 0xC8B496;
constexpr Color kLight = 0xF4ECDC;
constexpr Color kDark = 0x6E5236;
constexpr Color kGlyph = 0x3C2814;
constexpr int kRepeatDelay = 350;
constexpr int kRepeatRate = 50;
}  // namespace

// Clamping comes before the comparison, so a step against either end raises no Change.
void HScrollBar::SetValue(int v) {
  v = Model.Clamp(v);
  if (v == Model.Value) return;
  Model.Value = v;
  if (Change) Change();
}

// The cap at a third of the width leaves room for the track on a narrow bar.
int HScrollBar::ArrowWidth() const { return std::min(Height, Width / 3); }

Rect HScrollBar::ThumbRect() const {
  int aw = ArrowWidth();
  int track = Width - 2 * aw;
  int range = Model.Max - Model.Min;
  // With a track of 168, a range of 100 and a LargeChange of 20 the thumb is 168 * 20 / 120 = 28
  // wide.
  int thumb = range > 0 ? std::max(8, track * Model.LargeChange / (range + Model.LargeChange)) : track;
  thumb = std::min(thumb, track);
  int left = aw + (range > 0 ? (track - thumb) * (Model.Value - Model.Min) / range : 0);
  return Rect{left, 0, thumb, Height};
}

// Inverse of ThumbRect, rounded to the nearest value: with arrows of 16, 140 free pixels and a
// range of 0 to 100, left 86 gives (70 * 100 + 70) / 140 = 50.
int HScrollBar::ValueAtThumbLeft(int thumbLeft) const {
  int aw = ArrowWidth();
  Rect t = ThumbRect();
  int free = Width - 2 * aw - t.w;
  if (free <= 0) return Model.Min;
  int range = Model.Max - Model.Min;
  int pos = std::clamp(thumbLeft - aw, 0, free);
  return Model.Min + (pos * range + free / 2) / free;
}

HScrollBar::Part HScrollBar::HitPart(int x) const {
  int aw = ArrowWidth();
  if (x < aw) return Part::LeftArrow;
  if (x >= Width - aw) return Part::RightArrow;
  Rect t = ThumbRect();
  if (x < t.x) return Part::PageLeft;
  if (x >= t.x + t.w) return Part::PageRight;
  return Part::Thumb;
}

void HScrollBar::Step() {
  switch (held_) {
    case Part::LeftArrow: SetValue(Model.Value - Model.SmallChange); break;
    case Part::RightArrow: SetValue(Model.Value + Model.SmallChange); break;
    case Part::PageLeft:
      // Paging stops once the thumb has reached the pointer.
      if (HitPart(pointerX_) == Part::PageLeft) SetValue(Model.Value - Model.LargeChange);
      break;
    case Part::PageRight:
      if (HitPart(pointerX_) == Part::PageRight) SetValue(Model.Value + Model.LargeChange);
      break;
    default: break;
  }
}

void HScrollBar::OnMouseDown(Ui& ui, int button, int x, int) {
  if (button != kLeft) return;
  pointerX_ = x;
  held_ = HitPart(x);
  if (held_ == Part::Thumb) {
    // Remembering where the thumb was gripped keeps it from jumping to the pointer on the first
    // move.
    dragOffset_ = x - ThumbRect().x;
    dragStartValue_ = Model.Value;
    return;
  }
  Step();
  if (!repeat_) {
    repeat_ = std::make_unique<Timer>(ui, Name + ".repeat");
    repeat_->Tick = [this] {
      // The first tick comes after the long delay; from then on the short interval applies, so
      // each press must set the delay again.
      repeat_->SetInterval(kRepeatRate);
      Step();
    };
  }
  repeat_->SetInterval(kRepeatDelay);
  repeat_->SetEnabled(true);
  ui.Refresh();
}

void HScrollBar::OnMouseMove(Ui& ui, int, int x, int) {
  pointerX_ = x;
  if (held_ != Part::Thumb) return;
  int v = Model.Clamp(ValueAtThumbLeft(x - dragOffset_));
  if (v != Model.Value) {
    // Written past SetValue on purpose: a drag raises Scroll as it goes, and Change waits for the
    // release.
    Model.Value = v;
    if (Scroll) Scroll();
    ui.Refresh();
  }
}

void HScrollBar::OnMouseUp(Ui& ui, int button, int, int) {
  if (button != kLeft) return;
  // A drag that ends on its starting value raises no Change.
  if (held_ == Part::Thumb && Model.Value != dragStartValue_ && Change) Change();
  held_ = Part::None;
  if (repeat_) repeat_->SetEnabled(false);
  ui.Refresh();
}

// Ui::Compose repaints the bar when this state differs, so whatever PaintSelf reads must be added
// here.
void HScrollBar::AddPaintState(PaintState& st) const {
  for (int v : {Width, Height, Model.Min, Model.Max, Model.Value, Model.SmallChange, Model.LargeChange,
                static_cast<int>(held_)})
    st.Add(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

void HScrollBar::PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const {
  auto fill = [&](int x, int y, int w, int h, Color c) {
    frame.FillRect(Rect{ox + x, oy + y, w, h}, c, clip);
  };
  auto bevel = [&](int x, int w, bool pressed) {
    fill(x, 0, w, Height, kFace);
    fill(x, 0, w, 1, pressed ? kDark : kLight);
    fill(x, 0, 1, Height, pressed ? kDark : kLight);
    fill(x, Height - 1, w, 1, pressed ? kLight : kDark);
    fill(x + w - 1, 0, 1, Height, pressed ? kLight : kDark);
  };
  fill(0, 0, Width, Height, kTrack);
  int aw = ArrowWidth();
  bevel(0, aw, held_ == Part::LeftArrow);
  bevel(Width - aw, aw, held_ == Part::RightArrow);
  // Arrow glyphs: small triangles.
  int cy = Height / 2;
  // Columns 1, 3, 5 and 7 pixels high, mirrored for the right arrow.
  for (int i = 0; i < 4; ++i) {
    fill(aw / 2 - 2 + i, cy - i, 1, 2 * i + 1, kGlyph);
    fill(Width - aw / 2 + 1 - i, cy - i, 1, 2 * i + 1, kGlyph);
  }
  Rect t = ThumbRect();
  bevel(t.x, t.w, false);
}

}  // namespace kel::platform
