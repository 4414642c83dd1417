// The "embeddedDevice" member of the platform description: the embedded OS recovery device,
// its protocols and its storage.
//   "embeddedDevice": {"image": "aed.img",                 a disk or FAT image, relative to the
//                                                          description's folder, or
//                      "directory": "aed",                 a folder whose files the run puts on
//                                                          a FAT volume of its own
//                      "blockSize": 512,                   (image only)
//                      "pci": {"device": 26, "function": 0},   where it sits (default 26 = 0x1A)
//                      "mayUpdate": true,                  the recovery may refresh the copy on it
//                      "devicePath": true,                 EMBEDDED_DEVICE_PATH_PROTOCOL is installed
//                      "writeBack": false}                 true: the run writes the image itself,
//                                                          or the folder gets the volume's files
//                                                          at the end; false: the run's copy
#pragma once
#include <filesystem>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/host/embedded_device/embedded_device_service.h"
#include "platform/host/storage/storage_stack.h"

namespace sim {

struct EmbeddedDeviceDescription {
  host::EmbeddedDeviceOptions device;
  host::ImageAttachment storage;    // at the device's PCI location
  std::filesystem::path directory;  // the content as a folder (storage.file is then made for the run)
  bool writeBack = false;
};

EmbeddedDeviceDescription ParseEmbeddedDeviceDescription(const nlohmann::json& device,
                                                         const std::filesystem::path& baseDir);

// The image a run's device works on, in the temporary directory while this lives: for a
// folder a FAT volume holding its files; for an image that is not written back a sparse
// copy. What the recovery refreshes so stays with the run and its reboots. Throws
// std::runtime_error when the content is unusable.
class EmbeddedDeviceWorkingCopy {
 public:
  explicit EmbeddedDeviceWorkingCopy(EmbeddedDeviceDescription* device);
  ~EmbeddedDeviceWorkingCopy();
  // At the end of the run, with no boot running: a folder written back receives the files
  // of the device's volume. False, with the reason on `err`, when that fails.
  bool WriteBack(std::ostream& err);
  EmbeddedDeviceWorkingCopy(const EmbeddedDeviceWorkingCopy&) = delete;
  EmbeddedDeviceWorkingCopy& operator=(const EmbeddedDeviceWorkingCopy&) = delete;

 private:
  std::filesystem::path copy_;
  std::filesystem::path folder_;  // written back from copy_ at the end
};

}  // namespace sim
