#include "os_recovery/disk/ram_disk.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "os_recovery/disk/block_device.h"
#include "os_recovery/disk/fat32_format.h"
#include "os_recovery/disk/gpt.h"
#include "os_recovery/disk/recovery_disk_layout.h"
#include "uefi/protocol/ram_disk.h"

namespace {

// Allocates and zeroes the disk's memory and registers it; *DiskHandle is its block device.
EFI_STATUS RegisterRamDisk(EFI_HANDLE* DiskHandle) {
  EFI_RAM_DISK_PROTOCOL* ramDisk = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&EFI_RAM_DISK_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&ramDisk));
  if (EFI_ERROR(status)) return status;
  EFI_PHYSICAL_ADDRESS base = 0;
  if (EFI_ERROR(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, RECOVERY_RAM_DISK_PAGES, &base)))
    return EFI_OUT_OF_RESOURCES;
  ZeroMem(reinterpret_cast<VOID*>(base), RECOVERY_RAM_DISK_SIZE);

  EFI_GUID type = EFI_VIRTUAL_DISK_GUID;
  // Firmware hands back the path it installed on the disk's handle: it stays with the
  // RAM disk and is not freed here (freeing it hangs the firmware's later connects).
  EFI_DEVICE_PATH_PROTOCOL* devicePath = nullptr;
  status = ramDisk->Register(base, RECOVERY_RAM_DISK_SIZE, &type, nullptr, &devicePath);
  if (EFI_ERROR(status)) return status;
  EFI_DEVICE_PATH_PROTOCOL* remaining = devicePath;
  return gBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, DiskHandle);
}

}  // namespace

EFI_STATUS CreateRamDiskVolume(EFI_HANDLE* PartitionHandle) {
  EFI_HANDLE diskHandle = nullptr;
  EFI_STATUS status = RegisterRamDisk(&diskHandle);
  if (EFI_ERROR(status)) return status;
  RECOVERY_BLOCK_DEVICE disk;
  status = OpenRecoveryBlockDevice(diskHandle, &disk);
  if (EFI_ERROR(status)) return status;
  status = WriteEmptyPartitionTable(disk);
  if (EFI_ERROR(status)) return status;
  status = AddRecoveryPartition(disk);
  if (EFI_ERROR(status)) return status;
  EFI_HANDLE partition = nullptr;
  status = FindPartitionHandle(disk, RECOVERY_PARTITION_GUID, &partition);
  if (EFI_ERROR(status)) return status;
  status = FormatFat32Partition(partition);
  if (EFI_ERROR(status)) return status;
  *PartitionHandle = partition;
  return EFI_SUCCESS;
}
