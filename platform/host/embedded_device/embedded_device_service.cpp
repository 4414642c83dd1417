/*
 * Keeps one process-wide device model and publishes it through two static protocol tables. The
 * table functions receive no object pointer, so those that need state look the model up with
 * CurrentEmbeddedDevice(), which aborts if nothing has been installed. InstallEmbeddedDevice
 * therefore has to run before a driver calls into the tables. Storage is separate:
 * AttachEmbeddedDeviceImage hands an image to the storage stack and does not touch the model.
 */
#include "platform/host/embedded_device/embedded_device_service.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "velk/embedded_device.h"

namespace host {
namespace {

// Owns the model; a reference returned by an earlier install ends when the next install replaces
// it.
std::unique_ptr<EmbeddedDevice> gDevice;

BOOLEAN EFIAPI MayUpdate() { return CurrentEmbeddedDevice().MayUpdate(); }
EFI_STATUS EFIAPI Reserved() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI GetLocation(UINT8* info) { return CurrentEmbeddedDevice().GetLocation(info); }
VOID EFIAPI Prepare() { CurrentEmbeddedDevice().Prepare(); }
EFI_STATUS EFIAPI GetDevicePath(EFI_DEVICE_PATH_PROTOCOL** path) {
  if (path == nullptr) return EFI_INVALID_PARAMETER;
  *path = CurrentEmbeddedDevice().DevicePath();
  return EFI_SUCCESS;
}

// Position is the contract: slot 0 is MayUpdate, slots 1 to 3 answer EFI_UNSUPPORTED, slot 4 is
// GetLocation and slot 5 Prepare.
EMBEDDED_DEVICE_PROTOCOL gDeviceProtocol = {MayUpdate, Reserved, Reserved, Reserved, GetLocation, Prepare};
EMBEDDED_DEVICE_PATH_PROTOCOL gPathProtocol = {GetDevicePath};

void Install(Platform& platform, const EFI_GUID& guid, void* interface) {
  // A null handle makes boot services create a new one, so the two protocols end up on separate
  // handles.
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status =
      platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the embedded-device protocols (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

}  // namespace

EmbeddedDevice::EmbeddedDevice(const EmbeddedDeviceOptions& options) : options_(options) {
  DevicePathBytes root = AppendDeviceNode(nullptr, PciRootNode());
  path_ = AppendDeviceNode(AsDevicePath(root), PciNode(options.pciDevice, options.pciFunction));
}

EFI_STATUS EmbeddedDevice::GetLocation(UINT8* info) const {
  if (info == nullptr) return EFI_INVALID_PARAMETER;
  // Nothing is written on an error, so the caller's bytes keep what they held before.
  if (EFI_ERROR(options_.locationStatus)) return options_.locationStatus;
  info[EMBEDDED_DEVICE_INFO_PCI_DEVICE] = options_.pciDevice;
  info[EMBEDDED_DEVICE_INFO_PCI_FUNCTION] = options_.pciFunction;
  return EFI_SUCCESS;
}

EmbeddedDevice& InstallEmbeddedDevice(Platform& platform, const EmbeddedDeviceOptions& options) {
  // The model exists before its tables are published, so a caller that reacts to the installation
  // already finds it.
  gDevice = std::make_unique<EmbeddedDevice>(options);
  Install(platform, EMBEDDED_DEVICE_PROTOCOL_GUID, &gDeviceProtocol);
  if (options.publishDevicePath) Install(platform, EMBEDDED_DEVICE_PATH_PROTOCOL_GUID, &gPathProtocol);
  return *gDevice;
}

// Pass the same options as to InstallEmbeddedDevice: with another PCI device or function, the
// volumes would appear somewhere other than where GetLocation points.
EFI_STATUS AttachEmbeddedDeviceImage(StorageStack& stack, const EmbeddedDeviceOptions& options,
                                     const std::filesystem::path& image, bool readOnly) {
  ImageAttachment attachment;
  attachment.file = image;
  attachment.readOnly = readOnly;
  attachment.pciDevice = options.pciDevice;
  attachment.pciFunction = options.pciFunction;
  return stack.AttachImage(attachment);
}

EmbeddedDevice& CurrentEmbeddedDevice() {
  if (!gDevice) {
    std::fprintf(stderr, "velk: no embedded device installed (host::InstallEmbeddedDevice)\n");
    std::abort();
  }
  return *gDevice;
}

}  // namespace host
