#include "sim/embedded_device_description.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "platform/host/storage/image_file_store.h"
#include "platform/host/storage/sparse_image.h"
#include "sim/fat_image_content.h"
#include "sim/platform_description.h"

namespace sim {
namespace {

using nlohmann::json;

constexpr UINT8 kDefaultPciDevice = 0x1A;

bool Flag(const json& object, const char* key, bool fallback, const std::string& where) {
  if (!object.contains(key)) return fallback;
  if (!object[key].is_boolean()) throw DescriptionError(where + key + ": expected true or false");
  return object[key].get<bool>();
}

}  // namespace

EmbeddedDeviceDescription ParseEmbeddedDeviceDescription(const json& device, const std::filesystem::path& baseDir) {
  const std::string where = "embeddedDevice: ";
  if (!device.is_object()) throw DescriptionError(where + "expected an object");
  RefuseUnknownKeys(device, {"image", "directory", "blockSize", "pci", "mayUpdate", "devicePath", "writeBack"}, where);
  const bool folder = device.contains("directory");
  if (folder == device.contains("image"))
    throw DescriptionError(where + "expected either {\"image\": \"file\"} or {\"directory\": \"folder\"}");
  if (folder && device.contains("blockSize"))
    throw DescriptionError(where + "blockSize: the volume made from a directory has 512-byte blocks");
  if (folder && !device["directory"].is_string()) throw DescriptionError(where + "directory: expected a string");
  // The storage keys are those of a volume.
  json storage = json::object();
  for (const char* key : {"image", "blockSize", "pci"})
    if (device.contains(key)) storage[key] = device[key];
  if (folder) storage["image"] = device["directory"];
  if (!storage.contains("pci")) storage["pci"] = {{"device", kDefaultPciDevice}};
  EmbeddedDeviceDescription d;
  d.storage = ParseVolume(storage, where, baseDir);
  if (folder) {
    // Without a trailing separator: the folder is replaced through siblings of its own name.
    d.directory = std::exchange(d.storage.file, {}).lexically_normal();
    if (!d.directory.has_filename()) d.directory = d.directory.parent_path();
  }
  d.device.pciDevice = d.storage.pciDevice;
  d.device.pciFunction = d.storage.pciFunction;
  d.device.mayUpdate = Flag(device, "mayUpdate", true, where);
  d.device.publishDevicePath = Flag(device, "devicePath", true, where);
  d.writeBack = Flag(device, "writeBack", false, where);
  return d;
}

namespace {

std::filesystem::path TemporaryImage() {
  static std::atomic<unsigned> serial{0};
  return std::filesystem::temp_directory_path() /
         ("velk-sim-aed-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".img");
}

}  // namespace

EmbeddedDeviceWorkingCopy::EmbeddedDeviceWorkingCopy(EmbeddedDeviceDescription* device) {
  if (device == nullptr) return;
  if (!device->directory.empty()) {
    copy_ = TemporaryImage();
    try {
      BuildFatImage(device->directory, copy_, "VELK_AED");
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("embeddedDevice: directory ") + e.what());
    }
    device->storage.file = copy_;
    if (device->writeBack) folder_ = device->directory;
    return;
  }
  if (device->writeBack) return;
  const std::filesystem::path& image = device->storage.file;
  uint64_t size = 0;
  auto store = host::ImageFileStore::Open(image, true, &size);
  if (!store) throw std::runtime_error("embeddedDevice: cannot open the image " + image.string());
  const UINT32 blockSize = device->storage.blockSize;
  if (size == 0 || size % blockSize)
    throw std::runtime_error("embeddedDevice: the image " + image.string() + " is empty or not a whole number of " +
                             std::to_string(blockSize) + "-byte blocks");
  copy_ = TemporaryImage();
  host::BlockDevice source(std::move(store), host::FixedMedia(size, blockSize, true, false));
  if (EFI_ERROR(host::SaveSparseImage(source, copy_)))
    throw std::runtime_error("embeddedDevice: cannot make a working copy of " + image.string() + " in " +
                             copy_.parent_path().string());
  device->storage.file = copy_;
}

bool EmbeddedDeviceWorkingCopy::WriteBack(std::ostream& err) {
  if (folder_.empty()) return true;
  try {
    ExtractFatImage(copy_, folder_);
    return true;
  } catch (const std::exception& e) {
    err << "velk-sim: embeddedDevice: the directory " << folder_.string() << " cannot be written back: " << e.what()
        << "\n";
    return false;
  }
}

EmbeddedDeviceWorkingCopy::~EmbeddedDeviceWorkingCopy() {
  std::error_code ec;
  if (!copy_.empty()) std::filesystem::remove(copy_, ec);
}

}  // namespace sim
