// The embedded OS recovery device on the host: EMBEDDED_DEVICE_PROTOCOL (may the recovery
// copy be refreshed, the PCI location, the per-run preparation) and
// EMBEDDED_DEVICE_PATH_PROTOCOL (PciRoot(0)/Pci(device,function)). Its storage is an image
// the storage stack attaches at the same PCI location (host::ImageAttachment).
#pragma once
#include <filesystem>

#include "platform/host/platform.h"
#include "platform/host/storage/device_paths.h"
#include "platform/host/storage/storage_stack.h"

namespace host {

struct EmbeddedDeviceOptions {
  bool mayUpdate = true;             // slot 0's answer
  UINT8 pciDevice = 0x1A;
  UINT8 pciFunction = 0;
  bool publishDevicePath = true;     // false: no EMBEDDED_DEVICE_PATH_PROTOCOL (finders use the PCI location)
  EFI_STATUS locationStatus = EFI_SUCCESS;  // what slot 4 answers (an error leaves the bytes zero)
};

class EmbeddedDevice {
 public:
  explicit EmbeddedDevice(const EmbeddedDeviceOptions& options);
  BOOLEAN MayUpdate() const { return options_.mayUpdate ? TRUE : FALSE; }
  EFI_STATUS GetLocation(UINT8* info) const;
  void Prepare() { ++prepareCalls_; }
  int PrepareCalls() const { return prepareCalls_; }
  EFI_DEVICE_PATH_PROTOCOL* DevicePath() { return AsDevicePath(path_); }
  void SetMayUpdate(bool mayUpdate) { options_.mayUpdate = mayUpdate; }

 private:
  EmbeddedDeviceOptions options_;
  DevicePathBytes path_;
  int prepareCalls_ = 0;
};

// Installs the protocols on a handle of their own; replaces the model of an earlier platform.
EmbeddedDevice& InstallEmbeddedDevice(Platform& platform, const EmbeddedDeviceOptions& options = {});
// The model installed last; aborts when none is.
EmbeddedDevice& CurrentEmbeddedDevice();
// Attaches the device's storage (a disk or single-volume image) at its PCI location, so that
// the storage stack serves its volumes on the device's path.
EFI_STATUS AttachEmbeddedDeviceImage(StorageStack& stack, const EmbeddedDeviceOptions& options,
                                     const std::filesystem::path& image, bool readOnly = false);

}  // namespace host
