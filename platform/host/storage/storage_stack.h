// The platform's storage: the RAM-disk service, the partition and FAT file-system drivers,
// and image files attached as block devices with the device paths the platform gives them.
#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/storage/block_device.h"
#include "platform/host/storage/device_paths.h"
#include "platform/host/storage/fat/fat_driver.h"
#include "platform/host/storage/partition_driver.h"
#include "platform/host/storage/ram_disk_service.h"

namespace host {

// The hard-drive node of an image that holds one partition rather than a whole disk.
struct PartitionNodeFields {
  UINT32 number = 1;
  UINT64 startLba = 2048;
  UINT8 format = 2;         // 1 MBR, 2 GPT
  UINT8 signatureType = 2;  // 1 MBR signature, 2 GUID
  std::array<UINT8, 16> signature{};
};

// Where an attached image sits: PciRoot(0)/Pci(device,function), then any USB nodes, then
// (for a single-partition image) a hard-drive node.
constexpr UINT64 kDefaultDiskBytesPerSecond = 200'000'000;

struct ImageAttachment {
  std::filesystem::path file;
  bool readOnly = false;
  bool removable = false;
  UINT32 blockSize = 512;
  UINT8 pciDevice = 0x17;
  UINT8 pciFunction = 0;
  std::vector<std::pair<UINT8, UINT8>> usbNodes;  // (parent port, interface)
  std::optional<PartitionNodeFields> partition;
  // Virtual time the device's transfers take: a flash drive's or SSD's sustained rate.
  UINT64 bytesPerSecond = kDefaultDiskBytesPerSecond;
};

class StorageStack {
 public:
  explicit StorageStack(Platform& platform);
  ~StorageStack();
  StorageStack(const StorageStack&) = delete;
  StorageStack& operator=(const StorageStack&) = delete;

  EFI_STATUS Install();

  // Makes the image a block device (with disk I/O and its device path) and connects the
  // partition and file-system drivers to it. EFI_NOT_FOUND when the file cannot be opened,
  // EFI_INVALID_PARAMETER when it is empty or not a whole number of blocks.
  EFI_STATUS AttachImage(const ImageAttachment& attachment, EFI_HANDLE* handle = nullptr);

  // Writes the most recently registered RAM disk to a sparse image file; EFI_NOT_FOUND when
  // no RAM disk was registered.
  EFI_STATUS SaveRamDisk(const std::filesystem::path& file);

  RamDiskService& RamDisks() { return ramDisks_; }

 private:
  struct AttachedImage {
    EFI_HANDLE handle = nullptr;
    DevicePathBytes path;
    std::unique_ptr<BlockDevice> device;
  };

  Platform& platform_;
  RamDiskService ramDisks_;
  PartitionDriver partitions_;
  fat::FatDriver fat_;
  std::vector<std::unique_ptr<AttachedImage>> images_;
};

// Installs the storage stack on the platform; NULL when its protocols cannot be installed.
// The stack must outlive every use of its protocols and be destroyed before the platform.
std::unique_ptr<StorageStack> InstallStorageStack(Platform& platform);

}  // namespace host
