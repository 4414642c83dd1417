// The partition driver: on every whole-disk block device, one child handle per GPT or MBR
// partition, with a hard-drive device-path node and its own block and disk I/O. Reinstalling
// the disk's EFI_BLOCK_IO_PROTOCOL stops and restarts it, so a new table is seen.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "platform/host/storage/binding_driver.h"
#include "platform/host/storage/block_device.h"
#include "platform/host/storage/device_paths.h"

namespace host {

class PartitionDriver : public BindingDriver {
 public:
  explicit PartitionDriver(EFI_BOOT_SERVICES* bootServices);
  ~PartitionDriver() override;

 protected:
  EFI_STATUS Supported(EFI_HANDLE controller) override;
  EFI_STATUS Start(EFI_HANDLE controller) override;
  EFI_STATUS Stop(EFI_HANDLE controller, UINTN childCount, EFI_HANDLE* children) override;

 private:
  struct Child {
    EFI_HANDLE handle = nullptr;
    DevicePathBytes path;
    std::unique_ptr<BlockDevice> device;
  };
  EFI_STATUS StopChild(EFI_HANDLE controller, EFI_HANDLE child);

  std::map<EFI_HANDLE, std::vector<std::unique_ptr<Child>>> children_;  // by disk handle
};

}  // namespace host
