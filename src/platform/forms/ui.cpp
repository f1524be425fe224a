#include "platform/forms/ui.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/forms/message_box_face.h"
#include "platform/host/resources.h"
#include "platform/forms/timer.h"

namespace kel::platform {

Ui::Ui(Backend& backend) : backend_(backend), window_("Frmmain", kWhite) {
  window_.Resize(kWidth, kHeight);
  window_.Cls();
}

Ui::~Ui() { backend_.SetFrameTest(nullptr); }

void Ui::SetDragFrame(const Control* frame) {
  if (!frame) {
    backend_.SetFrameTest(nullptr);
    return;
  }
  backend_.SetFrameTest([this, frame](int x, int y) { return PressReaches(frame, x, y); });
}

bool Ui::PressReaches(const Control* c, int x, int y) {
  // A box up, or a press held elsewhere (a chord goes to that control).
  if (!c || closed_ || modal_ || capture_) return false;
  Control* target = HitTest(window_, x, y, 0, 0);
  return target == c && target->EffectivelyEnabled();
}

Control* Ui::HitTest(Control& c, int x, int y, int ox, int oy) {
  if (!c.Visible || !Rect{ox, oy, c.Width, c.Height}.Contains(x, y)) return nullptr;
  const auto& kids = c.Children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Control* k = *it;
    if (Control* hit = HitTest(*k, x, y, ox + k->Left, oy + k->Top)) return hit;
  }
  return c.TakesMouse() ? &c : nullptr;
}

void Ui::Dispatch(const InputEvent& ev) {
  if (closed_) return;
  if (modal_) {
    DispatchToBox(ev);
    return;
  }
  auto local = [](Control* c, int x, int y, int& lx, int& ly) {
    int ox, oy;
    c->WindowOrigin(ox, oy);
    lx = x - ox;
    ly = y - oy;
  };
  int lx = 0, ly = 0;
  switch (ev.kind) {
    case InputEvent::MouseDown: {
      if (!clicking_ && OnMousePress) OnMousePress();
      Control* target = capture_;
      if (!target) {
        target = HitTest(window_, ev.x, ev.y, 0, 0);
        // A disabled control (or one under a disabled parent) swallows the press.
        if (!target || !target->EffectivelyEnabled()) {
          lastPressed_ = nullptr;
          return;
        }
        capture_ = target;
        captureButton_ = ev.button;
      }
      captureButtons_ |= ev.button;
      // Only the left button double-clicks; any other press is a plain one
      // and ends a left click's chance of becoming a double.
      const bool left = ev.button == kLeft;
      bool dbl = left && ev.clicks % 2 == 0 && target == lastPressed_;
      lastPressed_ = dbl || !left ? nullptr : target;
      local(target, ev.x, ev.y, lx, ly);
      target->OnMouseDown(*this, ev.button, lx, ly);
      if (closed_) return;
      if (dbl) {
        if (target->DblClick) target->DblClick();
      } else if (target->MouseDown) {
        target->MouseDown(ev.button, 0, static_cast<float>(lx) + ev.fx, static_cast<float>(ly) + ev.fy);
      }
      break;
    }
    case InputEvent::MouseUp: {
      Control* target = capture_;
      if (!target) return;
      captureButtons_ &= ~ev.button;
      if (captureButtons_ == 0) capture_ = nullptr;
      local(target, ev.x, ev.y, lx, ly);
      target->OnMouseUp(*this, ev.button, lx, ly);
      if (closed_) return;
      if (target->MouseUp)
        target->MouseUp(ev.button, 0, static_cast<float>(lx) + ev.fx, static_cast<float>(ly) + ev.fy);
      break;
    }
    case InputEvent::MouseMove: {
      Control* target = capture_;
      if (!target) {
        target = HitTest(window_, ev.x, ev.y, 0, 0);
        if (!target || !target->EffectivelyEnabled()) return;
      }
      local(target, ev.x, ev.y, lx, ly);
      target->OnMouseMove(*this, ev.buttons, lx, ly);
      if (closed_) return;
      if (target->MouseMove)
        target->MouseMove(ev.buttons, 0, static_cast<float>(lx) + ev.fx, static_cast<float>(ly) + ev.fy);
      break;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
      if (OnKey) OnKey(ev);
      break;
    case InputEvent::Wheel: {
      // To the control under the pointer or the nearest parent that scrolls.
      for (Control* c = HitTest(window_, ev.x, ev.y, 0, 0); c; c = c->Parent()) {
        if (c->MouseWheel) {
          c->MouseWheel(ev.wheel);
          break;
        }
      }
      break;
    }
    case InputEvent::Quit: Close(); break;
    case InputEvent::Redraw:
      exposed_ = true;
      dirty_ = true;
      break;
    case InputEvent::Moved:
      // Moved by the window manager: the next drag starts from there.
      winLeft_ = ev.x + ev.fx;
      winTop_ = ev.y + ev.fy;
      break;
    default: break;
  }
}

void Ui::AddTimer(Timer* t) { timers_.push_back(t); }

void Ui::RemoveTimer(Timer* t) {
  timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

uint64_t Ui::NextDue() const {
  uint64_t next = std::numeric_limits<uint64_t>::max();
  if (held_) return next;
  for (const Timer* t : timers_)
    if (t->Armed()) next = std::min(next, t->Due());
  return next;
}

void Ui::FireDueTimers() {
  // A modal box holds the timers, and so does a screen held over the window:
  // none fires until it is gone.
  if (closed_ || modal_ || held_) return;
  uint64_t now = Now();
  std::vector<Timer*> due;
  for (Timer* t : timers_)
    if (t->Armed() && t->Due() <= now) due.push_back(t);
  std::stable_sort(due.begin(), due.end(), [](Timer* a, Timer* b) { return a->Due() < b->Due(); });
  for (Timer* t : due) {
    if (closed_) return;
    // An earlier handler may have stopped or restarted it.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    if (t->Armed() && t->Due() <= now) t->Fire();
  }
}

const Surface& Ui::Compose() {
  // Only what changed since the last composition is painted again: while a
  // picture animates that is the board, a third of the window. A control
  // changed when its place or anything its painting reads did; a control
  // shown, hidden or restacked repaints everything.
  const Rect whole{0, 0, kWidth, kHeight};
  bool full = frame_.Width() != kWidth || frame_.Height() != kHeight;
  if (full) frame_.Resize(kWidth, kHeight, kWhite);
  std::vector<Painted> now;
  for (const PaintedControl& c : PaintOrder(window_, whole)) {
    now.push_back({c, {}});
    c.control->AddPaintState(now.back().state);
  }
  full = full || now.size() != painted_.size();
  DamageList dirty, parts;
  for (size_t i = 0; !full && i < now.size(); ++i) {
    const PaintedControl &a = painted_[i].at, &b = now[i].at;
    if (a.control != b.control) {
      full = true;
    } else if (a.ox != b.ox || a.oy != b.oy || !(a.clip == b.clip)) {
      dirty.Add(a.clip);
      dirty.Add(b.clip);
    } else if (!(painted_[i].state == now[i].state)) {
      parts.Clear();
      if (b.control->ChangedParts(painted_[i].state, parts)) {
        for (const Rect& p : parts) dirty.Add(Clip(Rect{p.x + b.ox, p.y + b.oy, p.w, p.h}, b.clip));
      } else {
        dirty.Add(b.clip);
      }
    }
  }
  if (full) {
    dirty.Clear();
    dirty.Add(whole);
  }
  for (const Rect& r : dirty) window_.PaintVisibleParts(frame_, r);
  changed_.Add(dirty);
  painted_ = std::move(now);
  return frame_;
}

void Ui::PresentIfDirty() {
  if (!dirty_ || !shown_ || closed_) return;
  dirty_ = false;
  const Surface& frame = Compose();
  if (exposed_) changed_.Add(Rect{0, 0, kWidth, kHeight});
  exposed_ = false;
  backend_.PresentChanged(frame, changed_);
  changed_.Clear();
  ++presents_;
}

void Ui::PresentNow() {
  if (!shown_ || closed_) return;
  dirty_ = false;
  backend_.PresentPaced(Compose());
  changed_.Clear();
  ++presents_;
}

int Ui::WaitTimeout() {
  uint64_t next = NextDue();
  if (next == std::numeric_limits<uint64_t>::max()) return -1;
  uint64_t now = Now();
  return next > now ? static_cast<int>(std::min<uint64_t>(next - now, 1u << 30)) : 0;
}

void Ui::Run() {
  while (!closed_) {
    PresentIfDirty();
    InputEvent ev;
    if (backend_.WaitEvent(ev, WaitTimeout())) {
      Dispatch(ev);
      while (!closed_ && backend_.PollEvent(ev)) Dispatch(ev);
    }
    FireDueTimers();
  }
}

int Ui::Turn() {
  if (turned_) {
    InputEvent ev;
    while (!closed_ && backend_.PollEvent(ev)) Dispatch(ev);
    FireDueTimers();
  }
  turned_ = true;
  if (closed_) return -1;
  PresentIfDirty();
  return WaitTimeout();
}

void Ui::Close() {
  if (closing_) return;
  closing_ = true;
  if (OnUnload) OnUnload();
  closed_ = true;
  capture_ = nullptr;
  backend_.CloseWindow();
  if (OnWindowGone) OnWindowGone();
  // The window is gone at once; the menu's sound still plays to its end.
  backend_.FinishSound();
}

void Ui::PlaySound(int id) {
  if (!soundOn_) return;
  if (keepSounds_) sounds_.push_back(id);
  Bytes b = LoadCustomResource(id, "QEB_SOUND");
  if (!b.empty()) backend_.PlaySound(b.data, b.size);
}

void Ui::SetSoundOn(bool on) {
  if (soundOn_ && !on) backend_.StopSound();
  soundOn_ = on;
}

std::vector<int> Ui::TakeSounds() {
  std::vector<int> out;
  out.swap(sounds_);
  return out;
}

void Ui::MessageBox(const std::string& text) {
  messages_.push_back(text);
  // One box at a time; nobody to answer it; or the window is gone.
  if (modal_ || closed_ || !backend_.WaitsForInput()) return;
  if (!box_) {
    std::fprintf(stderr, "kel: %s\n", text.c_str());
    return;
  }
  if (!boxAdded_) {
    window_.AddChild(box_.get());
    boxAdded_ = true;
  }
  box_->Set(text, kWidth, kHeight);
  box_->BringToFront();
  box_->Visible = true;
  // A press in progress is over for the game: its release goes nowhere.
  capture_ = nullptr;
  captureButtons_ = 0;
  lastPressed_ = nullptr;
  modal_ = true;
  if (!shown_) ShowWindow();
  dirty_ = true;
  while (modal_ && !closed_) {
    PresentIfDirty();
    InputEvent ev;
    if (backend_.WaitEvent(ev, -1)) Dispatch(ev);
  }
  modal_ = false;
  box_->Visible = false;
  box_->SetPressed(false);
  // A press on OK still held (Enter took the box first) belongs to nobody.
  captureButtons_ = 0;
  dirty_ = true;
}

void Ui::DispatchToBox(const InputEvent& ev) {
  auto onButton = [&] {
    const Rect& b = box_->Button();
    return b.Contains(ev.x - box_->Left, ev.y - box_->Top);
  };
  switch (ev.kind) {
    case InputEvent::MouseDown:
      if (ev.button == kLeft && onButton()) {
        captureButtons_ = kLeft;  // the box's own press
        box_->SetPressed(true);
      }
      break;
    case InputEvent::MouseMove:
      // Held on OK it shows pressed; slid off, it springs back.
      if (captureButtons_ == kLeft) box_->SetPressed(onButton());
      break;
    case InputEvent::MouseUp:
      if (ev.button == kLeft && captureButtons_ == kLeft) {
        captureButtons_ = 0;
        if (onButton()) modal_ = false;
        box_->SetPressed(false);
      }
      break;
    case InputEvent::KeyDown:
      if (ev.key == kKeyReturn || ev.key == kKeyKeypadEnter) modal_ = false;
      break;
    case InputEvent::Quit:
      // Leave the box and let the window close (also when the box was
      // shown by the exit step itself, which then just goes on).
      modal_ = false;
      Close();
      break;
    case InputEvent::Redraw: exposed_ = true; break;
    default: break;
  }
  dirty_ = true;
}

void Ui::Click(int x, int y, int button) {
  // A key never joins a chord of the mouse's.
  if (closed_ || modal_ || capture_) return;
  clicking_ = true;
  InputEvent ev;
  ev.kind = InputEvent::MouseDown;
  ev.x = x;
  ev.y = y;
  ev.button = button;
  ev.buttons = button;
  Dispatch(ev);
  if (capture_) {
    ev.kind = InputEvent::MouseUp;
    ev.buttons = 0;
    Dispatch(ev);
  }
  clicking_ = false;
  // A key's press is never the first half of a double click.
  lastPressed_ = nullptr;
}

void Ui::UseMessageBox(std::unique_ptr<MessageBoxFace> box) {
  // Once shown, the box stays: the window keeps its children for good.
  if (!box || boxAdded_) return;
  box_ = std::move(box);
  box_->Visible = false;
}

const MessageBoxFace* Ui::MessageBoxShown() const { return modal_ ? box_.get() : nullptr; }

void Ui::PlaceWindow(double left, double top) {
  winLeft_ = left;
  winTop_ = top;
  backend_.PlaceWindow(left, top);
}

bool Ui::SetScale(int n) {
  const ScaleRange range = backend_.Scales();
  if (range.largest <= 0) return false;
  n = std::clamp(n, 1, range.largest);
  const int from = backend_.Scale();
  if (n == from) return false;
  const WindowPlace at = RescaledPlace(winLeft_, winTop_, from, n, kWidth, kHeight, range.usable);
  backend_.SetScale(n);
  PlaceWindow(at.left, at.top);
  exposed_ = true;
  dirty_ = true;
  return true;
}

void Ui::ShowWindow() {
  shown_ = true;
  dirty_ = true;
  PresentIfDirty();
  backend_.ShowWindow();
}

}  // namespace kel::platform
