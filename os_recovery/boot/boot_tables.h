// The platform boot-order tables ("VELK_UefiBootOrder", "VELK_BootOptions"), read once per
// boot and cached; they count as readable only when both variables exist.
#pragma once
#include "uefi/uefi.h"
#include "velk/boot_options.h"

struct PLATFORM_BOOT_TABLES {
  BOOLEAN Readable;
  VELK_UEFI_BOOT_ORDER Order;  // Count clamped to the 25 entries the table holds
  UINT8 Options[VELK_BOOT_OPTIONS_SIZE];
};

const PLATFORM_BOOT_TABLES& PlatformBootTables();
// Writes Order back as "VELK_UefiBootOrder" (NV | BS | RT, 104 bytes) and keeps the cache in step.
EFI_STATUS WritePlatformBootOrder(const VELK_UEFI_BOOT_ORDER& Order);
// Reads "VELK_UefiBootOrder" afresh; FALSE when it is absent or too short.
BOOLEAN ReadPlatformBootOrder(VELK_UEFI_BOOT_ORDER* Order);
// Entry index of OptionNumber among the used entries, -1 when it is not listed.
INTN FindPlatformBootOrderEntry(const VELK_UEFI_BOOT_ORDER& Order, UINTN OptionNumber);
