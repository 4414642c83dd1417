// The scenarios the test application can run; the runner picks one by name.
#pragma once
#include "tests/firmware/app/check_list.h"

// The vendor GUID of the harness's own variables (the phase a scenario kept across a reset).
constexpr EFI_GUID kHarnessGuid = {0x3c1f0a52, 0x9d7e, 0x4b61, {0x8a, 0x2f, 0x51, 0x6e, 0x0d, 0x94, 0xc7, 0x3b}};

struct HARNESS_SCENARIO {
  const CHAR8* Name;
  void (*Run)(CheckList& Check);
};

// Loads and starts the probe driver from the application's volume and talks to it.
void RunChainScenario(CheckList& Check);
// Calls the firmware's own GOP, unicode collation, SMBIOS and PCD protocols through our
// definitions of them, and draws a pattern the runner compares with a screen capture.
void RunPlatformProtocolScenario(CheckList& Check);
// Loads SetupUiDxe and finds its protocols and strings in the firmware.
void RunSetupUiStartScenario(CheckList& Check);
// Calls PCI I/O and USB I/O of devices QEMU provides.
void RunDeviceScenario(CheckList& Check);
// Creates the recovery RAM-disk volume and round-trips a directory tree through it.
void RunRecoveryDiskScenario(CheckList& Check);
// Draws the fixed setup screen with the UI's screen code for the runner to capture.
void RunSetupScreenScenario(CheckList& Check);
// Loads SetupFormsDxe, CameraFwDxe and OsRecoveryDxe and finds what each publishes.
void RunProductDriversScenario(CheckList& Check);
// Runs a whole setup session (keys and captures by the runner), resets, and reads the saved
// setting back in the next boot.
void RunSetupSessionScenario(CheckList& Check);
// Asks OsRecoveryDxe for a recovery from the "RK_AED" volume: the agent it boots ends the run,
// or, after a failure and its reset, the next boot checks that the failure was recorded.
void RunRecoveryRunScenario(CheckList& Check);
// Loads the platform kit; checks its platform record against the SMBIOS values the runner
// gave QEMU, and stores a password through its password service.
void RunKitServicesScenario(CheckList& Check);
