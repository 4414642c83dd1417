// The virtual real-time clock behind GetTime / SetTime: a calendar time that advances
// with the platform clock.
#pragma once
#include <cstdint>

#include "uefi/uefi.h"

namespace host {

class VirtualClock;

bool IsValidTime(const EFI_TIME& time);  // field ranges as UEFI gives them for SetTime

class RealTimeClock {
 public:
  // Throws std::invalid_argument when `start` is not a valid time.
  // A frozen clock keeps showing its time (a run whose screens are compared step by step).
  RealTimeClock(const EFI_TIME& start, const VirtualClock& clock, bool frozen = false);

  EFI_STATUS Get(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) const;
  EFI_STATUS Set(const EFI_TIME* time);

 private:
  const VirtualClock& clock_;
  bool frozen_;
  int64_t baseNanoseconds_;  // calendar time at baseTicks_, nanoseconds since 1900-01-01
  UINT64 baseTicks_;
  INT16 timeZone_;
  UINT8 daylight_;
};

}  // namespace host
