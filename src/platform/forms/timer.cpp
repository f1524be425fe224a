#include "platform/forms/timer.h"

#include "platform/forms/ui.h"

namespace kel::platform {

Timer::Timer(Ui& ui, std::string name) : Name(std::move(name)), ui_(ui) { ui_.AddTimer(this); }

Timer::~Timer() { ui_.RemoveTimer(this); }

void Timer::SetEnabled(bool on) {
  if (on && !enabled_) due_ = ui_.Now() + static_cast<uint64_t>(interval_);
  enabled_ = on;
}

void Timer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  due_ = ui_.Now() + static_cast<uint64_t>(interval_);
}

void Timer::Fire() {
  // The next tick counts from now: a late timer fires once.
  due_ = ui_.Now() + static_cast<uint64_t>(interval_);
  if (Tick) Tick();
}

}  // namespace kel::platform
