#include "os_recovery/run/recovery_state.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"

RECOVERY_RUN_STATE mRecoveryRun;
EFI_HII_HANDLE mRecoveryStrings;
UINT8 mRecoveryRequestData[32];
UINT8 mRecoveryLoadOptions[34];
RECOVERY_DRIVER_STATE mRecoveryDriver;

VOID ResetRecoveryRunState(UINT32 Trigger) {
  SecureFreeString(mRecoveryRun.NetworkBaseUrl);  // may carry the user name and password
  SecureZeroMem(mRecoveryRun.SigningKey, sizeof(mRecoveryRun.SigningKey));
  mRecoveryRun.SigningKeyPresent = FALSE;
  mRecoveryRun.Trigger = Trigger;
  mRecoveryRun.CurrentFile = nullptr;
  mRecoveryRun.ProgressSource = RecoverySourceNone;
  mRecoveryRun.NetworkFailures = 0;
}

VOID ResetRecoveryDriverState() {
  // A previous platform's pool is gone: forget the pointer rather than free it.
  mRecoveryRun.NetworkBaseUrl = nullptr;
  ResetRecoveryRunState(0);
  mRecoveryStrings = nullptr;
  ZeroMem(mRecoveryRequestData, sizeof(mRecoveryRequestData));
  ZeroMem(mRecoveryLoadOptions, sizeof(mRecoveryLoadOptions));
  ZeroMem(&mRecoveryDriver, sizeof(mRecoveryDriver));
}

VOID CloseReadyToBootEvents() {
  EFI_EVENT* const events[] = {&mRecoveryDriver.NeededEvent, &mRecoveryDriver.PendingEvent};
  for (EFI_EVENT* event : events) {
    if (*event == nullptr) continue;
    gBS->CloseEvent(*event);
    *event = nullptr;
  }
}
