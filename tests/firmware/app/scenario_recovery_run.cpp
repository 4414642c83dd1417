// Scenario "recovery_run": a whole recovery on the real DXE core. The application loads the
// platform kit, UiAssetsDxe, SetupUiDxe and OsRecoveryDxe, sets the variables with which the
// operating system asks for a recovery and calls StartRecovery as the platform would. The
// driver finds the signed content on the "RK_AED" volume, puts it on a RAM disk and boots
// the agent, which ends the run. When the content fails its check, the driver shows the
// failure screen and resets; the boot after that reset finds the failure recorded.
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "uefi/protocol/simple_file_system.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/loaded_image.h"
#include "velk/os_recovery.h"
#include "velk/platform_variables.h"

namespace {

constexpr const CHAR16* kPhaseVariable = u"VelkFwRecoveryRunPhase";
constexpr UINT32 kPersistent = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kTriggerApplication = 3;

// The volumes the firmware mounted, with their labels: where the recovery will look.
void LogVolumes() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles)))
    return;
  for (UINTN i = 0; i < count; ++i) {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
    EFI_FILE_PROTOCOL* root = nullptr;
    CHAR16 label[64] = {};
    UINTN size = sizeof label - sizeof(CHAR16);
    EFI_STATUS status = gBS->HandleProtocol(handles[i], &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs));
    if (!EFI_ERROR(status)) status = fs->OpenVolume(fs, &root);
    if (!EFI_ERROR(status)) {
      status = root->GetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, &size, label);
      root->Close(root);
    }
    HarnessLog("volume %d: %r \"%s\"", static_cast<int>(i), status, label);
  }
  FreePool(handles);
}

// The driver records a failed run in "OsRecoveryStatus" just before it shows the failure
// screen: the firmware's SetVariable is wrapped so that the runner hears of it and
// captures that screen.
constinit EFI_SET_VARIABLE mFirmwareSetVariable = nullptr;

EFI_STATUS EFIAPI WatchedSetVariable(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes, UINTN Size,
                                     const VOID* Data) {
  const EFI_STATUS status = mFirmwareSetVariable(Name, Guid, Attributes, Size, Data);
  if (Name != nullptr && Guid != nullptr && *Guid == RECOVERY_STATUS_GUID && StrCmp(Name, u"OsRecoveryStatus") == 0 &&
      Size != 0)
    HarnessLog("SESSION");  // the runner captures the failure screen
  return status;
}

bool SetVariable(const CHAR16* Name, const EFI_GUID& Guid, UINT32 Attributes, const VOID* Data, UINTN Size) {
  return !EFI_ERROR(gRT->SetVariable(const_cast<CHAR16*>(Name), const_cast<EFI_GUID*>(&Guid), Attributes, Size,
                                     const_cast<VOID*>(Data)));
}

void RunFirstBoot(CheckList& Check) {
  // The recovery policy is on (without the network) and the operating system asked for a recovery.
  constexpr UINT8 policy[] = {0x01, 0x00, 0x00, 0x00};
  constexpr UINT8 needed = 0x01;
  const UINT8 phase = 1;
  if (!Check(SetVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, kPersistent, policy, sizeof policy) &&
                 SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, kPersistent, &needed, sizeof needed) &&
                 SetVariable(kPhaseVariable, kHarnessGuid, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                             &phase, sizeof phase),
             "the recovery's trigger variables are set"))
    return;
  if (!StartFromOwnVolume(Check, u"\\velk\\VelkPlatformKitDxe.efi", "VelkPlatformKitDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\UiAssetsDxe.efi", "UiAssetsDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\SetupUiDxe.efi", "SetupUiDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\OsRecoveryDxe.efi", "OsRecoveryDxe"))
    return;
  VOID* found = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, &found);
  if (!Check(!EFI_ERROR(status), "the recovery protocol is installed")) return;
  LogVolumes();
  mFirmwareSetVariable = gRT->SetVariable;
  gRT->SetVariable = WatchedSetVariable;
  status = static_cast<OS_RECOVERY_PROTOCOL*>(found)->StartRecovery(kTriggerApplication, nullptr);
  // A recovery ends in the agent or in a reset; it returns only when neither happened.
  HarnessLog("StartRecovery returned %r", status);
  Check(false, "the recovery boots the agent or resets the machine");
}

void RunSecondBoot(CheckList& Check) {
  HarnessLog("REBOOTED");
  UINT32 failure = 0;
  UINTN size = sizeof failure;
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(u"OsRecoveryStatus"),
                                             const_cast<EFI_GUID*>(&RECOVERY_STATUS_GUID), nullptr, &size, &failure);
  HarnessLog("OsRecoveryStatus: %r, 0x%08x", status, failure);
  Check(!EFI_ERROR(status) && size == sizeof failure && failure != 0,
        "the failed recovery is recorded for the next boot");
  // The candidates and the error of the run, for the report.
  UINT8 log[64] = {};
  size = sizeof log;
  if (!EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(u"OsRecoveryInfoLog"), const_cast<EFI_GUID*>(&RECOVERY_STATUS_GUID),
                                  nullptr, &size, log))) {
    CHAR8 hex[2 * sizeof log + 1] = {};
    for (UINTN i = 0; i < size && i < sizeof log; ++i) {
      hex[2 * i] = "0123456789abcdef"[log[i] >> 4];
      hex[2 * i + 1] = "0123456789abcdef"[log[i] & 15];
    }
    HarnessLog("OsRecoveryInfoLog: %a", hex);
  }
  // This boot must not recover again.
  SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, 0, nullptr, 0);
}

}  // namespace

void RunRecoveryRunScenario(CheckList& Check) {
  UINT8 phase = 0;
  UINTN size = sizeof phase;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(kPhaseVariable), const_cast<EFI_GUID*>(&kHarnessGuid), nullptr,
                                 &size, &phase))) {
    RunFirstBoot(Check);
    return;
  }
  SetVariable(kPhaseVariable, kHarnessGuid, 0, nullptr, 0);
  RunSecondBoot(Check);
}
