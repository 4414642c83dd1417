// A host platform with HII and the built-in cameras, and the camera driver's entry run on it
// with its module state as at load.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/usb/usb_cameras.h"
#include "velk/platform_variables.h"

struct CameraBoot {
  explicit CameraBoot(host::UsbCameraOptions options, bool startDriver = true,
                      const host::PlatformOptions& platformOptions = {});

  // The boot flow's device scan (discovery and registration run in its notification).
  void Scan() { host::SignalDeviceScan(*platform); }
  bool MarkerInstalled();
  std::optional<CAMERA_INFO> Info();
  // The text at the start of "CommonBuiltInDevsFwV".
  std::u16string VersionText();
  void SetVariable(const std::u16string& name, const std::vector<UINT8>& value, UINT32 attributes = 7,
                   const EFI_GUID& guid = PLATFORM_VARIABLE_GUID);

  std::unique_ptr<host::Platform> platform;
  host::UsbCameras* cameras = nullptr;
};

std::shared_ptr<host::RealtekController> MakeRealtek(UINT16 version, UINT8 port, UINT16 idProduct = 0x5830);
std::shared_ptr<host::SunplusController> MakeSunplus(UINT16 bcd, UINT8 port, UINT16 idProduct = 0x2C99);
// The outer update record wrapping one inner record of the same image type.
std::vector<UINT8> Wrapped(const EFI_GUID& type, UINT32 version, const std::vector<UINT8>& image);

// One camera discovered, enabled and registered.
struct UpdateBoot {
  explicit UpdateBoot(std::shared_ptr<host::UsbDevice> camera);
  EFI_STATUS Update(std::vector<UINT8> record) { return boot.cameras->CallHandler(0, record); }
  std::vector<UINTN> Percents() const;
  CameraBoot boot;
};

// A valid record of the given entries (others absent).
CAMERA_INFO MakeCameraInfo(const std::vector<CAMERA_ENTRY>& entries);
std::vector<UINT8> BytesOf(const CAMERA_INFO& info);
