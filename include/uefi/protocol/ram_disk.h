// EFI_RAM_DISK_PROTOCOL: registers a memory range as a block device.
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"

constexpr EFI_GUID EFI_RAM_DISK_PROTOCOL_GUID = {
    0xab38a0df, 0x6873, 0x44a9, {0x87, 0xe6, 0xd4, 0xeb, 0x56, 0x14, 0x84, 0x49}};

// RAM disk types (the TypeGuid of the RAM-disk device-path node).
constexpr EFI_GUID EFI_VIRTUAL_DISK_GUID = {
    0x77ab535a, 0x45fc, 0x624b, {0x55, 0x60, 0xf7, 0xb2, 0x81, 0xd1, 0xf9, 0x6e}};
constexpr EFI_GUID EFI_VIRTUAL_CD_GUID = {
    0x3d5abd30, 0x4175, 0x87ce, {0x6d, 0x64, 0xd2, 0xad, 0xe5, 0x23, 0xc4, 0xbb}};

// Register returns in *DevicePath a pool copy of the new device's path (the caller frees it).
typedef EFI_STATUS(EFIAPI* EFI_RAM_DISK_REGISTER_RAMDISK)(UINT64 RamDiskBase, UINT64 RamDiskSize,
                                                          EFI_GUID* RamDiskType,
                                                          EFI_DEVICE_PATH_PROTOCOL* ParentDevicePath,
                                                          EFI_DEVICE_PATH_PROTOCOL** DevicePath);
typedef EFI_STATUS(EFIAPI* EFI_RAM_DISK_UNREGISTER_RAMDISK)(EFI_DEVICE_PATH_PROTOCOL* DevicePath);

struct EFI_RAM_DISK_PROTOCOL {
  EFI_RAM_DISK_REGISTER_RAMDISK Register;
  EFI_RAM_DISK_UNREGISTER_RAMDISK Unregister;
};
