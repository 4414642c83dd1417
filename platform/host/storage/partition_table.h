// Reading a disk's partition table: the GPT (both headers and their CRCs checked, the backup
// used when the primary is damaged) or, without a protective MBR, the legacy MBR.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "uefi/gpt.h"
#include "uefi/protocol/block_io.h"

namespace host {

struct PartitionInfo {
  UINT32 number;  // 1-based: the GPT entry index + 1, or the MBR record index + 1
  UINT64 startLba;
  UINT64 blocks;
  UINT8 format;         // MBR_TYPE_PCAT or MBR_TYPE_EFI_PARTITION_TABLE_HEADER
  UINT8 signatureType;  // SIGNATURE_TYPE_MBR or SIGNATURE_TYPE_GUID
  UINT8 signature[16];
  EFI_GUID typeGuid;  // GPT only
  UINT8 mbrType;      // MBR only
};

struct PartitionScan {
  std::vector<PartitionInfo> partitions;
  bool gpt = false;
  bool primaryHeaderDamaged = false;  // GPT found through the backup header
  // The valid header and entry array, for restoring a damaged primary.
  EFI_PARTITION_TABLE_HEADER header{};
  std::vector<UINT8> entries;
};

using ReadDiskBytes = std::function<EFI_STATUS(UINT64 offset, size_t size, void* buffer)>;
using WriteDiskBytes = std::function<EFI_STATUS(UINT64 offset, size_t size, const void* buffer)>;

PartitionScan ScanPartitions(const EFI_BLOCK_IO_MEDIA& media, const ReadDiskBytes& read);

// Rewrites the primary header and entry array from a scan that found the GPT through its
// backup.
EFI_STATUS RestorePrimaryGpt(const EFI_BLOCK_IO_MEDIA& media, const PartitionScan& scan, const WriteDiskBytes& write);

}  // namespace host
