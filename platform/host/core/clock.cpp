/*
 * Keeps time in 100 ns ticks, either as a counter that AdvanceTo moves or as the steady clock's
 * distance from construction.
 */
#include "platform/host/core/clock.h"

#include <thread>

namespace host {

VirtualClock::VirtualClock(bool wallClock) : wallClock_(wallClock), start_(std::chrono::steady_clock::now()) {}

UINT64 VirtualClock::Now() const {
  if (!wallClock_) return virtualNow_;
  auto elapsed = std::chrono::steady_clock::now() - start_;
  // Nanoseconds divided by 100 give ticks, so 1,500 ns reads as 15.
  return static_cast<UINT64>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100);
}

void VirtualClock::AdvanceTo(UINT64 when) {
  if (!wallClock_) {
    if (when > virtualNow_) virtualNow_ = when;
    return;
  }
  UINT64 now = Now();
  if (when > now) std::this_thread::sleep_for(std::chrono::nanoseconds((when - now) * 100));
}

}  // namespace host
