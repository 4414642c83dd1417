// Driver-wide state of the recovery driver outside one run: the mode decided at entry, the
// pending trigger, the marker flag for the SMM record and the two ReadyToBoot events.
#pragma once
#include "os_recovery/run/recovery_steps.h"

struct RECOVERY_DRIVER_STATE {
  BOOLEAN AlternateMode;   // factory / alternate mode: only trigger 1 is forwarded
  UINT32 PendingTrigger;   // 1..4 from "OsRecoveryPendingTrigger"; 0 = none
  UINT8 MarkerFlag;        // 1 when the full-boot marker was absent at End of DXE
  EFI_EVENT NeededEvent;   // ReadyToBoot: "OsRecoveryNeeded" / "OsRecoveryUpdateAed"
  EFI_EVENT PendingEvent;  // ReadyToBoot: the pending trigger
};
extern RECOVERY_DRIVER_STATE mRecoveryDriver;

// Back to the state at load (entry calls it first; so do tests between platforms).
VOID ResetRecoveryDriverState();
// Closes whichever ReadyToBoot events are still open.
VOID CloseReadyToBootEvents();
