// The configuration records of RECOVERY_CONFIG_PROTOCOL (declared with the driver's other
// platform components in velk/os_recovery.h): field offsets of the record, the failover
// mask and the failover entries, and the namespace of the volatile variables handed to the
// recovery agent.
#pragma once
#include "uefi/base.h"
#include "velk/os_recovery.h"

constexpr EFI_GUID RECOVERY_AGENT_CONFIG_GUID = {
    0x43b9c282, 0xa6f5, 0x4c36, {0xb8, 0xde, 0xc8, 0x73, 0x8f, 0x97, 0x9c, 0x65}};

// ---- Configuration record (slots 0 and 1 fill a zeroed 320-byte caller buffer) ----------
constexpr UINTN RECOVERY_CONFIG_KEY_OFFSET = 2;
constexpr UINTN RECOVERY_CONFIG_KEY_SIZE = 256;
// Pointers to NUL-terminated CHAR16 pool strings allocated by the service; the caller frees them.
constexpr UINTN RECOVERY_CONFIG_USER_NAME_OFFSET = 264;
constexpr UINTN RECOVERY_CONFIG_PASSWORD_OFFSET = 280;
constexpr UINTN RECOVERY_CONFIG_IMAGE_URL_OFFSET = 296;

// ---- Failover mask (slot 2) and failover entries (slot 6) --------------------------------
constexpr UINTN RECOVERY_FAILOVER_MASK_OFFSET = 22;  // UINT16, bit i = entry i present (1..15)
constexpr UINTN RECOVERY_FAILOVER_KIND = 2;
constexpr UINTN RECOVERY_FAILOVER_MAX_ENTRY = 15;
// Pointers to NUL-terminated ASCII pool strings; the caller frees them.
constexpr UINTN RECOVERY_FAILOVER_USER_NAME_OFFSET = 8;
constexpr UINTN RECOVERY_FAILOVER_PASSWORD_OFFSET = 24;
constexpr UINTN RECOVERY_FAILOVER_IMAGE_URL_OFFSET = 40;

// Configuration flags (slot 4), byte 1 of the 8: network retry policy.
constexpr UINT32 RECOVERY_FLAG_RETRY_DELAY_SHIFT = 8;  // bits 8..11: delay in units of 5 minutes
constexpr UINT32 RECOVERY_FLAG_RETRY_DELAY_MASK = 0xF;
constexpr UINT32 RECOVERY_FLAG_ATTEMPTS_SHIFT = 12;  // bits 12..14: attempts per run, 0 = unlimited
constexpr UINT32 RECOVERY_FLAG_ATTEMPTS_MASK = 0x7;
