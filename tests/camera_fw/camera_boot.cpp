#include "tests/camera_fw/camera_boot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "camera_fw/camera_state.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "platform/host/core/crc32.h"
#include "platform/host/hii/hii_services.h"
#include "velk/fast_boot.h"
#include "velk/platform_variables.h"

CameraBoot::CameraBoot(host::UsbCameraOptions options, bool startDriver, const host::PlatformOptions& platformOptions)
    : platform(std::make_unique<host::Platform>(platformOptions)) {
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  cameras = &host::InstallUsbCameras(*platform, options);
  CameraResetDriverState();
  // Tests that need variables in place at entry pass false, set them, and call DriverMain
  // themselves.
  if (startDriver) {
    EXPECT_EQ(DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()), EFI_SUCCESS);
  }
}

bool CameraBoot::MarkerInstalled() {
  VOID* interface = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&FULL_BOOT_MARKER_GUID, nullptr, &interface));
}

std::optional<CAMERA_INFO> CameraBoot::Info() {
  CAMERA_INFO info;
  UINTN size = sizeof(info);
  UINT32 attributes = 0;
  // A record of the wrong size counts as absent: a longer one fails the read, a shorter one fails
  // the size comparison.
  if (EFI_ERROR(gRT->GetVariable(u"CameraInfo", &PLATFORM_VARIABLE_GUID, &attributes, &size, &info)) ||
      size != sizeof(info))
    return std::nullopt;
  EXPECT_EQ(attributes, 7u);
  return info;
}

std::u16string CameraBoot::VersionText() {
  std::vector<UINT8> buffer(400);
  UINTN size = buffer.size();
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(u"CommonBuiltInDevsFwV", &PLATFORM_VARIABLE_GUID, &attributes, &size, buffer.data())))
    return u"<none>";
  EXPECT_EQ(size, 400u);
  EXPECT_EQ(attributes, 6u);
  // Copies up to the first zero character, so the rest of the 400 bytes is not looked at.
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

void CameraBoot::SetVariable(const std::u16string& name, const std::vector<UINT8>& value, UINT32 attributes,
                             const EFI_GUID& guid) {
  ASSERT_EQ(gRT->SetVariable(name.c_str(), &guid, attributes, value.size(), value.data()), EFI_SUCCESS);
}

std::shared_ptr<host::RealtekController> MakeRealtek(UINT16 version, UINT8 port, UINT16 idProduct) {
  host::RealtekControllerConfig config;
  config.idProduct = idProduct;
  config.position.port = port;
  config.firmware = host::MakeRealtekImage(version, std::vector<UINT8>(300, 0x5A));
  return std::make_shared<host::RealtekController>(config);
}

std::shared_ptr<host::SunplusController> MakeSunplus(UINT16 bcd, UINT8 port, UINT16 idProduct) {
  host::SunplusControllerConfig config;
  config.idProduct = idProduct;
  config.bcdDevice = bcd;
  config.position.port = port;
  config.registers[0x20FF] = 0xB0;  // a class 'j' controller
  return std::make_shared<host::SunplusController>(config);
}

CAMERA_INFO MakeCameraInfo(const std::vector<CAMERA_ENTRY>& entries) {
  CAMERA_INFO info;
  // Entries not given keep all bits set, hence an IdVendor of 0xFFFF; entries beyond the second
  // are dropped.
  std::memset(&info, 0xFF, sizeof(info));
  for (size_t i = 0; i < entries.size() && i < 2; ++i) info.Entry[i] = entries[i];
  // The checksum covers the whole record, its own field included, so that field must be zero
  // during the calculation.
  info.Crc32 = 0;
  info.Crc32 = host::Crc32(&info, sizeof(info));
  return info;
}

std::vector<UINT8> BytesOf(const CAMERA_INFO& info) {
  const auto* bytes = reinterpret_cast<const UINT8*>(&info);
  return std::vector<UINT8>(bytes, bytes + sizeof(info));
}

std::vector<UINT8> Wrapped(const EFI_GUID& type, UINT32 version, const std::vector<UINT8>& image) {
  return host::MakeUpdateRecord(type, version, host::MakeUpdateRecord(type, version, image));
}

namespace {
host::UsbCameraOptions OneCamera(std::shared_ptr<host::UsbDevice> camera) {
  host::UsbCameraOptions options;
  options.cameras = {{camera, CAMERA_LOCATION_FRONT}};
  return options;
}
}  // namespace

UpdateBoot::UpdateBoot(std::shared_ptr<host::UsbDevice> camera) : boot(OneCamera(camera)) {
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
  boot.Scan();
  EXPECT_EQ(boot.cameras->registrations.size(), 1u);
}

std::vector<UINTN> UpdateBoot::Percents() const {
  std::vector<UINTN> out;
  for (const auto& p : boot.cameras->progress) out.push_back(p.percent);
  return out;
}
