// Short-form boot paths that start at a hard-drive node (as other firmware writes them)
// expanded to the full path of the partition that carries the same node. The partitions
// found are remembered, most recent first, in the "HDDP" variable, so that a later boot
// tries them before it scans every disk.
#pragma once
#include "uefi/uefi.h"

constexpr EFI_GUID PARTITION_PATH_CACHE_GUID = {
    0xfab7e9e1, 0x39dd, 0x4f2b, {0x84, 0x08, 0xe2, 0x0e, 0x90, 0x6c, 0xb6, 0xde}};
constexpr const CHAR16* PARTITION_PATH_CACHE_NAME = u"HDDP";
constexpr UINTN PARTITION_PATH_CACHE_LIMIT = 12;  // partitions kept in the cache

// A pool copy of Path, with a leading hard-drive node replaced by the full path of the
// matching partition. NULL when no partition matches or out of memory.
EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormPath(const EFI_DEVICE_PATH_PROTOCOL* Path);
