// The controls the window is built from: picture surfaces, transparent
// labels, frame shapes and a horizontal scroll bar, in a parent/child tree.
// Coordinates are pixels relative to the parent.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace kel::platform {

class Ui;

using MouseHandler = std::function<void(int button, int shift, float x, float y)>;

// Everything a control's own painting depends on besides its place, so that
// the window can tell from one present to the next what must be painted
// again. Each kind of control adds what its PaintSelf reads.
struct PaintState {
  std::vector<uint64_t> values;
  std::string text;
  void Add(uint64_t v) { values.push_back(v); }
  bool operator==(const PaintState&) const = default;
};

class Control {
 public:
  explicit Control(std::string name) : Name(std::move(name)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::string Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  bool Enabled = true;

  void Move(int left, int top, int width, int height);
  void Move(int left, int top) { Move(left, top, Width, Height); }

  Control* Parent() const { return parent_; }
  // Children are kept back to front; a new child goes on top.
  void AddChild(Control* child);
  void BringToFront();
  const std::vector<Control*>& Children() const { return children_; }

  // Enabled and every parent enabled.
  bool EffectivelyEnabled() const;
  // Top-left in window pixels.
  void WindowOrigin(int& x, int& y) const;

  // Whether the control takes mouse events (shapes let them through).
  virtual bool TakesMouse() const { return true; }

  // Paint self then children onto the window frame; (ox, oy) is this
  // control's origin in the frame, clip the visible window area.
  void Paint(Surface& frame, int ox, int oy, const Rect& clip) const;
  // The same picture as Paint from the window's root, but nothing is
  // painted where an opaque picture box painted later covers it.
  void PaintVisibleParts(Surface& frame, const Rect& clip) const;
  // Whether PaintSelf sets every pixel of its rectangle.
  virtual bool Opaque() const { return false; }
  // What PaintSelf depends on besides the place (nothing, for a bare control).
  virtual void AddPaintState(PaintState&) const {}
  // When only part of it changed since it was painted with `before` (its
  // own coordinates), adds that part and says so; false: repaint it all.
  virtual bool ChangedParts(const PaintState& before, DamageList& out) const {
    (void)before;
    (void)out;
    return false;
  }

  MouseHandler MouseDown, MouseUp, MouseMove;
  std::function<void()> DblClick;
  // The wheel turned over it (or over a child without a handler of its own).
  std::function<void(int notches)> MouseWheel;

  // Built-in behaviour before the handlers (the scroll bar's own buttons).
  virtual void OnMouseDown(Ui&, int button, int x, int y);
  virtual void OnMouseUp(Ui&, int button, int x, int y);
  virtual void OnMouseMove(Ui&, int buttons, int x, int y);

 protected:
  virtual void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const;

 private:
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
};

// A picture surface with a retained image.
class PictureBox : public Control {
 public:
  explicit PictureBox(std::string name, Color back = kWindowColor);
  // The retained image; its back colour is the control's.
  Surface Image;
  bool AutoSize = false;

  void SetBackColor(Color c) { Image.BackColor = c; }
  // Clear the picture: the back colour everywhere.
  void Cls() { Image.Clear(); }
  // Load a bitmap at (0, 0); an auto-sized box takes its size.
  void SetPicture(const Surface& bitmap);
  // The same, keeping the bitmap's pixels when it fits the box as it is.
  void SetPicture(Surface&& bitmap);
  // Keep the image the size of the control.
  void Resize(int width, int height);
  bool Opaque() const override { return true; }
  void AddPaintState(PaintState& st) const override;
  bool ChangedParts(const PaintState& before, DamageList& out) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;
};

// Another surface's picture, shown as it is at each paint and painted again
// where it changes (a look at a work surface); black where it does not
// reach. It lets the mouse through.
class SurfaceView : public Control {
 public:
  explicit SurfaceView(std::string name) : Control(std::move(name)) {}
  const Surface* Source = nullptr;  // must outlive the view; none shows black
  bool TakesMouse() const override { return false; }
  bool Opaque() const override { return true; }
  void AddPaintState(PaintState& st) const override;
  bool ChangedParts(const PaintState& before, DamageList& out) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;
};

// A transparent label: optional text and a thin border.
class Label : public Control {
 public:
  explicit Label(std::string name) : Control(std::move(name)) {}
  std::string Caption;
  Color ForeColor = kBlack;
  Font TextFont;
  bool Border = false;
  void AddPaintState(PaintState& st) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;
};

// A frame: a 3-pixel border drawn inside its rectangle, no fill.
class Shape : public Control {
 public:
  explicit Shape(std::string name, Color border) : Control(std::move(name)), BorderColor(border) {}
  Color BorderColor;
  bool TakesMouse() const override { return false; }
  void AddPaintState(PaintState& st) const override;

 protected:
  void PaintSelf(Surface& frame, int ox, int oy, const Rect& clip) const override;
};

// A visible control as the window paints it: its origin and its rectangle
// cut by every parent's, in window pixels.
struct PaintedControl {
  const Control* control;
  int ox, oy;
  Rect clip;
};

// Paint order below root (root at (0, 0)): a control, then its children back
// to front; the hidden and the wholly clipped left out.
std::vector<PaintedControl> PaintOrder(const Control& root, const Rect& clip);

}  // namespace kel::platform
