#include "platform/host/storage/fat/fat_driver.h"

#include <vector>

namespace host::fat {

FatDriver::FatDriver(EFI_BOOT_SERVICES* bootServices, EFI_RUNTIME_SERVICES* runtime)
    : BindingDriver(bootServices, 0x10), runtime_(runtime) {}

FatDriver::~FatDriver() {
  for (auto& [handle, slot] : mounted_) slot->mount->volume.abandoned = true;
  const std::vector<FatFile*> left(openFiles_->begin(), openFiles_->end());
  for (FatFile* file : left) FatFile::Discard(file);
}

EFI_STATUS FatDriver::Supported(EFI_HANDLE controller) {
  VOID* diskIo = nullptr;
  if (EFI_ERROR(bs_->OpenProtocol(controller, &EFI_DISK_IO_PROTOCOL_GUID, &diskIo, Handle(), controller,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL)))
    return EFI_UNSUPPORTED;
  VOID* blockIo = nullptr;
  EFI_STATUS status =
      bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, &blockIo, Handle(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) return status;
  // The BY_DRIVER open only tested that the device can be claimed, so it is released for Start to
  // take.
  bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
  return EFI_SUCCESS;
}

EFI_STATUS FatDriver::Start(EFI_HANDLE controller) {
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  EFI_DISK_IO_PROTOCOL* diskIo = nullptr;
  EFI_STATUS status = bs_->OpenProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo),
                                        Handle(), controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (EFI_ERROR(status)) return status;
  bs_->OpenProtocol(controller, &EFI_DISK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&diskIo), Handle(), controller,
                    EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  auto slot = std::make_unique<FileSystemSlot>();
  slot->protocol = {EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_REVISION, OpenVolume};
  slot->mount = std::make_shared<MountedVolume>(blockIo, diskIo, runtime_);
  slot->mount->openFiles = openFiles_;
  status = diskIo ? slot->mount->volume.Mount() : EFI_UNSUPPORTED;
  if (!EFI_ERROR(status))
    status = bs_->InstallProtocolInterface(&controller, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                           &slot->protocol);
  if (EFI_ERROR(status)) {
    bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
    return status;
  }
  mounted_[controller] = std::move(slot);
  return EFI_SUCCESS;
}

EFI_STATUS FatDriver::Stop(EFI_HANDLE controller, UINTN, EFI_HANDLE*) {
  auto it = mounted_.find(controller);
  if (it == mounted_.end()) return EFI_SUCCESS;
  EFI_STATUS status =
      bs_->UninstallProtocolInterface(controller, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &it->second->protocol);
  if (EFI_ERROR(status)) return status;
  // Pending changes go out while block I/O is still held and before the flag is set.
  it->second->mount->volume.Commit();
  it->second->mount->volume.abandoned = true;  // handles still open keep the mount but fail
  mounted_.erase(it);
  return bs_->CloseProtocol(controller, &EFI_BLOCK_IO_PROTOCOL_GUID, Handle(), controller);
}

EFI_STATUS EFIAPI FatDriver::OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  if (!self || !root) return EFI_INVALID_PARAMETER;
  auto* slot = reinterpret_cast<FileSystemSlot*>(self);
  if (slot->mount->volume.abandoned) return EFI_MEDIA_CHANGED;
  *root = FatFile::OpenRoot(slot->mount)->Protocol();
  return EFI_SUCCESS;
}

}  // namespace host::fat
