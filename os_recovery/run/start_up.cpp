// The driver entry: what is armed at load, the ReadyToBoot handlers that start a pending or
// OS-requested recovery, and the End-of-DXE work for the SMM record.
#include "os_recovery/run/start_up.h"

#include "lib/driver_entry.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/pcd_token.h"
#include "lib/pool.h"
#include "lib/status_code.h"
#include "lib/variables.h"
#include "os_recovery/run/mailbox.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/start_recovery.h"
#include "os_recovery/run/status_log.h"
#include "os_recovery/run/triggers.h"
#include "uefi/protocol/pcd.h"
#include "velk/os_recovery.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT32 kUefi20Revision = 2u << 16;
constexpr UINTN kBootOrderFastBootByte = 77;

constinit VOID* mConfigRegistration = nullptr;
constinit VOID* mLabelFilterRegistration = nullptr;
constinit VOID* mCleanUpRegistration = nullptr;

VOID CloseOwnEvent(EFI_EVENT Event, EFI_EVENT& Slot) {
  gBS->CloseEvent(Event);
  if (Slot == Event) Slot = nullptr;
}

// ---- ReadyToBoot --------------------------------------------------------------------
VOID EFIAPI OnReadyToBootNeeded(EFI_EVENT Event, VOID*) {
  CloseOwnEvent(Event, mRecoveryDriver.NeededEvent);
  if (RecoveryNeeded()) {
    const UINT32 lastStatus = ReadLastRecoveryStatus();
    if (lastStatus == 0) {
      StartRecovery(RecoveryTriggerApplication, mRecoveryRequestData);
      return;
    }
    // The last administrator-started recovery failed: offer it again.
    UINT64 selection = 0;
    if (EFI_ERROR(ShowAdministratorFailureDialog(lastStatus, &selection))) return;
    if (selection == 0) StartRecovery(RecoveryTriggerApplication, mRecoveryRequestData);
    else if (selection == 1) RunRecoveryCancelPath(RecoveryTriggerApplication);
    return;
  }
  if (AedUpdateRequested()) StartRecovery(RecoveryTriggerApplication, mRecoveryRequestData);
}

VOID EFIAPI OnReadyToBootPending(EFI_EVENT Event, VOID*) {
  CloseOwnEvent(Event, mRecoveryDriver.PendingEvent);
  StartRecovery(mRecoveryDriver.PendingTrigger, mRecoveryRequestData);
}

// Event groups need UEFI 2.0.
EFI_STATUS CreateReadyToBootEvent(EFI_EVENT_NOTIFY Notify, EFI_EVENT* Event) {
  if (gST->Hdr.Revision < kUefi20Revision) return EFI_UNSUPPORTED;
  return CreateEventGroupEvent(&EFI_EVENT_GROUP_READY_TO_BOOT, TPL_CALLBACK, Notify, nullptr, Event);
}

// ---- End of DXE ---------------------------------------------------------------------
VOID EFIAPI OnEndOfDxeReadRequest(EFI_EVENT Event, VOID*) {
  gBS->CloseEvent(Event);
  ReadRecoveryRequest();
}

VOID EFIAPI OnEndOfDxeMarkerFlag(EFI_EVENT Event, VOID*) {
  gBS->CloseEvent(Event);
  if (!FullBootMarkerInstalled()) mRecoveryDriver.MarkerFlag = 1;
}

// ---- Fast boot ----------------------------------------------------------------------
// A recovery cannot run on the fast-boot path: turn Fast Boot off and boot again in full.
VOID EFIAPI OnFastBootReset(EFI_EVENT, VOID*) {
  ClearFastBootSetting();
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

BOOLEAN BootOrderWantsFastBootReset() {
  PoolPtr<UINT8> order;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"VELK_UefiBootOrder", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(order.OutParam()),
                             &size)))
    return FALSE;
  return size > kBootOrderFastBootByte && order[kBootOrderFastBootByte] != 0;
}

VOID MirrorEnabledPcd(UINT8 Enabled) {
  EFI_PCD_PROTOCOL* pcd = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_PCD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&pcd)))) return;
  // A platform whose database lacks the flag has nothing to mirror it to.
  if (!PcdBooleanDefined(pcd, &RECOVERY_PCD_TOKEN_SPACE_GUID, RECOVERY_ENABLED_PCD_TOKEN)) return;
  pcd->SetBool(&RECOVERY_PCD_TOKEN_SPACE_GUID, RECOVERY_ENABLED_PCD_TOKEN, Enabled != 0);
}

// ---- Pending-recovery hooks ---------------------------------------------------------
VOID CallHook(const EFI_GUID& Guid) {
  RECOVERY_PENDING_HOOK_PROTOCOL* hook = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&Guid, nullptr, reinterpret_cast<VOID**>(&hook)))) hook->Run();
}

VOID RunPendingHooks() {
  UINT32 flags = 0;
  if (EFI_ERROR(ReadRecoveryConfigFlags(&flags)) || (flags & RECOVERY_FLAG_PENDING_HOOKS) == 0) return;
  CallHook(RECOVERY_PENDING_HOOK1_PROTOCOL_GUID);
  CallHook(RECOVERY_PENDING_HOOK2_PROTOCOL_GUID);
}

VOID EFIAPI OnRecoveryConfigInstalled(EFI_EVENT Event, VOID*) {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&RECOVERY_CONFIG_PROTOCOL_GUID, mConfigRegistration, &interface))) return;
  gBS->CloseEvent(Event);
  RunPendingHooks();
}

VOID ArmPendingHooks() {
  VOID* interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&RECOVERY_CONFIG_PROTOCOL_GUID, nullptr, &interface))) {
    RunPendingHooks();
    return;
  }
  CreateProtocolNotifyEvent(&RECOVERY_CONFIG_PROTOCOL_GUID, TPL_NOTIFY, OnRecoveryConfigInstalled, nullptr,
                            &mConfigRegistration);
}

// ---- Volume labels ------------------------------------------------------------------
VOID RegisterLabelsWith(LABEL_FILTER_PROTOCOL* Filter) {
  CHAR16 aedLabel[] = u"VELK_AED";
  CHAR16 localLabel[] = u"RK_AED";
  Filter->Register(aedLabel, sizeof(aedLabel) / sizeof(CHAR16));
  Filter->Register(localLabel, sizeof(localLabel) / sizeof(CHAR16));
}

VOID EFIAPI OnLabelFilterInstalled(EFI_EVENT Event, VOID*) {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&LABEL_FILTER_PROTOCOL_GUID, mLabelFilterRegistration, &interface))) return;
  gBS->CloseEvent(Event);
  RegisterLabelsWith(static_cast<LABEL_FILTER_PROTOCOL*>(interface));
}

// ---- Entry steps --------------------------------------------------------------------
// Reads "VelkCpr", mirrors it into the PCD, arms the fast-boot reset; FALSE when a step failed.
BOOLEAN ApplyRecoveryPolicy() {
  RECOVERY_POLICY policy;
  if (EFI_ERROR(ReadRecoveryPolicy(&policy))) return FALSE;
  MirrorEnabledPcd(policy.Enabled);
  if (policy.ConfirmCode != 0 && FastBootPathActive() && BootOrderWantsFastBootReset()) {
    EFI_EVENT event = nullptr;
    if (EFI_ERROR(CreateEventGroupEvent(&FAST_BOOT_RESET_EVENT_GROUP_GUID, TPL_CALLBACK, OnFastBootReset, nullptr,
                                        &event)))
      return FALSE;
  }
  return TRUE;
}

// Everything but the alternate mode gets: strings, SMM record, the protocol, the triggers.
VOID StartRecoveryServices() {
  RegisterRecoveryStrings();
  BOOLEAN armed = TRUE;
  VOID* interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&RECOVERY_SMM_READY_PROTOCOL_GUID, nullptr, &interface))) {
    ReadRecoveryRequest();
  } else {
    EFI_EVENT event = nullptr;
    armed = !EFI_ERROR(
        CreateEventGroupEvent(&EFI_END_OF_DXE_EVENT_GROUP_GUID, TPL_CALLBACK, OnEndOfDxeReadRequest, nullptr, &event));
  }
  if (armed) {
    EFI_HANDLE handle = nullptr;
    armed = !EFI_ERROR(gBS->InstallProtocolInterface(&handle, &OS_RECOVERY_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                     const_cast<OS_RECOVERY_PROTOCOL*>(&mOsRecoveryProtocol)));
  }
  if (armed && ApplyRecoveryPolicy()) CreateReadyToBootEvent(OnReadyToBootNeeded, &mRecoveryDriver.NeededEvent);

  mRecoveryDriver.PendingTrigger = ReadPendingTrigger();
  if (mRecoveryDriver.PendingTrigger != 0 &&
      !EFI_ERROR(CreateReadyToBootEvent(OnReadyToBootPending, &mRecoveryDriver.PendingEvent)) && FastBootPathActive())
    InstallFullBootMarker();
  const BOOLEAN needed = RecoveryNeeded();
  if (needed && FastBootPathActive()) InstallFullBootMarker();
  if (needed || mRecoveryDriver.PendingTrigger != 0) ArmPendingHooks();
}

}  // namespace

VOID RegisterRecoveryLabels() {
  LABEL_FILTER_PROTOCOL* filter = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&LABEL_FILTER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&filter));
  if (!EFI_ERROR(status)) {
    RegisterLabelsWith(filter);
  } else if (status == EFI_NOT_FOUND) {
    CreateProtocolNotifyEvent(&LABEL_FILTER_PROTOCOL_GUID, TPL_CALLBACK, OnLabelFilterInstalled, nullptr,
                              &mLabelFilterRegistration);
  }
}

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  ResetRecoveryDriverState();
  SetStatusCodeCallerId(&OS_RECOVERY_FILE_GUID);
  LocateReportGate();
  mRecoveryDriver.AlternateMode = AlternateModeActive();
  if (!mRecoveryDriver.AlternateMode) StartRecoveryServices();

  // The clean-up gets the slot of its notification's registration key as context.
  if (PlatformSpecialMode())
    CreateProtocolNotifyEvent(&BOOT_ORDER_CLEAN_UP_PROTOCOL_GUID, TPL_NOTIFY, BootOrderCleanUpNotify,
                              &mCleanUpRegistration, &mCleanUpRegistration);
  EFI_EVENT markerEvent = nullptr;
  CreateEventGroupEvent(&EFI_END_OF_DXE_EVENT_GROUP_GUID, TPL_CALLBACK, OnEndOfDxeMarkerFlag, nullptr, &markerEvent);
  RegisterRecoveryLabels();
  return EFI_SUCCESS;
}
