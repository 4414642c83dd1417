#include "os_recovery/disk/gpt.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "os_recovery/disk/recovery_disk_layout.h"
#include "uefi/gpt.h"

namespace {

// Largest entry array accepted from a disk we did not write ourselves (128 KiB, as many
// as 1024 entries of 128 bytes).
constexpr UINT64 kMaxEntryArrayBytes = 0x20000;

UINT32 Crc32(const VOID* Data, UINTN Size) {
  UINT32 crc = 0;
  gBS->CalculateCrc32(Data, Size, &crc);
  return crc;
}

VOID SealHeader(EFI_PARTITION_TABLE_HEADER* Header) {
  Header->CRC32 = 0;
  Header->CRC32 = Crc32(Header, EFI_GPT_HEADER_SIZE);
}

// The primary header turned into the backup: the two LBAs swapped, the entries before it.
VOID MakeBackupHeader(EFI_PARTITION_TABLE_HEADER* Header, UINT64 LastBlock, UINT64 ArrayBlocks) {
  Header->MyLBA = LastBlock;
  Header->AlternateLBA = 1;
  Header->PartitionEntryLBA = LastBlock - ArrayBlocks;
  SealHeader(Header);
}

UINT64 BlocksFor(UINT64 Bytes, UINT32 BlockSize) { return (Bytes + BlockSize - 1) / BlockSize; }

// The media may carry a partition table we write.
bool IsWholeWritableDisk(const EFI_BLOCK_IO_MEDIA& Media) {
  return Media.MediaPresent && !Media.LogicalPartition && !Media.ReadOnly && Media.BlockSize >= sizeof(MASTER_BOOT_RECORD);
}

EFI_STATUS WriteProtectiveMbr(const RECOVERY_BLOCK_DEVICE& Disk) {
  const EFI_BLOCK_IO_MEDIA& media = *Disk.BlockIo->Media;
  MASTER_BOOT_RECORD mbr;
  ZeroMem(&mbr, sizeof(mbr));
  MBR_PARTITION_RECORD& record = mbr.Partition[0];
  record.StartSector = 2;
  record.OSIndicator = PMBR_GPT_PARTITION;
  record.EndHead = 0x0F;
  record.EndSector = 0xFF;
  record.EndTrack = 0xFF;
  MbrWriteUint32(record.StartingLBA, 1);
  MbrWriteUint32(record.SizeInLBA, media.LastBlock > 0xFFFFFFFFull ? 0xFFFFFFFFu : UINT32(media.LastBlock));
  mbr.Signature = MBR_SIGNATURE;
  return WriteDeviceBytes(Disk, 0, sizeof(mbr), &mbr);
}

// Writes the header (primary at block 1, its entries at its entry LBA) and then the backup
// made from it, each array after its header's CRC has been computed over it.
EFI_STATUS WriteBothTables(const RECOVERY_BLOCK_DEVICE& Disk, EFI_PARTITION_TABLE_HEADER Header, const VOID* Entries) {
  const EFI_BLOCK_IO_MEDIA& media = *Disk.BlockIo->Media;
  const UINTN arrayBytes = UINTN(Header.NumberOfPartitionEntries) * Header.SizeOfPartitionEntry;
  Header.PartitionEntryArrayCRC32 = Crc32(Entries, arrayBytes);
  SealHeader(&Header);
  EFI_STATUS status = WriteDeviceBytes(Disk, media.BlockSize, EFI_GPT_HEADER_SIZE, &Header);
  if (!EFI_ERROR(status))
    status = WriteDeviceBytes(Disk, Header.PartitionEntryLBA * media.BlockSize, arrayBytes, Entries);
  if (EFI_ERROR(status)) return status;
  MakeBackupHeader(&Header, media.LastBlock, BlocksFor(arrayBytes, media.BlockSize));
  status = WriteDeviceBytes(Disk, media.LastBlock * media.BlockSize, EFI_GPT_HEADER_SIZE, &Header);
  if (EFI_ERROR(status)) return status;
  return WriteDeviceBytes(Disk, Header.PartitionEntryLBA * media.BlockSize, arrayBytes, Entries);
}

bool HasProtectiveMbr(const MASTER_BOOT_RECORD& Mbr) {
  const MBR_PARTITION_RECORD& record = Mbr.Partition[0];
  return Mbr.Signature == MBR_SIGNATURE && record.BootIndicator == 0 && record.OSIndicator == PMBR_GPT_PARTITION &&
         MbrReadUint32(record.StartingLBA) == 1;
}

// The primary header we rely on: ours by signature and position, with an entry array of
// sane shape that lies inside the disk.
bool IsUsablePrimaryHeader(const EFI_PARTITION_TABLE_HEADER& Header, const EFI_BLOCK_IO_MEDIA& Media) {
  if (Header.Signature != EFI_PTAB_HEADER_ID || Header.Revision != EFI_GPT_REVISION || Header.MyLBA != 1 ||
      Header.AlternateLBA != Media.LastBlock)
    return false;
  const UINT64 entrySize = Header.SizeOfPartitionEntry;
  if (entrySize < sizeof(EFI_PARTITION_ENTRY) || (entrySize & (entrySize - 1)) != 0) return false;
  const UINT64 arrayBytes = UINT64(Header.NumberOfPartitionEntries) * entrySize;
  if (arrayBytes == 0 || arrayBytes > kMaxEntryArrayBytes) return false;
  const UINT64 arrayBlocks = BlocksFor(arrayBytes, Media.BlockSize);
  return Header.PartitionEntryLBA >= 2 && Header.PartitionEntryLBA + arrayBlocks <= Media.LastBlock - arrayBlocks &&
         Header.FirstUsableLBA <= Header.LastUsableLBA && Header.LastUsableLBA < Media.LastBlock;
}

bool EndsInPartitionNode(const EFI_DEVICE_PATH_PROTOCOL* Path, const EFI_GUID& PartitionGuid) {
  const EFI_DEVICE_PATH_PROTOCOL* last = LastDevicePathNode(Path);
  if (last == nullptr || DevicePathType(last) != MEDIA_DEVICE_PATH || DevicePathSubType(last) != MEDIA_HARDDRIVE_DP ||
      DevicePathNodeLength(last) < sizeof(HARDDRIVE_DEVICE_PATH))
    return false;
  const auto* node = reinterpret_cast<const HARDDRIVE_DEVICE_PATH*>(last);
  return node->MBRType == MBR_TYPE_EFI_PARTITION_TABLE_HEADER && node->SignatureType == SIGNATURE_TYPE_GUID &&
         CompareMem(node->Signature, &PartitionGuid, sizeof(EFI_GUID)) == 0;
}

}  // namespace

UINT64 GptEntryArrayBlocks(UINT32 BlockSize) { return BlocksFor(RECOVERY_GPT_ENTRY_ARRAY_BYTES, BlockSize); }

EFI_STATUS WriteEmptyPartitionTable(const RECOVERY_BLOCK_DEVICE& Disk) {
  const EFI_BLOCK_IO_MEDIA& media = *Disk.BlockIo->Media;
  if (!IsWholeWritableDisk(media)) return EFI_INVALID_PARAMETER;
  const UINT64 arrayBlocks = GptEntryArrayBlocks(media.BlockSize);
  if (media.LastBlock < 2 * arrayBlocks + 4) return EFI_INVALID_PARAMETER;  // no room for two tables
  EFI_STATUS status = WriteProtectiveMbr(Disk);
  if (EFI_ERROR(status)) return status;

  // One buffer: the primary header in its block, the empty entry array after it.
  PoolPtr<UINT8> buffer = PoolPtr<UINT8>::AllocateZeroed(media.BlockSize + RECOVERY_GPT_ENTRY_ARRAY_BYTES);
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  auto* header = reinterpret_cast<EFI_PARTITION_TABLE_HEADER*>(buffer.Get());
  const UINT8* entries = buffer.Get() + media.BlockSize;
  header->Signature = EFI_PTAB_HEADER_ID;
  header->Revision = EFI_GPT_REVISION;
  header->HeaderSize = EFI_GPT_HEADER_SIZE;
  header->MyLBA = 1;
  header->AlternateLBA = media.LastBlock;
  header->FirstUsableLBA = arrayBlocks + 3;
  header->LastUsableLBA = media.LastBlock - arrayBlocks - 1;
  header->DiskGUID = RECOVERY_DISK_GUID;
  header->PartitionEntryLBA = 2;
  header->NumberOfPartitionEntries = RECOVERY_GPT_ENTRY_COUNT;
  header->SizeOfPartitionEntry = RECOVERY_GPT_ENTRY_SIZE;
  header->PartitionEntryArrayCRC32 = Crc32(entries, RECOVERY_GPT_ENTRY_ARRAY_BYTES);
  SealHeader(header);
  status = WriteDeviceBytes(Disk, media.BlockSize, media.BlockSize + RECOVERY_GPT_ENTRY_ARRAY_BYTES, buffer.Get());
  if (EFI_ERROR(status)) return status;

  MakeBackupHeader(header, media.LastBlock, arrayBlocks);
  status = WriteDeviceBytes(Disk, media.LastBlock * media.BlockSize, media.BlockSize, buffer.Get());
  if (!EFI_ERROR(status))
    status = WriteDeviceBytes(Disk, header->PartitionEntryLBA * media.BlockSize, RECOVERY_GPT_ENTRY_ARRAY_BYTES, entries);
  if (EFI_ERROR(status)) return status;
  return CommitBlockDevice(Disk);
}

EFI_STATUS AddRecoveryPartition(const RECOVERY_BLOCK_DEVICE& Disk) {
  const EFI_BLOCK_IO_MEDIA& media = *Disk.BlockIo->Media;
  if (!IsWholeWritableDisk(media)) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT8> block = PoolPtr<UINT8>::AllocateZeroed(media.BlockSize);
  if (!block) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = ReadDeviceBytes(Disk, 0, media.BlockSize, block.Get());
  if (EFI_ERROR(status)) return status;
  if (!HasProtectiveMbr(*reinterpret_cast<const MASTER_BOOT_RECORD*>(block.Get()))) return EFI_INVALID_PARAMETER;

  EFI_PARTITION_TABLE_HEADER header;
  status = ReadDeviceBytes(Disk, media.BlockSize, sizeof(header), &header);
  if (EFI_ERROR(status)) return status;
  if (!IsUsablePrimaryHeader(header, media)) return EFI_INVALID_PARAMETER;

  const UINTN entrySize = header.SizeOfPartitionEntry;
  const UINTN arrayBytes = UINTN(header.NumberOfPartitionEntries) * entrySize;
  PoolPtr<UINT8> entries = PoolPtr<UINT8>::AllocateZeroed(arrayBytes);
  if (!entries) return EFI_OUT_OF_RESOURCES;
  status = ReadDeviceBytes(Disk, header.PartitionEntryLBA * media.BlockSize, arrayBytes, entries.Get());
  if (EFI_ERROR(status)) return status;

  EFI_PARTITION_ENTRY* freeEntry = nullptr;
  bool anyUsed = false;
  UINT64 highestEnd = 0;
  for (UINTN offset = 0; offset < arrayBytes; offset += entrySize) {
    auto* entry = reinterpret_cast<EFI_PARTITION_ENTRY*>(entries.Get() + offset);
    if (IsZeroGuid(&entry->PartitionTypeGUID)) {
      if (freeEntry == nullptr) freeEntry = entry;
      continue;
    }
    if (entry->UniquePartitionGUID == RECOVERY_PARTITION_GUID) return EFI_INVALID_PARAMETER;
    anyUsed = true;
    highestEnd = velk::max(highestEnd, entry->EndingLBA);
  }
  if (freeEntry == nullptr) return EFI_OUT_OF_RESOURCES;
  // Behind every used entry, wherever the free slot is, so partitions never overlap.
  const UINT64 start = anyUsed ? velk::max(header.FirstUsableLBA, highestEnd + 1) : header.FirstUsableLBA;
  if (start > header.LastUsableLBA) return EFI_OUT_OF_RESOURCES;

  freeEntry->PartitionTypeGUID = EFI_PART_TYPE_EFI_SYSTEM_PART_GUID;
  freeEntry->UniquePartitionGUID = RECOVERY_PARTITION_GUID;
  freeEntry->StartingLBA = start;
  freeEntry->EndingLBA = header.LastUsableLBA;
  freeEntry->Attributes = 0;
  status = StrCpyS(freeEntry->PartitionName, EFI_GPT_PARTITION_NAME_LENGTH, RECOVERY_PARTITION_NAME);
  if (EFI_ERROR(status)) return status;

  status = WriteBothTables(Disk, header, entries.Get());
  if (EFI_ERROR(status)) return status;
  return CommitBlockDevice(Disk);
}

EFI_STATUS FindPartitionHandle(const RECOVERY_BLOCK_DEVICE& Disk, const EFI_GUID& PartitionGuid,
                               EFI_HANDLE* Partition) {
  const EFI_DEVICE_PATH_PROTOCOL* diskPath = DevicePathFromHandle(Disk.Handle);
  if (diskPath == nullptr) return EFI_NOT_FOUND;
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  EFI_STATUS status = gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, handles.OutParam());
  if (EFI_ERROR(status)) return EFI_NOT_FOUND;
  for (UINTN i = 0; i < count; ++i) {
    EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo))))
      continue;
    if (!blockIo->Media->MediaPresent || !blockIo->Media->LogicalPartition) continue;
    const EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(handles[i]);
    if (!DevicePathStartsWith(path, diskPath) || !EndsInPartitionNode(path, PartitionGuid)) continue;
    *Partition = handles[i];
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}
