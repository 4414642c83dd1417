#include "os_recovery/disk/block_device.h"

#include "lib/globals.h"

EFI_STATUS OpenRecoveryBlockDevice(EFI_HANDLE Handle, RECOVERY_BLOCK_DEVICE* Device) {
  Device->Handle = Handle;
  EFI_STATUS status = gBS->OpenProtocol(Handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&Device->BlockIo),
                                        gImageHandle, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  if (EFI_ERROR(status)) return status;
  status = gBS->OpenProtocol(Handle, &EFI_DISK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&Device->DiskIo),
                             gImageHandle, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  if (EFI_ERROR(status)) return status;
  if (!Device->BlockIo->Media->MediaPresent) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS ReadDeviceBytes(const RECOVERY_BLOCK_DEVICE& Device, UINT64 Offset, UINTN Size, VOID* Buffer) {
  return Device.DiskIo->ReadDisk(Device.DiskIo, Device.BlockIo->Media->MediaId, Offset, Size, Buffer);
}

EFI_STATUS WriteDeviceBytes(const RECOVERY_BLOCK_DEVICE& Device, UINT64 Offset, UINTN Size, const VOID* Buffer) {
  return Device.DiskIo->WriteDisk(Device.DiskIo, Device.BlockIo->Media->MediaId, Offset, Size,
                                  const_cast<VOID*>(Buffer));
}

EFI_STATUS CommitBlockDevice(const RECOVERY_BLOCK_DEVICE& Device) {
  EFI_STATUS status = Device.BlockIo->FlushBlocks(Device.BlockIo);
  if (EFI_ERROR(status)) return status;
  return gBS->ReinstallProtocolInterface(Device.Handle, &EFI_BLOCK_IO_PROTOCOL_GUID, Device.BlockIo, Device.BlockIo);
}
