// The recovery run's RAM-disk volume: a zeroed 1 GiB RAM disk with a protective MBR, a GPT
// and one FAT32 "os_boot" system partition, mounted by the firmware's own drivers.
#pragma once
#include "uefi/uefi.h"

// On success *PartitionHandle is the partition's handle (which then carries the simple
// file system). The RAM disk is not unregistered on failure: it lives until the reset.
EFI_STATUS CreateRamDiskVolume(EFI_HANDLE* PartitionHandle);
