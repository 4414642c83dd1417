// The block and disk I/O of one device as the recovery RAM-disk code uses them.
#pragma once
#include "uefi/protocol/block_io.h"
#include "uefi/protocol/disk_io.h"
#include "uefi/uefi.h"

struct RECOVERY_BLOCK_DEVICE {
  EFI_HANDLE Handle;
  EFI_BLOCK_IO_PROTOCOL* BlockIo;
  EFI_DISK_IO_PROTOCOL* DiskIo;
};

// Opens the block and disk I/O of Handle; EFI_INVALID_PARAMETER when the media is absent.
EFI_STATUS OpenRecoveryBlockDevice(EFI_HANDLE Handle, RECOVERY_BLOCK_DEVICE* Device);

// Byte-offset access with the device's current media id.
EFI_STATUS ReadDeviceBytes(const RECOVERY_BLOCK_DEVICE& Device, UINT64 Offset, UINTN Size, VOID* Buffer);
EFI_STATUS WriteDeviceBytes(const RECOVERY_BLOCK_DEVICE& Device, UINT64 Offset, UINTN Size, const VOID* Buffer);

// Flushes the device and reinstalls its EFI_BLOCK_IO_PROTOCOL (same interface), so that the
// firmware's partition and file-system drivers look at the new contents.
EFI_STATUS CommitBlockDevice(const RECOVERY_BLOCK_DEVICE& Device);
