// Driver entry: mark a full boot while the camera record is invalid, and wait for the
// device scan and for setup.
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/discovery/registration.h"
#include "camera_fw/setup/string_patch.h"
#include "lib/driver_entry.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/hii_protocols.h"
#include "velk/fast_boot.h"
#include "velk/setup_ui_events.h"

EFI_STATUS DriverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  (VOID) ImageHandle;
  (VOID) SystemTable;
  CameraEmptyDeviceList();
  HiiDatabase();
  HiiStringProtocol();

  if (!CameraInfoValid()) {
    // The platform then enumerates every device in this boot, so discovery can see them.
    EFI_HANDLE marker = nullptr;
    gBS->InstallProtocolInterface(&marker, &FULL_BOOT_MARKER_GUID, EFI_NATIVE_INTERFACE, nullptr);
  }
  EFI_EVENT scan = nullptr;
  ListenNamedEvent(&DEVICE_SCAN_EVENT_GUID, TPL_CALLBACK, CameraOnDeviceScan, nullptr, &scan, nullptr);
  EFI_EVENT setup = nullptr;
  ListenNamedEvent(&SETUP_ENTER_EVENT_GUID, TPL_CALLBACK, CameraOnSetupEnter, nullptr, &setup, nullptr);
  return EFI_SUCCESS;
}
