// A horizontal scroll bar drawn by us. The model (value, range, steps) is
// plain data so it can be tested without pixels; the control adds the arrow
// buttons, the track and the thumb, with auto-repeat while held.
#pragma once

#include <functional>
#include <memory>

#include "platform/forms/controls.h"
#include "platform/forms/timer.h"

namespace kel::platform {

struct ScrollModel {
  int Min = 0;
  int Max = 0;
  int Value = 0;
  int SmallChange = 1;
  int LargeChange = 1;
  int Clamp(int v) const { return v < Min ? Min : (v > Max ? Max : v); }
};

class HScrollBar : public Control {
 public:
  explicit HScrollBar(std::string name) : Control(std::move(name)) {}

  ScrollModel Model;
  // After every change of Value, also one set by code.
  std::function<void()> Change;
  // While the thumb is dragged.
  std::function<void()> Scroll;

  int Value() const { return Model.Value; }
  void SetValue(int v);

  // Geometry, in the bar's own pixels.
  int ArrowWidth() const;
  Rect ThumbRect() const;

  void OnMouseDown(Ui& ui, int button, int x, int y) override;
  void OnMouseUp(Ui& ui, int button, int x, int y) override;
  void OnMouseMove(Ui& ui, int buttons, int x, int y) override;
  void AddPaintState(PaintState& st) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;

 private:
  enum class Part { None, LeftArrow, RightArrow, PageLeft, PageRight, Thumb };
  Part HitPart(int x) const;
  void Step();
  int ValueAtThumbLeft(int thumbLeft) const;

  Part held_ = Part::None;
  int pointerX_ = 0;
  int dragOffset_ = 0;
  int dragStartValue_ = 0;
  std::unique_ptr<Timer> repeat_;
};

}  // namespace kel::platform
