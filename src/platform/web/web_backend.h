// The browser's backend: the page's canvas, its pointer, touch and key
// input, the browser's event loop for the timers and Web Audio for the
// sounds. The loop waits by handing control back to
// the browser (the build suspends the program while it waits), so nothing
// spins and nothing is drawn while nothing changes. The page's side is in
// web/page.js.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/backend.h"

namespace kel::platform {

class WebBackend : public Backend {
 public:
  WebBackend();

  uint64_t NowMs() override;
  int WallSecond() override;
  uint64_t ClockSeed() override;

  bool WaitEvent(InputEvent& ev, int timeoutMs) override;
  bool PollEvent(InputEvent& ev) override;

  void Present(const Surface& frame) override;
  void PresentChanged(const Surface& frame, const DamageList& changed) override;
  void PresentPaced(const Surface& frame) override;

  void PlaySound(const uint8_t* wav, size_t size) override;
  void StopSound() override;

  ScreenInfo Screen() override;
  void PlaceWindow(double left, double top) override;
  void ShowWindow() override;
  void CloseWindow() override;

  // Copies the records folder into the browser's storage where it changed.
  void Persist();

 private:
  template <typename It>
  void SendRects(const Surface& frame, It first, It last);

  double start_ = 0;
  std::vector<uint32_t> rgba_;  // the window as the canvas takes it
  std::vector<int> rects_;
};

}  // namespace kel::platform
