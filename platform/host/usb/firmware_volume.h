// Drivers the platform keeps in its firmware volume. LoadImage of a device path that ends in
// a firmware-volume file node naming one of them gives an image handle (with its loaded-image
// protocol) whose StartImage runs the host side of that driver; other loads go to the
// platform's own loader.
#pragma once
#include <functional>

#include "platform/host/platform.h"

namespace host {

// Start returns the driver's entry status. Registering a file again replaces its driver.
void AddFirmwareVolumeDriver(Platform& platform, const EFI_GUID& file, std::function<EFI_STATUS()> start);
// How many times each file was loaded and started on this platform.
unsigned FirmwareVolumeStarts(const EFI_GUID& file);

}  // namespace host
