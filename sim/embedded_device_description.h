// The "embeddedDevice" member of the platform description: the embedded OS recovery device,
// its protocols and its storage.
//   "embeddedDevice": {"image": "aed.img",                 a disk or FAT image, relative to the
//                                                          description's folder
//                      "blockSize": 512,
//                      "pci": {"device": 26, "function": 0},   where it sits (default 26 = 0x1A)
//                      "mayUpdate": true,                  the recovery may refresh the copy on it
//                      "devicePath": true,                 EMBEDDED_DEVICE_PATH_PROTOCOL is installed
//                      "writeBack": false}                 true: the run writes the image itself;
//                                                          false: a copy made for the run
#pragma once
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/host/embedded_device/embedded_device_service.h"
#include "platform/host/storage/storage_stack.h"

namespace sim {

struct EmbeddedDeviceDescription {
  host::EmbeddedDeviceOptions device;
  host::ImageAttachment storage;  // at the device's PCI location
  bool writeBack = false;
};

EmbeddedDeviceDescription ParseEmbeddedDeviceDescription(const nlohmann::json& device,
                                                         const std::filesystem::path& baseDir);

// While it lives, a description whose device is not written back uses a working copy of the
// device's image (made sparse in the temporary directory), so the refreshed copy of a run
// stays with the run and its reboots. Throws std::runtime_error when the image is unusable.
class EmbeddedDeviceWorkingCopy {
 public:
  explicit EmbeddedDeviceWorkingCopy(EmbeddedDeviceDescription* device);
  ~EmbeddedDeviceWorkingCopy();
  EmbeddedDeviceWorkingCopy(const EmbeddedDeviceWorkingCopy&) = delete;
  EmbeddedDeviceWorkingCopy& operator=(const EmbeddedDeviceWorkingCopy&) = delete;

 private:
  std::filesystem::path copy_;
};

}  // namespace sim
