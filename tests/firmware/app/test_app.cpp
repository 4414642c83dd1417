// The firmware test application: reads the scenario name the runner passed through
// fw_cfg, runs that scenario, reports on the debug console and exits QEMU with the result.
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/fw_cfg.h"
#include "tests/firmware/app/scenarios.h"
#include "uefi/protocol/loaded_image.h"

namespace {

constexpr HARNESS_SCENARIO kScenarios[] = {
    {"chain", RunChainScenario},
    {"platform", RunPlatformProtocolScenario},
    {"devices", RunDeviceScenario},
    {"setup_ui_start", RunSetupUiStartScenario},
    {"recovery_disk", RunRecoveryDiskScenario},
    {"setup_screen", RunSetupScreenScenario},
    {"product_drivers_start", RunProductDriversScenario},
    {"setup_session", RunSetupSessionScenario},
    {"recovery_run", RunRecoveryRunScenario},
    {"kit_services", RunKitServicesScenario},
};

const HARNESS_SCENARIO* FindScenario(const CHAR8* Name) {
  for (const HARNESS_SCENARIO& scenario : kScenarios)
    if (AsciiStrCmp(scenario.Name, Name) == 0) return &scenario;
  return nullptr;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI FirmwareTestMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  VelkLibInit(ImageHandle, SystemTable);
  gBS->SetWatchdogTimer(0, 0, 0, nullptr);
  CHAR8 name[64];
  FwCfgReadFile("opt/velk/scenario", name, sizeof name);
  // The load address turns a fault's instruction pointer into an offset in the image.
  EFI_LOADED_IMAGE_PROTOCOL* self = nullptr;
  gBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&self));
  HarnessLog("START %a (image at %p)", name, self != nullptr ? self->ImageBase : nullptr);
  const HARNESS_SCENARIO* scenario = FindScenario(name);
  if (scenario == nullptr) {
    HarnessLog("FAIL unknown scenario \"%a\"", name);
    HarnessExit(false);
  }
  CheckList check;
  scenario->Run(check);
  HarnessExit(check.AllPassed());
}
