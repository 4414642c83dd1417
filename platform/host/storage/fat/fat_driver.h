// The FAT file-system driver: EFI_SIMPLE_FILE_SYSTEM_PROTOCOL on every block device that
// holds a FAT12/16/32 volume. Reinstalling the device's block I/O stops and restarts it, so
// the volume is mounted afresh; handles still open on the old mount then fail.
#pragma once
#include <map>
#include <memory>
#include <unordered_set>

#include "platform/host/storage/binding_driver.h"
#include "platform/host/storage/fat/fat_file.h"

namespace host::fat {

class FatDriver : public BindingDriver {
 public:
  FatDriver(EFI_BOOT_SERVICES* bootServices, EFI_RUNTIME_SERVICES* runtime);
  ~FatDriver() override;

 protected:
  EFI_STATUS Supported(EFI_HANDLE controller) override;
  EFI_STATUS Start(EFI_HANDLE controller) override;
  EFI_STATUS Stop(EFI_HANDLE controller, UINTN childCount, EFI_HANDLE* children) override;

 private:
  struct FileSystemSlot {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol;
    std::shared_ptr<MountedVolume> mount;
  };
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);

  EFI_RUNTIME_SERVICES* runtime_;
  std::map<EFI_HANDLE, std::unique_ptr<FileSystemSlot>> mounted_;
  std::shared_ptr<std::unordered_set<FatFile*>> openFiles_ = std::make_shared<std::unordered_set<FatFile*>>();
};

}  // namespace host::fat
