// The first family's firmware-management driver, as the platform's firmware volume holds
// it: when started it installs EFI_FIRMWARE_MANAGEMENT_PROTOCOL for the first controller of
// the family, and programs and verifies images through the controller's extension unit.
#pragma once
#include "platform/host/platform.h"
#include "platform/host/usb/realtek_controller.h"

namespace host {

// Makes the driver loadable from the firmware volume (file REALTEK_FMP_FILE_GUID).
void AddRealtekFmpDriver(Platform& platform);
// How many SetImage calls programmed a controller on this platform.
unsigned RealtekFmpImagesWritten();

}  // namespace host
