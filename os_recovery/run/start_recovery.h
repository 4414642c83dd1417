// OS_RECOVERY_PROTOCOL: the decision whether and how to recover, and the cancel path that
// follows a failed administrator-started recovery.
#pragma once
#include "velk/os_recovery.h"

extern const OS_RECOVERY_PROTOCOL mOsRecoveryProtocol;

EFI_STATUS EFIAPI StartRecovery(UINT32 Trigger, UINT8* RequestData);
EFI_STATUS EFIAPI ShowBootFailureNotice(UINT32 Kind);

// RECOVERY_CANCEL_PROTOCOL slot 4, then command 7, then a warm reset; each step only after
// the one before succeeded.
VOID RunRecoveryCancelPath(UINT32 Trigger);
