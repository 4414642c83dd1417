// The platform clock in 100 ns units. In virtual mode time moves only when told to, so
// long waits cost nothing; in wall-clock mode it follows real time and waiting sleeps.
#pragma once
#include <chrono>

#include "uefi/uefi.h"

namespace host {

constexpr UINT64 kTicksPerMicrosecond = 10;
constexpr UINT64 kTicksPerSecond = 10'000'000;

class VirtualClock {
 public:
  explicit VirtualClock(bool wallClock);

  bool IsWallClock() const { return wallClock_; }
  UINT64 Now() const;
  // Moves the clock forward to `when` (never backwards); sleeps in wall-clock mode.
  void AdvanceTo(UINT64 when);

 private:
  bool wallClock_;
  UINT64 virtualNow_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace host
