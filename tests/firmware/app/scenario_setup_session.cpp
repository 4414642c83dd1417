// Scenario "setup_session": a whole setup session on the real DXE core. The first boot loads
// the platform kit, UiAssetsDxe, SetupUiDxe and SetupFormsDxe and runs setup as the
// platform's setup key would (PrepareScreen, RunSetup); the runner types the keys and
// captures each screen. Leaving with "Yes" saves and resets through the firmware's own
// ResetSystem; the second boot reads the saved setting back from the firmware's variable store.
#include "lib/globals.h"
#include "lib/mem.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/loaded_image.h"
#include "velk/platform_variables.h"
#include "velk/setup_ui_session.h"

namespace {

constexpr const CHAR16* kPhaseVariable = u"VelkFwSetupSessionPhase";
// "VELK_BootOptions" after the session: the script turned Fast Boot (byte 2) off.
constexpr UINT8 kSavedBootOptions[] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00};

void RunFirstBoot(CheckList& Check) {
  if (!StartFromOwnVolume(Check, u"\\velk\\VelkPlatformKitDxe.efi", "VelkPlatformKitDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\UiAssetsDxe.efi", "UiAssetsDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\SetupUiDxe.efi", "SetupUiDxe") ||
      !StartFromOwnVolume(Check, u"\\velk\\SetupFormsDxe.efi", "SetupFormsDxe"))
    return;
  // Before the session: that Fast Boot is on as a new machine has it shows the save later.
  UINT8 before[sizeof kSavedBootOptions] = {};
  UINTN size = sizeof before;
  EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(u"VELK_BootOptions"),
                                       const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID), nullptr, &size, before);
  HarnessLog("VELK_BootOptions before: %r, byte 2 = %d", status, static_cast<int>(before[2]));
  if (!Check(!EFI_ERROR(status) && size == sizeof before && before[2] == 1,
             "the kit created the setup variables with their defaults"))
    return;
  VOID* found = nullptr;
  status = gBS->LocateProtocol(&SETUP_UI_LAUNCH_PROTOCOL_GUID, nullptr, &found);
  if (!Check(!EFI_ERROR(status), "the setup UI's launch protocol is installed")) return;
  auto* launch = static_cast<SETUP_UI_LAUNCH_PROTOCOL*>(found);
  UINT8 phase = 1;
  status = gRT->SetVariable(const_cast<CHAR16*>(kPhaseVariable), const_cast<EFI_GUID*>(&kHarnessGuid),
                            EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof phase, &phase);
  if (!Check(!EFI_ERROR(status), "the phase marker is stored")) return;
  status = launch->PrepareScreen(TRUE);
  if (!Check(status == EFI_SUCCESS, "PrepareScreen succeeds")) return;
  HarnessLog("SESSION");  // the runner starts its key script
  status = launch->RunSetup();
  // RunSetup returns only when the session could not end with its reset.
  HarnessLog("RunSetup returned %r", status);
  Check(false, "the session ends with a reset");
}

void RunSecondBoot(CheckList& Check) {
  HarnessLog("REBOOTED");
  UINT8 saved[16] = {};
  UINTN size = sizeof saved;
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(u"VELK_BootOptions"),
                                             const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID), nullptr, &size, saved);
  HarnessLog("VELK_BootOptions after: %r, %d bytes, byte 2 = %d", status, static_cast<int>(size),
             static_cast<int>(saved[2]));
  Check(!EFI_ERROR(status) && size == sizeof kSavedBootOptions &&
            CompareMem(saved, kSavedBootOptions, sizeof kSavedBootOptions) == 0,
        "the saved setting (Fast Boot off) is read back after the reset");
}

}  // namespace

void RunSetupSessionScenario(CheckList& Check) {
  UINT8 phase = 0;
  UINTN size = sizeof phase;
  const EFI_STATUS status = gRT->GetVariable(const_cast<CHAR16*>(kPhaseVariable),
                                             const_cast<EFI_GUID*>(&kHarnessGuid), nullptr, &size, &phase);
  if (EFI_ERROR(status)) {
    RunFirstBoot(Check);
    return;
  }
  gRT->SetVariable(const_cast<CHAR16*>(kPhaseVariable), const_cast<EFI_GUID*>(&kHarnessGuid), 0, 0, nullptr);
  RunSecondBoot(Check);
}
