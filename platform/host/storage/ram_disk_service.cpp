/*
 * Publishes caller-supplied memory ranges as disks, each on its own handle with a device path,
 * block I/O and disk I/O. The protocol functions are static and reach the service through
 * current_, so they fail with EFI_INVALID_PARAMETER when no service exists. Register adds a Disk
 * to disks_ and then connects drivers to it; Unregister finds the Disk by its device path and
 * takes it down in the opposite direction.
 */
#include "platform/host/storage/ram_disk_service.h"

#include <algorithm>
#include <cstring>

#include "platform/host/core/device_path_util.h"

namespace host {

RamDiskService* RamDiskService::current_ = nullptr;

RamDiskService::RamDiskService(EFI_BOOT_SERVICES* bootServices) : bs_(bootServices) {
  protocol_ = {Register, Unregister};
  current_ = this;
}

RamDiskService::~RamDiskService() {
  // A service constructed later may have taken over current_, and destroying the older one must
  // not clear it.
  if (current_ == this) current_ = nullptr;
}

EFI_STATUS RamDiskService::Install() {
  EFI_HANDLE handle = nullptr;
  return bs_->InstallProtocolInterface(&handle, &EFI_RAM_DISK_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &protocol_);
}

EFI_STATUS EFIAPI RamDiskService::Register(UINT64 base, UINT64 size, EFI_GUID* type, EFI_DEVICE_PATH_PROTOCOL* parent,
                                           EFI_DEVICE_PATH_PROTOCOL** devicePath) {
  RamDiskService* self = current_;
  // The size must be whole 512-byte blocks, the block size given to FixedMedia below, and the
  // range must not wrap around the address space.
  if (!self || base == 0 || size == 0 || !type || !devicePath || size % 512 || base + size < base)
    return EFI_INVALID_PARAMETER;
  for (const auto& disk : self->disks_)  // one registration per memory range
    if (base < disk->memory->Size() + reinterpret_cast<UINT64>(disk->memory->Base()) &&
        reinterpret_cast<UINT64>(disk->memory->Base()) < base + size)
      return EFI_ALREADY_STARTED;

  auto disk = std::make_unique<Disk>();
  disk->path = AppendDeviceNode(parent, RamDiskNode(base, size, *type, UINT16(self->disks_.size())));
  auto store = std::make_unique<MemoryStore>(reinterpret_cast<uint8_t*>(base), size);
  // The raw pointer is taken before the store moves into the device, which owns it from then on;
  // the overlap check above reads the range through it.
  disk->memory = store.get();
  disk->device = std::make_unique<BlockDevice>(std::move(store), FixedMedia(size, 512, false, false));

  EFI_BOOT_SERVICES* bs = self->bs_;
  EFI_STATUS status =
      bs->InstallProtocolInterface(&disk->handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, AsDevicePath(disk->path));
  if (!EFI_ERROR(status))
    status = bs->InstallProtocolInterface(&disk->handle, &EFI_BLOCK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          disk->device->BlockIo());
  if (!EFI_ERROR(status))
    status = bs->InstallProtocolInterface(&disk->handle, &EFI_DISK_IO_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          disk->device->DiskIo());
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE handle = disk->handle;
  self->disks_.push_back(std::move(disk));
  bs->ConnectController(handle, nullptr, nullptr, TRUE);
  // As in firmware, the caller gets the path installed on the disk's handle: it belongs to
  // the RAM disk and lives as long as the registration.
  *devicePath = AsDevicePath(self->disks_.back()->path);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RamDiskService::Unregister(EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  RamDiskService* self = current_;
  if (!self || !devicePath) return EFI_INVALID_PARAMETER;
  const size_t size = DevicePathSize(devicePath);
  // The match is on the whole path, byte for byte, so a path that only shares the RAM-disk node
  // does not match.
  auto it = std::find_if(self->disks_.begin(), self->disks_.end(), [&](const auto& d) {
    return d->path.size() == size && std::memcmp(d->path.data(), devicePath, size) == 0;
  });
  if (it == self->disks_.end()) return EFI_NOT_FOUND;
  Disk& disk = **it;
  EFI_BOOT_SERVICES* bs = self->bs_;
  // Block I/O goes first, and when its removal is refused the registration stays as it was and can
  // be tried again.
  EFI_STATUS status = bs->UninstallProtocolInterface(disk.handle, &EFI_BLOCK_IO_PROTOCOL_GUID, disk.device->BlockIo());
  if (EFI_ERROR(status)) return status;
  bs->UninstallProtocolInterface(disk.handle, &EFI_DISK_IO_PROTOCOL_GUID, disk.device->DiskIo());
  bs->UninstallProtocolInterface(disk.handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, AsDevicePath(disk.path));
  // Erasing frees the device and the path, so it comes after their interfaces have left the
  // handle.
  self->disks_.erase(it);
  return EFI_SUCCESS;
}

}  // namespace host
