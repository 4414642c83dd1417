#include "platform/host/core/rtc.h"

#include <stdexcept>

#include "platform/host/core/clock.h"

namespace host {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table; IsValidTime checks it before calling.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The fraction spreads month lengths of 30 and 31 days: 1 March gives day 0 and 1 January gives
  // 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months count from March here, so 10 and 11 are January and February, and the year below gains
  // one for them.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// Evaluates to -25567; subtracting it makes 1 January 1900, the earliest accepted date, day 0.
const int64_t kEpoch1900Days = DaysFromCivil(1900, 1, 1);

int64_t ToNanoseconds(const EFI_TIME& t) {
  int64_t days = DaysFromCivil(t.Year, t.Month, t.Day) - kEpoch1900Days;
  int64_t seconds = days * kSecondsPerDay + t.Hour * 3600 + t.Minute * 60 + t.Second;
  return seconds * kNanosecondsPerSecond + t.Nanosecond;
}

}  // namespace

bool IsValidTime(const EFI_TIME& t) {
  if (t.Year < 1900 || t.Year > 9999 || t.Month < 1 || t.Month > 12) return false;
  if (t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month)) return false;
  if (t.Hour > 23 || t.Minute > 59 || t.Second > 59 || t.Nanosecond > 999'999'999) return false;
  if (t.TimeZone != EFI_UNSPECIFIED_TIMEZONE && (t.TimeZone < -1440 || t.TimeZone > 1440)) return false;
  return (t.Daylight & ~(EFI_TIME_ADJUST_DAYLIGHT | EFI_TIME_IN_DAYLIGHT)) == 0;
}

RealTimeClock::RealTimeClock(const EFI_TIME& start, const VirtualClock& clock, bool frozen)
    : clock_(clock), frozen_(frozen) {
  if (!IsValidTime(start)) throw std::invalid_argument("invalid start time for the real-time clock");
  Set(&start);
}

// An invalid time leaves the running clock untouched. Time zone and daylight flags are stored as
// given and never shift the time.
EFI_STATUS RealTimeClock::Set(const EFI_TIME* time) {
  if (!time || !IsValidTime(*time)) return EFI_INVALID_PARAMETER;
  baseNanoseconds_ = ToNanoseconds(*time);
  baseTicks_ = clock_.Now();
  timeZone_ = time->TimeZone;
  daylight_ = time->Daylight;
  return EFI_SUCCESS;
}

EFI_STATUS RealTimeClock::Get(EFI_TIME* time, EFI_TIME_CAPABILITIES* capabilities) const {
  if (!time) return EFI_INVALID_PARAMETER;
  const UINT64 elapsed = frozen_ ? 0 : clock_.Now() - baseTicks_;
  const int64_t now = baseNanoseconds_ + static_cast<int64_t>(elapsed * 100);
  const int64_t seconds = now / kNanosecondsPerSecond;
  int64_t year;
  int month, day;
  CivilFromDays(seconds / kSecondsPerDay + kEpoch1900Days, year, month, day);
  const int64_t secondOfDay = seconds % kSecondsPerDay;
  *time = EFI_TIME{};
  time->Year = static_cast<UINT16>(year);
  time->Month = static_cast<UINT8>(month);
  time->Day = static_cast<UINT8>(day);
  time->Hour = static_cast<UINT8>(secondOfDay / 3600);
  time->Minute = static_cast<UINT8>(secondOfDay / 60 % 60);
  time->Second = static_cast<UINT8>(secondOfDay % 60);
  time->Nanosecond = static_cast<UINT32>(now % kNanosecondsPerSecond);
  time->TimeZone = timeZone_;
  time->Daylight = daylight_;
  if (capabilities) *capabilities = EFI_TIME_CAPABILITIES{1, 50'000'000, FALSE};
  return EFI_SUCCESS;
}

}  // namespace host
