#include "platform/web/web_backend.h"

#include <emscripten.h>

namespace kel::platform {

namespace {

// The page's side of each call lives in web/page.js as Module.kel.

EM_JS(double, kel_now, (), { return performance.now(); });
EM_JS(int, kel_wall_second, (), { return new Date().getSeconds(); });
EM_JS(double, kel_clock_seed, (), { return Date.now(); });
EM_JS(int, kel_take, (int* out), { return Module.kel.take(out); });
EM_ASYNC_JS(void, kel_wait, (int timeoutMs), { await Module.kel.wait(timeoutMs); });
EM_ASYNC_JS(void, kel_next_frame, (), { await Module.kel.nextFrame(); });
EM_JS(void, kel_present, (const uint32_t* pixels, int width, int height, const int* rects, int count),
      { Module.kel.present(pixels, width, height, rects, count); });
EM_JS(void, kel_sound, (const uint8_t* wav, int size), { Module.kel.sound(wav, size); });
EM_JS(void, kel_stop_sound, (), { Module.kel.stopSound(); });
EM_JS(int, kel_screen_width, (), { return screen.width | 0; });
EM_JS(int, kel_screen_height, (), { return screen.height | 0; });
EM_JS(void, kel_show, (), { Module.kel.show(); });
EM_JS(void, kel_closed, (), { Module.kel.closed(); });
EM_JS(void, kel_persist, (), { Module.kel.persist(); });

}  // namespace

WebBackend::WebBackend() : start_(kel_now()) {}

uint64_t WebBackend::NowMs() { return static_cast<uint64_t>(kel_now() - start_); }
int WebBackend::WallSecond() { return kel_wall_second(); }
uint64_t WebBackend::ClockSeed() { return static_cast<uint64_t>(kel_clock_seed()); }

bool WebBackend::PollEvent(InputEvent& ev) {
  int v[10];
  if (!kel_take(v)) return false;
  ev = InputEvent{};
  // page.js has the kinds, keys and modifiers generated from the game's
  // own lists; a kind out of range is no event.
  ev.kind = v[0] >= InputEvent::None && v[0] <= InputEvent::KeyUp ? static_cast<InputEvent::Kind>(v[0])
                                                                  : InputEvent::None;
  ev.x = v[1];
  ev.y = v[2];
  ev.button = v[3];
  ev.buttons = v[4];
  ev.clicks = v[5];
  ev.key = KnownKey(v[6]) ? v[6] : kKeyOther;
  ev.mods = v[7] & kModAll;
  ev.repeat = v[8] != 0;
  ev.wheel = v[9];
  return true;
}

bool WebBackend::WaitEvent(InputEvent& ev, int timeoutMs) {
  if (PollEvent(ev)) return true;
  // The records the game wrote reach the storage as it writes them (the
  // page watches the records folder); what it made without writing, such as
  // a first start's empty records, goes before the wait.
  Persist();
  if (timeoutMs == 0) return false;
  kel_wait(timeoutMs);
  return PollEvent(ev);
}

void WebBackend::Present(const Surface& frame) {
  const Rect whole{0, 0, frame.Width(), frame.Height()};
  SendRects(frame, &whole, &whole + 1);
}

void WebBackend::PresentChanged(const Surface& frame, const DamageList& changed) {
  SendRects(frame, changed.begin(), changed.end());
}

// The canvas's bytes (R, G, B, A) of each rectangle are made here, where a
// loop costs a fraction of the page's, and the page puts them as they are.
template <typename It>
void WebBackend::SendRects(const Surface& frame, It first, It last) {
  const int w = frame.Width(), h = frame.Height();
  if (rgba_.size() != static_cast<size_t>(w) * h) rgba_.assign(static_cast<size_t>(w) * h, 0);
  rects_.clear();
  const uint32_t* src = frame.Pixels().data();
  for (It it = first; it != last; ++it) {
    const Rect c = Clip(*it, Rect{0, 0, w, h});
    if (c.Empty()) continue;
    for (int y = c.y; y < c.y + c.h; ++y) {
      const uint32_t* s = src + static_cast<size_t>(y) * w + c.x;
      uint32_t* d = rgba_.data() + static_cast<size_t>(y) * w + c.x;
      for (int x = 0; x < c.w; ++x) {
        const uint32_t v = s[x];  // 0x00RRGGBB
        d[x] = 0xFF000000u | (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu);
      }
    }
    rects_.insert(rects_.end(), {c.x, c.y, c.w, c.h});
  }
  if (rects_.empty()) return;
  kel_present(rgba_.data(), w, h, rects_.data(), static_cast<int>(rects_.size() / 4));
}

void WebBackend::PresentPaced(const Surface& frame) {
  Present(frame);
  kel_next_frame();
}

void WebBackend::PlaySound(const uint8_t* wav, size_t size) {
  if (wav && size > 0) kel_sound(wav, static_cast<int>(size));
}

void WebBackend::StopSound() { kel_stop_sound(); }

ScreenInfo WebBackend::Screen() {
  ScreenInfo s;
  s.width = kel_screen_width();
  s.height = kel_screen_height();
  return s;
}

// The page places the canvas.
void WebBackend::PlaceWindow(double, double) {}

void WebBackend::ShowWindow() { kel_show(); }

void WebBackend::CloseWindow() {
  Persist();
  kel_closed();
}

// The page tells the player, once, when the storage refuses.
void WebBackend::Persist() { kel_persist(); }

}  // namespace kel::platform
