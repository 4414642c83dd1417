// What says a recovery is wanted and how: the policy variable "VelkCpr", the status
// variables under RECOVERY_STATUS_GUID, the factory flags that select the alternate mode,
// the embedded-device flag, and the fast-boot test with its full-boot marker.
#pragma once
#include "uefi/uefi.h"

// "VelkCpr" bytes 0..3 (bytes the variable lacks read as 0).
struct RECOVERY_POLICY {
  UINT8 Enabled;          // byte 0: StartRecovery does nothing when 0
  UINT8 NetworkAllowed;   // byte 1
  UINT8 ConfirmCode;      // byte 2 (with byte 3: ask the code before a boot-failure recovery)
  UINT8 ConfirmCode2;     // byte 3
};
// The GetVariable status when the variable cannot be read.
EFI_STATUS ReadRecoveryPolicy(RECOVERY_POLICY* Policy);
// Whether "VelkCpr" byte 1 allows network recovery; an absent variable allows it.
BOOLEAN NetworkRecoveryAllowed();

BOOLEAN RecoveryNeeded();          // "OsRecoveryNeeded" byte 0 non-zero
UINT32 ReadPendingTrigger();       // "OsRecoveryPendingTrigger": exactly one byte of 1..4, else 0
BOOLEAN AedUpdateRequested();      // "OsRecoveryUpdateAed" exists
// "OsRecoveryStatus" (UINT32); 0 when absent or of another size.
UINT32 ReadLastRecoveryStatus();
// "FactoryConfigFlags" byte 24, or "AndroidSupport" byte 0 = 1 with the factory code.
BOOLEAN AlternateModeActive();
// "AEDFactoryConfigFlags" byte 0 non-zero; an absent variable counts as fitted.
BOOLEAN EmbeddedDeviceFitted();

// The fast-boot path is in force: no full-boot marker yet, the Fast Boot CMOS bit is set and
// FAST_BOOT_QUERY_PROTOCOL is absent, fails or answers "in force".
BOOLEAN FastBootPathActive();
BOOLEAN FullBootMarkerInstalled();
// The marker with a NULL interface on a new handle.
EFI_STATUS InstallFullBootMarker();
// Clears the Fast Boot CMOS bit.
VOID ClearFastBootSetting();
// PLATFORM_MODE_QUERY_PROTOCOL slot 0; an absent protocol counts as FALSE.
BOOLEAN PlatformSpecialMode();
