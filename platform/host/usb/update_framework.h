// FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL of the host platform: it keeps what devices register,
// draws the progress page for ShowProgress, keeps the update states, traces all three, and
// hands update images to the handler registered for their image type, as the platform's
// update framework does once the devices are scanned.
#pragma once
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/usb/usb_cameras.h"

namespace host {

void InstallUpdateFramework(Platform& platform);

// One update image for the devices of an image type (the record the handler gets carries
// it as its one inner record, both with `version`).
struct CameraUpdateDelivery {
  EFI_GUID imageType;
  UINT32 version = 0;
  std::vector<UINT8> image;
};

struct CameraUpdateOutcome {
  bool handlerFound = false;      // a device of the image type is registered
  EFI_STATUS handlerStatus = EFI_NOT_FOUND;
  unsigned camerasUpdated = 0;    // "done" states set during the call
  std::vector<std::string> flashChanged;  // cameras (CameraFlashName) whose flash differs afterwards
  std::vector<std::string> flashNotSaved; // cameras whose flash could not be kept in the state
  bool Succeeded() const { return camerasUpdated > 0 && flashNotSaved.empty(); }
};

// Calls the handler registered for the delivery's image type with the update record, then
// keeps the flash of every camera it changed in `cameras.flashDir` (when set). A delivery succeeds when the
// handler set a "done" state.
CameraUpdateOutcome DeliverCameraUpdate(UsbCameras& cameras, const CameraUpdateDelivery& delivery);

}  // namespace host
