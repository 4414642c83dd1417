// Access to the platform's RECOVERY_CONFIG_PROTOCOL shared by the configuration steps.
#pragma once
#include "uefi/uefi.h"
#include "velk/recovery_config.h"

// The service, or NULL with *Status (optional) set to the LocateProtocol status.
RECOVERY_CONFIG_PROTOCOL* LocateRecoveryConfig(EFI_STATUS* Status);

// The 8 configuration-flag bytes (slot 4) / trigger-flag bytes (slot 3); an error when the
// service is absent or the read fails, Flags then zeroed.
EFI_STATUS ReadConfigFlagBytes(UINT8 (&Flags)[RECOVERY_CONFIG_FLAGS_SIZE]);
EFI_STATUS ReadTriggerFlagBytes(UINT8 (&Flags)[RECOVERY_CONFIG_FLAGS_SIZE]);

// Byte 0 of "OsRecoveryNeeded" (non-zero: the OS manages this recovery); 0 when absent.
UINT8 ReadRecoveryNeededByte();

// Little-endian UINT32 at Bytes.
inline UINT32 ReadUint32Le(const UINT8* Bytes) {
  return static_cast<UINT32>(Bytes[0]) | static_cast<UINT32>(Bytes[1]) << 8 | static_cast<UINT32>(Bytes[2]) << 16 |
         static_cast<UINT32>(Bytes[3]) << 24;
}
