// The fast-boot signals of the platform: FAST_BOOT_QUERY_PROTOCOL, the full-boot marker and
// the Fast Boot bit in extended CMOS. The fast-boot path is in force when the marker is
// absent, the CMOS bit is set and the query (if present) does not deny it.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID FAST_BOOT_QUERY_PROTOCOL_GUID = {
    0xeaf1359e, 0x6c1e, 0x4d1d, {0xaa, 0x77, 0x79, 0x6d, 0xdc, 0x88, 0x27, 0xd9}};
// Installed with a NULL interface while the fast-boot shortcuts must stay off.
constexpr EFI_GUID FULL_BOOT_MARKER_GUID = {
    0x43b3c11f, 0x2b67, 0x4261, {0xae, 0x45, 0x7b, 0x81, 0xd2, 0x31, 0x00, 0x67}};

// The question callers ask in *InOut; an answer of FAST_BOOT_QUERY_IN_FORCE back means the
// fast-boot path is in force.
constexpr UINT32 FAST_BOOT_QUERY_BOOT_PATH = 5;
constexpr UINT32 FAST_BOOT_QUERY_IN_FORCE = 1;

typedef EFI_STATUS(EFIAPI* FAST_BOOT_QUERY)(UINT32* InOut);

struct FAST_BOOT_QUERY_PROTOCOL {
  FAST_BOOT_QUERY Query;  // 0
};

// Extended CMOS byte holding the Fast Boot setting in bit 0.
constexpr UINT8 CMOS_FAST_BOOT_INDEX = 0x6B;
constexpr UINT8 CMOS_FAST_BOOT_BIT = 0x01;
