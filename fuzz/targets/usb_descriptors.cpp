// USB descriptors of a device on a built-in camera's port, as camera discovery reads them:
// the device's interface and device descriptors decide whether it is a camera, its
// configuration (read by its own total length) whether it carries the first family's
// extension unit; the result goes into "CameraInfo".
// Input: the 18-byte device descriptor, then the configuration descriptor set.
#include <cstring>

#include "camera_fw/camera_state.h"
#include "camera_fw/discovery/discovery.h"
#include "camera_fw/discovery/usb_descriptors.h"
#include "fuzz/support/fuzz_platform.h"
#include "platform/host/usb/usb_cameras.h"
#include "platform/host/usb/usb_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536 + sizeof(EFI_USB_DEVICE_DESCRIPTOR)) return 0;
  fuzz::InputReader input(data, size);
  EFI_USB_DEVICE_DESCRIPTOR descriptor{};
  const std::vector<uint8_t> head = input.Take(sizeof(descriptor));
  if (!head.empty()) std::memcpy(&descriptor, head.data(), head.size());
  std::vector<UINT8> configuration = input.Rest();
  UsbConfigurationHasRealtekUnit(configuration.data(), configuration.size());

  fuzz::FuzzPlatform platform;
  host::UsbCameraOptions options;
  options.realtekFmpDriver = false;
  host::UsbCameraSlot slot;
  slot.device = std::make_shared<host::UsbDevice>(descriptor, configuration, host::UsbPosition{});
  options.cameras.push_back(slot);
  host::InstallUsbCameras(*platform, options);
  CameraResetDriverState();
  CameraDiscover();
  CameraEmptyDeviceList();
  return 0;
}
