/*
 * Turns a status into a constant English name by using its code as an index into one of two
 * tables, chosen by the error bit. The position in a table is the code, so a new name has to go at
 * exactly that index, with nullptr filling any gap. The strings are static and must not be freed.
 */
#include "lib/status_text.h"

#include "lib/cxx.h"

namespace {

// Indexed by the code without the error bit; 29 and 30 are unassigned.
constexpr const CHAR8* kErrorNames[] = {
    "Success",          "Load Error",       "Invalid Parameter",    "Unsupported",
    "Bad Buffer Size",  "Buffer Too Small", "Not Ready",            "Device Error",
    "Write Protected",  "Out of Resources", "Volume Corrupt",       "Volume Full",
    "No Media",         "Media changed",    "Not Found",            "Access Denied",
    "No Response",      "No mapping",       "Time out",             "Not started",
    "Already started",  "Aborted",          "ICMP Error",           "TFTP Error",
    "Protocol Error",   "Incompatible Version", "Security Violation", "CRC Error",
    "End of Media",     nullptr,            nullptr,                "End of File",
    "Invalid Language", "Compromised Data", "IP Address Conflict",  "HTTP Error",
};

// Indexed by the warning code; 0 is success.
constexpr const CHAR8* kWarningNames[] = {
    "Success",
    "Warning Unknown Glyph",
    "Warning Delete Failure",
    "Warning Write Failure",
    "Warning Buffer Too Small",
    "Warning Stale Data",
    "Warning File System",
    "Warning Reset Required",
};

}  // namespace

const CHAR8* EfiStatusName(EFI_STATUS Status) {
  if (EFI_ERROR(Status)) {
    const EFI_STATUS code = Status & ~EFI_ERROR_BIT;
    // Code 0 with the error bit set gives NULL rather than "Success". Code 14 gives "Not Found",
    // 29 falls in the gap and gives NULL, and 36 is past the last entry.
    return (code != 0 && code < ARRAY_SIZE(kErrorNames)) ? kErrorNames[code] : nullptr;
  }
  // Success arrives here as 0; 5 gives "Warning Stale Data" and 8 is out of range.
  return Status < ARRAY_SIZE(kWarningNames) ? kWarningNames[Status] : nullptr;
}
