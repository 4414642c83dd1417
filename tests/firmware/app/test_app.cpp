// The firmware test application: reads the scenario name the runner passed through
// fw_cfg, runs that scenario, reports on the debug console and exits QEMU with the result.
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "tests/firmware/app/fw_cfg.h"
#include "tests/firmware/app/scenarios.h"

namespace {

constexpr HARNESS_SCENARIO kScenarios[] = {
    {"chain", RunChainScenario},
    {"platform", RunPlatformProtocolScenario},
    {"recovery_disk", RunRecoveryDiskScenario},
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
  HarnessLog("START %a", name);
  const HARNESS_SCENARIO* scenario = FindScenario(name);
  if (scenario == nullptr) {
    HarnessLog("FAIL unknown scenario \"%a\"", name);
    HarnessExit(false);
  }
  CheckList check;
  scenario->Run(check);
  HarnessExit(check.AllPassed());
}
