// The event loop and the window: input dispatch (hit test, capture, double
// clicks), timers, repaint and the services the game asks of the platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/backend.h"
#include "platform/forms/controls.h"
#include "core/random.h"
#include "platform/gfx/surface.h"

namespace kel::platform {

class Timer;
class MessageBoxFace;

class Ui {
 public:
  static constexpr int kWidth = kWindowWidth;
  static constexpr int kHeight = kWindowHeight;

  explicit Ui(Backend& backend);
  ~Ui();

  Backend& GetBackend() { return backend_; }
  // The window's client area: every control hangs below it.
  PictureBox& Window() { return window_; }

  uint64_t Now() { return backend_.NowMs(); }
  int WallSecond() { return backend_.WallSecond(); }
  uint64_t ClockSeed() { return backend_.ClockSeed(); }
  Random& Rng() { return rng_; }

  // Input.
  void Dispatch(const InputEvent& ev);
  // A press and release of `button` at window pixel (x, y) on behalf of a
  // key: hit-tested and handled exactly as the mouse's, but not taken for
  // a mouse press by OnMousePress, and never half of a double click.
  void Click(int x, int y, int button);
  // Keys pressed and let go, outside a message box; and every press of the
  // real mouse.
  std::function<void(const InputEvent&)> OnKey;
  std::function<void()> OnMousePress;
  // The control that took the press still held (null: none). The button
  // of the press that began the latest capture (the first of a chord); it
  // stays readable in the handler of the release that ends the capture.
  const Control* Captured() const { return capture_; }
  int CaptureButton() const { return captureButton_; }

  // Timers.
  void AddTimer(Timer* t);
  void RemoveTimer(Timer* t);
  // Earliest due time of an armed timer, or UINT64_MAX (also while they
  // are held).
  uint64_t NextDue() const;
  // Fire every timer due by now, earliest first, each once.
  void FireDueTimers();
  // Holds every timer, as a message box does, for a screen the game keeps
  // over the window meanwhile (its help): none fires, and the loop waits
  // for input alone. Let go, a timer that fell due fires once.
  void HoldTimers(bool hold) { held_ = hold; }
  bool TimersHeld() const { return held_ || modal_; }

  // Repaint: mark the window; the loop presents once after the handlers.
  void Refresh() { dirty_ = true; }
  void PresentIfDirty();
  // Present at once, paced by the display: every frame is seen.
  void PresentNow();
  const Surface& Compose();
  int Presents() const { return presents_; }

  // The real loop: wait for input or the next timer, until closed.
  void Run();
  // The same loop for a host whose own event loop calls back (the
  // browser): one turn handles the input waiting and the timers due, then
  // presents, and gives how long the host may wait before the next turn,
  // in ms (-1: until input comes). The first turn, before any wait, only
  // presents.
  int Turn();

  // Unload: runs the exit step once, then closes the window.
  std::function<void()> OnUnload;
  // Once the window is gone and the exit step has written every record,
  // before the last sound has played out.
  std::function<void()> OnWindowGone;
  void Close();
  bool Closed() const { return closed_; }

  // Services.
  // Plays nothing while the sound is off; turning it off silences the one
  // playing.
  void PlaySound(int id);
  void SetSoundOn(bool on);
  bool SoundOn() const { return soundOn_; }
  // The sounds started are listed only when asked for (the scripted
  // driver reads them); a long game would otherwise gather them for ever.
  void KeepSounds(bool keep) { keepSounds_ = keep; }
  std::vector<int> TakeSounds();
  // A modal box over the window, captioned "Kel", with the text and an OK
  // button that a left click or Enter presses. Served by a loop of its own
  // that takes all input and keeps the window painted; the timers wait.
  // Closing the window leaves it too. Where nobody can answer (a backend
  // that does not wait for input) it is taken as read at once; with no box
  // given, the text goes to stderr.
  void MessageBox(const std::string& text);
  const std::vector<std::string>& Messages() const { return messages_; }
  bool ShowingMessage() const { return modal_; }
  // The box to show them in (the game's).
  void UseMessageBox(std::unique_ptr<MessageBoxFace> box);
  // The box on show, for tests; null when none is.
  const MessageBoxFace* MessageBoxShown() const;

  // Window placement, in screen pixels.
  // A fraction where the window is shown larger than the game's pixels.
  double WindowLeft() const { return winLeft_; }
  double WindowTop() const { return winTop_; }
  void PlaceWindow(double left, double top);
  // Shows every game pixel as an n x n block, n within the backend's range
  // (ScaleRange): the window's middle stays where it was, inside the
  // usable area, and the whole window is sent again. False when nothing
  // changed (the same size, or one not the game's to choose).
  bool SetScale(int n);
  int Scale() { return backend_.Scale(); }
  void ShowWindow();
  // The control a left press drags the window by (null: none): where the
  // window manager moves windows itself, such a press is its move.
  void SetDragFrame(const Control* frame);
  // Whether a left press at window pixel (x, y) would be taken by `c`.
  bool PressReaches(const Control* c, int x, int y);

 private:
  Control* HitTest(Control& c, int x, int y, int ox, int oy);
  void DispatchToBox(const InputEvent& ev);
  // How long the loop may wait for input before a timer is due (-1: for ever).
  int WaitTimeout();

  Backend& backend_;
  PictureBox window_;
  Random rng_;
  std::vector<Timer*> timers_;
  bool dirty_ = true;
  bool exposed_ = false;  // the next present sends the whole window
  // What the last composition painted, control by control, to find what
  // the next one must paint again; and the rectangles painted since the
  // last present, for the backend.
  struct Painted {
    PaintedControl at;
    PaintState state;
  };
  std::vector<Painted> painted_;
  DamageList changed_;
  int presents_ = 0;
  bool closed_ = false;
  bool closing_ = false;
  bool turned_ = false;  // Turn: a wait has come before this turn
  Surface frame_;
  Control* capture_ = nullptr;
  int captureButtons_ = 0;
  int captureButton_ = 0;
  Control* lastPressed_ = nullptr;
  bool clicking_ = false;  // Click is pressing on a key's behalf
  std::vector<int> sounds_;
  bool keepSounds_ = false;
  bool soundOn_ = true;
  std::unique_ptr<MessageBoxFace> box_;
  bool boxAdded_ = false;  // the box is among the window's children
  bool modal_ = false;
  bool held_ = false;
  std::vector<std::string> messages_;
  double winLeft_ = 0, winTop_ = 0;
  bool shown_ = false;
};

}  // namespace kel::platform
