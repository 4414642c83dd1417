// VelkPlatformKitDxe: the platform components that the setup and recovery drivers call, for a
// firmware that has none of its own. Loaded before the product drivers; nothing is drawn.
#include "lib/driver_entry.h"
#include "platform/kit/kit.h"

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  EFI_STATUS (*const installs[])() = {InstallKitSettings, InstallKitPasswordServices, InstallKitStringProvider, InstallKitSmallComponents, InstallKitPlatformInfo,
                                         InstallKitRecoveryServices, InstallKitMmStandIn, InstallKitRegularExpressions};
  for (EFI_STATUS (*install)() : installs) {
    const EFI_STATUS status = install();
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}
