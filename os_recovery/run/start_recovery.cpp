#include "os_recovery/run/start_recovery.h"

#include "lib/globals.h"
#include "os_recovery/run/recovery_run.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/triggers.h"

namespace {

// Selections of the source prompt as the run uses them.
constexpr UINT64 kSelectNetwork = 0;
constexpr UINT64 kSelectLocal = 1;

struct SOURCE_CHOICE {
  BOOLEAN Accepted;
  BOOLEAN CancelChosen;  // trigger 1 only: the user chose "Cancel"
  UINT32 Selector;       // RECOVERY_SOURCE_SELECTOR
};

SOURCE_CHOICE AskForSource(UINT32 Trigger, const RECOVERY_POLICY& Policy) {
  UINT64 selection = 2;
  // A missing dialog service or an aborted prompt counts as selection 2.
  if (EFI_ERROR(ShowSourcePrompt(Trigger, Policy.NetworkAllowed != 0, &selection))) selection = 2;
  if (selection == kSelectNetwork) return {TRUE, FALSE, RecoverySelectNetwork};
  if (selection == kSelectLocal) return {TRUE, FALSE, RecoverySelectLocal};
  if (Trigger == RecoveryTriggerUser) return {FALSE, TRUE, RecoverySelectAutomatic};
  return {TRUE, FALSE, RecoverySelectAutomatic};
}

EFI_STATUS ForwardToLocalRecovery(UINT32 Trigger, UINT8* RequestData) {
  if (Trigger != RecoveryTriggerUser) return EFI_INVALID_PARAMETER;
  LOCAL_RECOVERY_PROTOCOL* local = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&LOCAL_RECOVERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&local));
  if (EFI_ERROR(status)) return status;
  return local->Start(Trigger, RequestData);
}

// The run waits for input and events, so it runs at TPL_APPLICATION whatever the caller's TPL.
EFI_STATUS RunAtApplicationLevel(UINT32 Trigger, UINT32 Selector, UINT8* RequestData) {
  const EFI_TPL callerTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  EFI_STATUS status = RunRecovery(Trigger, Selector, RequestData);
  gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(callerTpl);
  return status;
}

}  // namespace

const OS_RECOVERY_PROTOCOL mOsRecoveryProtocol = {StartRecovery, ShowBootFailureNotice};

EFI_STATUS EFIAPI StartRecovery(UINT32 Trigger, UINT8* RequestData) {
  if (PlatformSpecialMode()) return EFI_INVALID_PARAMETER;
  // Callers without request data get the block the SMM handler gave this boot.
  if (RequestData == nullptr) RequestData = mRecoveryRequestData;
  if (mRecoveryDriver.AlternateMode) return ForwardToLocalRecovery(Trigger, RequestData);

  RECOVERY_POLICY policy;
  EFI_STATUS status = ReadRecoveryPolicy(&policy);
  if (EFI_ERROR(status)) return status;
  if (policy.Enabled == 0) return EFI_SUCCESS;

  BOOLEAN codeDeclined = FALSE;
  if (Trigger == RecoveryTriggerBootFailure && mRecoveryDriver.PendingTrigger == 0 && policy.ConfirmCode != 0 &&
      policy.ConfirmCode2 != 0)
    codeDeclined = !ConfirmRecoveryCode();
  if (!codeDeclined) {
    status = SendRecoveryRecord(RecoveryCommandTriggerAccepted, RequestData, Trigger, RecoverySourceNone);
    if (EFI_ERROR(status)) return status;
  }

  SOURCE_CHOICE choice = {FALSE, FALSE, RecoverySelectAutomatic};
  if (Trigger == RecoveryTriggerUser || Trigger == RecoveryTriggerVigilor) {
    choice = AskForSource(Trigger, policy);
  } else if (Trigger == RecoveryTriggerBootFailure || Trigger == RecoveryTriggerApplication) {
    choice.Accepted = !codeDeclined;
  }

  if (choice.Accepted) {
    status = RunAtApplicationLevel(Trigger, choice.Selector, RequestData);
    if (EFI_ERROR(status) && Trigger != RecoveryTriggerApplication) ShowRecoveryFailedDialog(Trigger);
    return status;
  }
  if (choice.CancelChosen) gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  return EFI_ABORTED;
}

EFI_STATUS EFIAPI ShowBootFailureNotice(UINT32 Kind) { return ShowBootFailureNoticeScreen(Kind); }

VOID RunRecoveryCancelPath(UINT32 Trigger) {
  RECOVERY_CANCEL_PROTOCOL* cancel = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&RECOVERY_CANCEL_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&cancel))))
    return;
  if (EFI_ERROR(cancel->Cancel())) return;
  if (EFI_ERROR(SendRecoveryRecord(RecoveryCommandUserCancelled, mRecoveryRequestData, Trigger, RecoverySourceNone)))
    return;
  gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
}
