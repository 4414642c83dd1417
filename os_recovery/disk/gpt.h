// Writing the recovery disk's partition table: protective MBR, both GPT headers and entry
// arrays, and the "os_boot" system partition; finding the partition's handle afterwards.
#pragma once
#include "os_recovery/disk/block_device.h"

// Blocks of one partition-entry array of RECOVERY_GPT_ENTRY_ARRAY_BYTES.
UINT64 GptEntryArrayBlocks(UINT32 BlockSize);

// An empty GPT over the whole disk. The media must be present, writable and not a
// logical partition (else EFI_INVALID_PARAMETER). Flushes and reinstalls block I/O.
EFI_STATUS WriteEmptyPartitionTable(const RECOVERY_BLOCK_DEVICE& Disk);

// Adds the "os_boot" EFI system partition behind the used entries, up to the last usable
// block. EFI_INVALID_PARAMETER for a disk without our protective MBR and primary header,
// or one that already has the partition; EFI_OUT_OF_RESOURCES when no entry or no room is
// free. Flushes and reinstalls block I/O.
EFI_STATUS AddRecoveryPartition(const RECOVERY_BLOCK_DEVICE& Disk);

// The logical-partition block device on Disk whose path ends in a GPT hard-drive node
// carrying PartitionGuid; EFI_NOT_FOUND when there is none. Only children of Disk count:
// another volume carrying the same fixed GUID (a saved copy of the recovery disk, say)
// must never be taken for ours and formatted.
EFI_STATUS FindPartitionHandle(const RECOVERY_BLOCK_DEVICE& Disk, const EFI_GUID& PartitionGuid,
                               EFI_HANDLE* Partition);
