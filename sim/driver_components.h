// The platform components the recovery, setup-forms and camera drivers lean on, installed
// from the platform description before the drivers load; and the signals the boot flow
// gives them once the drivers are in.
#pragma once
#include <memory>

#include "platform/host/boot_path/boot_path_services.h"
#include "platform/host/form_browser/form_browser.h"
#include "platform/host/platform.h"
#include "sim/platform_description.h"

namespace sim {

// What the machine keeps while its platform runs.
struct DriverComponents {
  std::unique_ptr<host::FormBrowser> formBrowser;  // the firmware's form browser the setup UI takes over
  std::unique_ptr<host::MemoryTypeInformation> memoryTypes;  // the bins of this boot and their use
};
DriverComponents InstallDriverComponents(host::Platform& platform, const PlatformDescription& description);
// After the drivers started, before end of DXE: the system-information trigger.
void SignalDriversLoaded(host::Platform& platform);
// After the controllers are connected, before ready-to-boot: the USB device scan.
void SignalDevicesConnected(host::Platform& platform);

}  // namespace sim
