// The test backend: no window, virtual time, injected events. The wall
// clock's second is (start second + floor(time / 1000)) mod 60.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/backend.h"

namespace kel::platform {

class HeadlessBackend : public Backend {
 public:
  ScreenInfo Settings;
  int StartSecond = 0;

  uint64_t NowMs() override { return now_; }
  int WallSecond() override { return static_cast<int>((StartSecond + now_ / 1000) % 60); }
  uint64_t ClockSeed() override { return now_; }
  void SetNow(uint64_t ms) { now_ = ms; }

  // Called when a wait finds no event queued: it may feed more input (or
  // close the window). Without it nothing ever waits for input.
  std::function<void()> Idle;

  void Push(const InputEvent& ev) { queue_.push_back(ev); }
  bool WaitEvent(InputEvent& ev, int) override {
    if (queue_.empty() && Idle) Idle();
    return PollEvent(ev);
  }
  bool PollEvent(InputEvent& ev) override {
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    return true;
  }

  void Present(const Surface& frame) override { last_ = frame; }
  void PresentPaced(const Surface& frame) override { last_ = frame; }
  const Surface& LastFrame() const { return last_; }

  void PlaySound(const uint8_t*, size_t) override {}
  bool WaitsForInput() override { return static_cast<bool>(Idle); }

  // The window's sizes on a screen of Settings' size, whose own scale is
  // StandardScale (2 for a high-density one). Shown larger, the screen is
  // one of game pixels, as the real window's is.
  int StandardScale = 1;
  ScaleRange Scales() override {
    const int largest = LargestScale(Settings.width, Settings.height, kWindowWidth, kWindowHeight);
    return {std::clamp(StandardScale, 1, largest), largest, Rect{0, 0, Settings.width, Settings.height}};
  }
  int Scale() override { return scale_ > 0 ? scale_ : Scales().standard; }
  void SetScale(int n) override { scale_ = n; }
  ScreenInfo Screen() override {
    ScreenInfo s = Settings;
    s.width /= Scale();
    s.height /= Scale();
    return s;
  }
  void PlaceWindow(double, double) override {}
  void ShowWindow() override { shown_ = true; }
  void CloseWindow() override { closed_ = true; }
  bool Shown() const { return shown_; }
  bool WindowClosed() const { return closed_; }

 private:
  uint64_t now_ = 0;
  std::deque<InputEvent> queue_;
  Surface last_;
  int scale_ = 0;  // 0: the screen's own
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace kel::platform
