// The built-in USB cameras of the host platform and the outside components the camera
// driver meets: CAMERA_LOCATION_PROTOCOL, FIRMWARE_UPDATE_FRAMEWORK_PROTOCOL (update_framework.h:
// records what is registered, shown and set, and calls a registered handler with a record),
// UPDATE_NOTICE_PROTOCOL, FILE_SAVE_PROTOCOL, the firmware-management driver of the first
// family in the firmware volume, and the device-scan event the boot flow raises once the
// USB devices are connected.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/usb/realtek_controller.h"
#include "platform/host/usb/sunplus_controller.h"
#include "velk/camera_fw.h"

namespace host {

struct UsbCameraSlot {
  std::shared_ptr<UsbDevice> device;  // kept by the caller across boots: flash and registers persist
  // What the location protocol answers for the device; nullopt: it reports an error.
  std::optional<UINT32> location = CAMERA_LOCATION_FRONT;
  unsigned handles = 1;  // handles published (interfaces 0, 1, ...) for the one device
};

struct UsbCameraOptions {
  std::vector<UsbCameraSlot> cameras;
  bool cameraLocation = true;
  bool updateFramework = true;
  bool updateNotice = true;
  bool fileSave = true;
  bool realtekFmpDriver = true;
  // Each camera's flash persists here (camera_flash_store.h): loaded at install when present,
  // written when an update delivery changed it. Empty: in memory only.
  std::filesystem::path flashDir;
};

struct FrameworkRegistration {
  EFI_GUID imageType;
  UINT32 deviceType, vendorValue, instanceCount, capabilities, attributes;
  std::string imageName, vendorName;
  CAMERA_UPDATE_HANDLER handler;
};
struct FrameworkProgress {
  EFI_GUID strings;
  UINT16 titleId, lineId, noteId, deviceId;
  std::u16string currentVersion, newVersion;
  UINTN percent;
};
struct FrameworkState {
  EFI_GUID imageType;
  UINT32 newVersion, state, value;
};

class UsbCameras {
 public:
  std::vector<UsbCameraSlot> cameras;
  std::filesystem::path flashDir;
  std::vector<FrameworkRegistration> registrations;
  std::vector<FrameworkProgress> progress;
  std::vector<FrameworkState> states;
  std::vector<std::pair<UINTN, EFI_GUID>> notices;         // (code, record image type)
  // FILE_SAVE_PROTOCOL writes by path; each also goes to the first volume with a file system.
  std::map<std::u16string, std::vector<UINT8>> savedFiles;

  RealtekController* FirstRealtek() const;
  // Calls the handler of registration `index` with `record` (the caller's bytes).
  EFI_STATUS CallHandler(size_t index, std::vector<UINT8>& record) const;
};

UsbCameras& InstallUsbCameras(Platform& platform, const UsbCameraOptions& options);
// The cameras installed last; aborts when none are.
UsbCameras& CurrentUsbCameras();
// The boot flow's signal that the USB devices are connected (DEVICE_SCAN_EVENT_GUID installed).
void SignalDeviceScan(Platform& platform);

// An update record: the capsule-shaped header with Version and the payload after it.
std::vector<UINT8> MakeUpdateRecord(const EFI_GUID& imageType, UINT32 version, const std::vector<UINT8>& payload);

}  // namespace host
