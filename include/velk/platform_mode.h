// Two small platform components asked by the recovery and setup-forms drivers:
// PLATFORM_MODE_QUERY_PROTOCOL (is the platform in its special mode?) and
// REPORT_GATE_PROTOCOL (may recovery progress be reported?). Neither slot takes This.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID PLATFORM_MODE_QUERY_PROTOCOL_GUID = {
    0x7ec26682, 0x7fbc, 0x4e1b, {0xa2, 0xfd, 0x8f, 0x91, 0x31, 0xaf, 0xe4, 0x2e}};

// TRUE while the platform runs in its special mode; an absent protocol counts as FALSE.
typedef BOOLEAN(EFIAPI* PLATFORM_MODE_QUERY)();

struct PLATFORM_MODE_QUERY_PROTOCOL {
  PLATFORM_MODE_QUERY IsSpecialMode;  // 0
};

constexpr EFI_GUID REPORT_GATE_PROTOCOL_GUID = {
    0x2303a642, 0x7ccc, 0x4ac4, {0xba, 0x62, 0x85, 0x5f, 0xd4, 0x42, 0xfd, 0x39}};

// The question the recovery driver asks: Kind 2 with both arguments 0.
constexpr UINT8 REPORT_GATE_RECOVERY_PROGRESS = 2;

// TRUE when progress of the kind asked about may be reported.
typedef BOOLEAN(EFIAPI* REPORT_GATE_MAY_REPORT)(UINT8 Kind, UINT8 Arg1, UINT8 Arg2);

struct REPORT_GATE_PROTOCOL {
  REPORT_GATE_MAY_REPORT MayReport;  // 0
};
