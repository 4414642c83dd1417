// EFI_RAM_DISK_PROTOCOL: Register makes a memory range a block device with a RAM-disk
// device-path node; Unregister removes it again.
#pragma once
#include <memory>
#include <vector>

#include "platform/host/storage/block_device.h"
#include "platform/host/storage/device_paths.h"
#include "uefi/protocol/ram_disk.h"

namespace host {

class RamDiskService {
 public:
  explicit RamDiskService(EFI_BOOT_SERVICES* bootServices);
  RamDiskService(const RamDiskService&) = delete;
  RamDiskService& operator=(const RamDiskService&) = delete;
  ~RamDiskService();

  EFI_STATUS Install();  // on a new handle

  struct Disk {
    EFI_HANDLE handle = nullptr;
    DevicePathBytes path;
    std::unique_ptr<BlockDevice> device;
    MemoryStore* memory = nullptr;
  };
  const std::vector<std::unique_ptr<Disk>>& Disks() const { return disks_; }

 private:
  static EFI_STATUS EFIAPI Register(UINT64 base, UINT64 size, EFI_GUID* type, EFI_DEVICE_PATH_PROTOCOL* parent,
                                    EFI_DEVICE_PATH_PROTOCOL** devicePath);
  static EFI_STATUS EFIAPI Unregister(EFI_DEVICE_PATH_PROTOCOL* devicePath);

  EFI_BOOT_SERVICES* bs_;
  EFI_RAM_DISK_PROTOCOL protocol_;
  std::vector<std::unique_ptr<Disk>> disks_;
  static RamDiskService* current_;  // the protocol's functions take no This
};

}  // namespace host
