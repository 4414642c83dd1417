// The cameras' flash contents kept in the state directory, one file per camera named for
// its location ("front.bin", "rear.bin"; "port<N>.bin" for a camera without one), so that
// firmware written in one boot is what the controller runs in the next.
#pragma once
#include <filesystem>
#include <string>

#include "platform/host/usb/usb_cameras.h"

namespace host {

std::string CameraFlashName(const UsbCameraSlot& slot);
// Loads the camera's flash from `dir` when its file exists and re-enumerates the device from
// it; true when it did. Throws std::runtime_error naming the file when it cannot be read or
// its size is not the flash size (the flash then stays as it was).
bool LoadCameraFlash(const std::filesystem::path& dir, const UsbCameraSlot& slot);
// Writes the camera's flash to `dir` through a temporary file renamed over the old one, so an
// interrupted write leaves the old contents. False when it cannot be written.
bool SaveCameraFlash(const std::filesystem::path& dir, const UsbCameraSlot& slot);

}  // namespace host
