// A camera firmware update record handed to the camera driver's update handler, as the
// firmware-update framework hands it over, with the built-in camera modelled on USB: the
// driver started, the camera discovered, enabled and registered, then the handler walks
// the record's inner records and programs the camera from each.
// Input: a byte choosing the camera (even: a second-family controller of class 'h', odd:
// a first-family controller with its firmware-management driver), then the outer record.
// The framework hands over a whole record, so the input's RecordSize is cut to the bytes
// the input has.
#include <cstring>

#include "camera_fw/camera_state.h"
#include "camera_fw/realtek/update.h"
#include "fuzz/support/fuzz_platform.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/usb/usb_cameras.h"
#include "tests/camera_fw/sunplus/image.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINT16 kVid = 0x1BCF;
constexpr UINT16 kPid = 0x2C99;

std::shared_ptr<host::UsbDevice> Camera(bool firstFamily) {
  if (firstFamily) {
    host::RealtekControllerConfig config;
    config.idProduct = 0x5830;
    config.firmware = host::MakeRealtekImage(0x0100, std::vector<UINT8>(300, 0x5A));
    return std::make_shared<host::RealtekController>(config);
  }
  host::SunplusControllerConfig config;
  config.idVendor = kVid;
  config.idProduct = kPid;
  config.bcdDevice = 0x0100;
  config.registers[0x20FF] = 0x80;  // a class 'h' controller
  config.firmware = ClassHImage(kVid, kPid, 0x0100);
  config.idWordsAt = 0x200 + 10;
  return std::make_shared<host::SunplusController>(config);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzz::InputReader input(data, size);
  const bool firstFamily = (input.Byte() & 1) != 0;
  std::vector<UINT8> record = input.Rest();
  if (record.size() < sizeof(CAMERA_UPDATE_RECORD)) return 0;
  CAMERA_UPDATE_RECORD header;
  std::memcpy(&header, record.data(), sizeof(header));
  if (header.RecordSize > record.size()) header.RecordSize = static_cast<UINT32>(record.size());
  std::memcpy(record.data(), &header, sizeof(header));

  fuzz::FuzzPlatform platform;
  host::InstallHiiServices(*platform);
  host::UsbCameraOptions options;
  options.cameras = {{Camera(firstFamily), CAMERA_LOCATION_FRONT}};
  host::UsbCameras& cameras = host::InstallUsbCameras(*platform, options);
  CameraResetDriverState();
  if (EFI_ERROR(DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()))) return 0;
  UINT8 enabled[] = {1, 0, 0, 0};
  gRT->SetVariable(const_cast<CHAR16*>(u"CommonBuiltInDevsConfig"), const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID),
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                   sizeof(enabled), enabled);
  host::SignalDeviceScan(*platform);
  if (!cameras.registrations.empty()) cameras.CallHandler(0, record);
  CameraReleaseRealtekDriver();
  CameraResetDriverState();
  return 0;
}
