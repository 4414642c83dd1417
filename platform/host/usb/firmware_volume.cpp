/*
 * Hooks the image functions of the boot services table so that host callbacks can pose as drivers
 * stored in a firmware volume. AddFirmwareVolumeDriver installs the hooks and registers a callback
 * under a file GUID. LoadImage makes a handle for a registered file, StartImage runs its callback
 * and UnloadImage removes the handle; requests for other images go to the saved functions.
 * Everything is kept in the single gVolume, so one platform is served at a time.
 */
#include "platform/host/usb/firmware_volume.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/host/core/device_path_util.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/loaded_image.h"

namespace host {
namespace {

// Lives on the heap and must not move, because the handle database holds the address of info, and
// info.FilePath points into path.
struct VolumeImage {
  EFI_GUID file;
  EFI_LOADED_IMAGE_PROTOCOL info;
  std::vector<UINT8> path;
  bool started = false;
};

struct GuidLess {
  // Bytewise order serves only to make GUIDs usable as map keys.
  bool operator()(const EFI_GUID& a, const EFI_GUID& b) const { return std::memcmp(&a, &b, sizeof(a)) < 0; }
};

// The loader state of the platform the hooks were installed on.
struct Volume {
  EFI_BOOT_SERVICES* bootServices = nullptr;
  EFI_IMAGE_LOAD load = nullptr;
  EFI_IMAGE_START start = nullptr;
  EFI_IMAGE_UNLOAD unload = nullptr;
  std::map<EFI_GUID, std::function<EFI_STATUS()>, GuidLess> drivers;
  std::map<EFI_GUID, unsigned, GuidLess> starts;
  std::map<EFI_HANDLE, std::unique_ptr<VolumeImage>> images;
};
Volume gVolume;

// The file named by the last node of a well-formed path, when it is a firmware-volume file node.
std::optional<EFI_GUID> VolumeFileOf(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const size_t size = DevicePathSize(path);
  if (size == 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH* last = nullptr;
  for (size_t offset = 0; offset + 4 <= size;) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes + offset);
    if (node->Type == END_DEVICE_PATH_TYPE) break;
    // Each node overwrites the result, so a volume file node followed by another node does not
    // count. The length test makes sure the GUID lies inside the node.
    last = node->Type == MEDIA_DEVICE_PATH && node->SubType == MEDIA_PIWG_FW_FILE_DP &&
                   NodeLength(node) >= sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH)
               ? reinterpret_cast<const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH*>(node)
               : nullptr;
    offset += NodeLength(node);
  }
  if (!last) return std::nullopt;
  EFI_GUID file;
  std::memcpy(&file, &last->FvFileName, sizeof(file));
  return file;
}

EFI_STATUS EFIAPI LoadImage(BOOLEAN bootPolicy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* path, VOID* source,
                            UINTN sourceSize, EFI_HANDLE* image) {
  // A caller that passes the image in memory goes to the platform's loader, whatever the path
  // says.
  const std::optional<EFI_GUID> file = source == nullptr && path != nullptr ? VolumeFileOf(path) : std::nullopt;
  if (!file) return gVolume.load(bootPolicy, parent, path, source, sourceSize, image);
  if (image == nullptr) return EFI_INVALID_PARAMETER;
  // A volume file without a driver fails here and is not handed to the platform's loader.
  if (!gVolume.drivers.count(*file)) return EFI_NOT_FOUND;
  auto loaded = std::make_unique<VolumeImage>();
  loaded->file = *file;
  const auto* start = reinterpret_cast<const UINT8*>(path);
  // The path is copied so that FilePath does not depend on the caller's buffer.
  loaded->path.assign(start, start + DevicePathSize(path));
  loaded->info = {};
  loaded->info.Revision = EFI_LOADED_IMAGE_PROTOCOL_REVISION;
  loaded->info.ParentHandle = parent;
  loaded->info.SystemTable = Platform::Current().SystemTable();
  loaded->info.FilePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(loaded->path.data());
  loaded->info.ImageCodeType = EfiBootServicesCode;
  loaded->info.ImageDataType = EfiBootServicesData;
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = gVolume.bootServices->InstallProtocolInterface(
      &handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &loaded->info);
  if (EFI_ERROR(status)) return status;
  gVolume.images[handle] = std::move(loaded);
  *image = handle;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI StartImage(EFI_HANDLE image, UINTN* exitDataSize, CHAR16** exitData) {
  auto it = gVolume.images.find(image);
  if (it == gVolume.images.end()) return gVolume.start(image, exitDataSize, exitData);
  if (it->second->started) return EFI_INVALID_PARAMETER;
  // Set before the callback runs and not cleared afterwards, so an image starts at most once, even
  // when its driver fails. The start is counted before the result is known.
  it->second->started = true;
  ++gVolume.starts[it->second->file];
  if (exitDataSize) *exitDataSize = 0;
  // The callback is looked up at start, so a driver replaced after LoadImage runs in its new form.
  return gVolume.drivers[it->second->file]();
}

EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE image) {
  auto it = gVolume.images.find(image);
  if (it == gVolume.images.end()) return gVolume.unload(image);
  // The protocol must leave the handle before erase frees the info it points to.
  gVolume.bootServices->UninstallProtocolInterface(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &it->second->info);
  gVolume.images.erase(it);
  return EFI_SUCCESS;
}

}  // namespace

void AddFirmwareVolumeDriver(Platform& platform, const EFI_GUID& file, std::function<EFI_STATUS()> start) {
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  // Hooks again for a different table, or when this table's LoadImage is no longer the hook. The
  // old drivers, counts and images are dropped then.
  if (gVolume.bootServices != bs || bs->LoadImage != LoadImage) {
    gVolume = Volume{};
    gVolume.bootServices = bs;
    // The current functions are saved before they are replaced; saved afterwards, the hooks would
    // forward to themselves.
    gVolume.load = bs->LoadImage;
    gVolume.start = bs->StartImage;
    gVolume.unload = bs->UnloadImage;
    bs->LoadImage = LoadImage;
    bs->StartImage = StartImage;
    bs->UnloadImage = UnloadImage;
    // The table header's CRC covers the function pointers just changed.
    platform.RefreshTableChecksums();
  }
  gVolume.drivers[file] = std::move(start);
}

unsigned FirmwareVolumeStarts(const EFI_GUID& file) {
  // Uses find because indexing would add an entry for a file that was not started.
  auto it = gVolume.starts.find(file);
  return it == gVolume.starts.end() ? 0 : it->second;
}

}  // namespace host
