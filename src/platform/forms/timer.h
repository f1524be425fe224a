// A timer kept by the event loop: no threads. A late timer fires once, not
// once per missed interval.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kel::platform {

class Ui;

class Timer {
 public:
  Timer(Ui& ui, std::string name);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::string Name;
  std::function<void()> Tick;

  bool Enabled() const { return enabled_; }
  // Switching on (or changing the interval of a running timer) restarts the countdown.
  void SetEnabled(bool on);
  int Interval() const { return interval_; }
  void SetInterval(int ms);

  // Loop internals.
  bool Armed() const { return enabled_ && interval_ > 0; }
  uint64_t Due() const { return due_; }
  void Fire();

 private:
  Ui& ui_;
  bool enabled_ = false;
  int interval_ = 0;
  uint64_t due_ = 0;
};

}  // namespace kel::platform
