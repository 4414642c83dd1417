/*
 * Turns a disk's partition table into a list of partitions through a caller-supplied byte reader,
 * and can write a lost primary GPT back through a matching writer. ScanPartitions reads sector 0
 * first: a record of the protective type leads to ReadGpt and GptPartitions, otherwise
 * MbrPartitions takes over. ReadGpt returns a table only after every check passes, so
 * GptPartitions can index the entry array without bounds checks. The scan keeps the accepted
 * header and entries, and RestorePrimaryGpt builds the new primary from them.
 */
#include "platform/host/storage/partition_table.h"

#include <cstring>
#include <optional>

#include "platform/host/core/crc32.h"

namespace host {
namespace {

// Limits the allocation that a header can ask for, since its entry count and entry size come from
// the disk.
constexpr size_t kMaxEntryArrayBytes = 1 << 20;

struct GptTable {
  EFI_PARTITION_TABLE_HEADER header;
  std::vector<UINT8> entries;
};

// The header at `lba` when it is whole and says it lives there, and its entry array when
// that matches its CRC.
std::optional<GptTable> ReadGpt(const EFI_BLOCK_IO_MEDIA& media, const ReadDiskBytes& read, UINT64 lba) {
  std::vector<UINT8> block(media.BlockSize);
  if (EFI_ERROR(read(lba * media.BlockSize, block.size(), block.data()))) return std::nullopt;
  GptTable table;
  std::memcpy(&table.header, block.data(), sizeof(table.header));
  const EFI_PARTITION_TABLE_HEADER& h = table.header;
  if (h.Signature != EFI_PTAB_HEADER_ID || h.HeaderSize < EFI_GPT_HEADER_SIZE || h.HeaderSize > media.BlockSize)
    return std::nullopt;
  // The header CRC is computed with its own field as zero, so the stored value is kept before the
  // field is cleared in the block.
  const UINT32 stored = h.CRC32;
  std::memset(block.data() + offsetof(EFI_PARTITION_TABLE_HEADER, CRC32), 0, 4);
  if (Crc32(block.data(), h.HeaderSize) != stored || h.MyLBA != lba) return std::nullopt;
  if (h.FirstUsableLBA > h.LastUsableLBA || h.LastUsableLBA > media.LastBlock) return std::nullopt;
  const UINT64 entrySize = h.SizeOfPartitionEntry;
  // The entry size must be a power of two and hold at least the defined entry; larger entries are
  // accepted, and GptPartitions steps by this size, not by the struct's.
  if (entrySize < sizeof(EFI_PARTITION_ENTRY) || (entrySize & (entrySize - 1))) return std::nullopt;
  // Two 32-bit factors cannot overflow the 64-bit product.
  const UINT64 bytes = UINT64(h.NumberOfPartitionEntries) * entrySize;
  if (bytes == 0 || bytes > kMaxEntryArrayBytes) return std::nullopt;
  // The first test keeps the subtraction in the second from wrapping. The array is rounded up to
  // whole blocks: 128 entries of 128 bytes are 16384 bytes, or 32 blocks of 512, and must end no
  // later than LastBlock.
  if (h.PartitionEntryLBA > media.LastBlock ||
      (bytes + media.BlockSize - 1) / media.BlockSize > media.LastBlock - h.PartitionEntryLBA + 1)
    return std::nullopt;
  table.entries.resize(bytes);
  if (EFI_ERROR(read(h.PartitionEntryLBA * media.BlockSize, bytes, table.entries.data()))) return std::nullopt;
  if (Crc32(table.entries.data(), bytes) != h.PartitionEntryArrayCRC32) return std::nullopt;
  return table;
}

std::vector<PartitionInfo> GptPartitions(const GptTable& table) {
  std::vector<PartitionInfo> result;
  const EFI_PARTITION_TABLE_HEADER& h = table.header;
  for (UINT32 i = 0; i < h.NumberOfPartitionEntries; ++i) {
    EFI_PARTITION_ENTRY entry;
    std::memcpy(&entry, table.entries.data() + size_t(i) * h.SizeOfPartitionEntry, sizeof(entry));
    if (entry.PartitionTypeGUID == EFI_PART_TYPE_UNUSED_GUID) continue;
    // Entries outside the usable area or inverted would let a child reach the tables.
    if (entry.StartingLBA > entry.EndingLBA || entry.StartingLBA < h.FirstUsableLBA ||
        entry.EndingLBA > h.LastUsableLBA)
      continue;
    PartitionInfo info{};
    // The number is the slot in the array, so unused or rejected entries leave gaps: if slot 0 is
    // unused, the partition in slot 1 is still number 2.
    info.number = i + 1;
    info.startLba = entry.StartingLBA;
    // EndingLBA is inclusive: 2048 to 4095 gives 2048 blocks.
    info.blocks = entry.EndingLBA - entry.StartingLBA + 1;
    info.format = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
    info.signatureType = SIGNATURE_TYPE_GUID;
    std::memcpy(info.signature, &entry.UniquePartitionGUID, 16);
    info.typeGuid = entry.PartitionTypeGUID;
    result.push_back(info);
  }
  return result;
}

bool IsExtended(UINT8 type) { return type == EXTENDED_DOS_PARTITION || type == EXTENDED_LBA_PARTITION; }

// A record's partition when it lies inside [areaStart, areaEnd], relative to `base`.
std::optional<PartitionInfo> MbrPartition(const MBR_PARTITION_RECORD& r, UINT64 base, UINT64 areaStart, UINT64 areaEnd,
                                          UINT32 number, const UINT8 (&signature)[4]) {
  // The sum is done in 64 bits, so a 32-bit start added to the base does not wrap.
  const UINT64 start = base + MbrReadUint32(r.StartingLBA), size = MbrReadUint32(r.SizeInLBA);
  if (r.OSIndicator == 0 || size == 0 || MbrReadUint32(r.StartingLBA) == 0) return std::nullopt;
  // Checking start against areaEnd first keeps the subtraction from wrapping. With areaEnd 99 and
  // start 90, a size of 10 fits and 11 is refused.
  if (start < areaStart || start > areaEnd || size > areaEnd - start + 1) return std::nullopt;
  PartitionInfo info{};
  info.number = number;
  info.startLba = start;
  info.blocks = size;
  info.format = MBR_TYPE_PCAT;
  info.signatureType = SIGNATURE_TYPE_MBR;
  std::memcpy(info.signature, signature, 4);
  info.mbrType = r.OSIndicator;
  return info;
}

// The primary partitions, then the logical ones of an extended partition (numbered from 5),
// following its chain of extended boot records.
std::vector<PartitionInfo> MbrPartitions(const MASTER_BOOT_RECORD& mbr, const EFI_BLOCK_IO_MEDIA& media,
                                         const ReadDiskBytes& read) {
  std::vector<PartitionInfo> result;
  // Boot code or a file system's boot sector is not a partition table: boot indicators other
  // than 0 and 0x80, or overlapping records, say so.
  for (const MBR_PARTITION_RECORD& r : mbr.Partition)
    if (r.BootIndicator != 0x00 && r.BootIndicator != 0x80) return result;
  std::optional<PartitionInfo> extended;
  for (UINT32 i = 0; i < MAX_MBR_PARTITIONS; ++i) {
    // The area starts at block 1, so a primary partition cannot cover the MBR itself.
    std::optional<PartitionInfo> p = MbrPartition(mbr.Partition[i], 0, 1, media.LastBlock, i + 1, mbr.UniqueMbrSignature);
    if (!p) continue;
    if (IsExtended(p->mbrType)) {
      // Only the first extended record is followed. It is kept apart from the result because it is
      // a container for logical partitions and gets no entry of its own.
      if (!extended) extended = p;
    } else {
      result.push_back(*p);
    }
  }
  // The extended partition joins the overlap test although it is not reported. Ranges are
  // half-open here: one of 100 blocks at 2048 ends at 2148, and another starting at 2148 does not
  // overlap it. A single overlap discards the whole table.
  std::vector<PartitionInfo> primaries = result;
  if (extended) primaries.push_back(*extended);
  for (size_t i = 0; i < primaries.size(); ++i)
    for (size_t k = i + 1; k < primaries.size(); ++k)
      if (primaries[i].startLba < primaries[k].startLba + primaries[k].blocks &&
          primaries[k].startLba < primaries[i].startLba + primaries[i].blocks)
        return {};
  if (!extended) return result;
  const UINT64 areaEnd = extended->startLba + extended->blocks - 1;
  UINT64 ebr = extended->startLba;
  // The number advances with each boot record, even when its logical partition is rejected, so
  // later partitions keep the number of their place in the chain.
  for (UINT32 number = 5; number < 5 + 128; ++number) {  // a bound against looping chains
    MASTER_BOOT_RECORD record;
    if (EFI_ERROR(read(ebr * media.BlockSize, sizeof(record), &record)) || record.Signature != MBR_SIGNATURE) break;
    // A logical partition's start is relative to its own boot record, while the link to the next
    // record is relative to the start of the extended partition. With the extended partition at
    // 2048 and a record at 6144, a start of 63 means block 6207 and a link of 8192 means block
    // 10240.
    if (auto logical = MbrPartition(record.Partition[0], ebr, ebr + 1, areaEnd, number, mbr.UniqueMbrSignature))
      result.push_back(*logical);
    const MBR_PARTITION_RECORD& link = record.Partition[1];
    const UINT64 next = extended->startLba + MbrReadUint32(link.StartingLBA);
    // Links must move forward and stay inside the extended partition, so a chain cannot return to
    // a record already read.
    if (!IsExtended(link.OSIndicator) || next <= ebr || next > areaEnd) break;
    ebr = next;
  }
  return result;
}

bool IsProtectiveMbr(const MASTER_BOOT_RECORD& mbr) {
  for (const MBR_PARTITION_RECORD& r : mbr.Partition)
    if (r.OSIndicator == PMBR_GPT_PARTITION) return true;
  return false;
}

}  // namespace

PartitionScan ScanPartitions(const EFI_BLOCK_IO_MEDIA& media, const ReadDiskBytes& read) {
  PartitionScan scan;
  // The block must hold a whole MBR, and the disk needs at least three blocks.
  if (!media.MediaPresent || media.BlockSize < sizeof(MASTER_BOOT_RECORD) || media.LastBlock < 2) return scan;
  MASTER_BOOT_RECORD mbr;
  if (EFI_ERROR(read(0, sizeof(mbr), &mbr)) || mbr.Signature != MBR_SIGNATURE) return scan;
  if (!IsProtectiveMbr(mbr)) {
    scan.partitions = MbrPartitions(mbr, media, read);
    return scan;
  }
  std::optional<GptTable> table = ReadGpt(media, read, 1);
  // The backup header is looked for in the last block. Damage is reported only when that backup is
  // valid; if both copies fail, the scan is empty and the MBR records are not used instead.
  if (!table) {
    table = ReadGpt(media, read, media.LastBlock);
    scan.primaryHeaderDamaged = table.has_value();
  }
  if (!table) return scan;
  scan.gpt = true;
  scan.partitions = GptPartitions(*table);
  scan.header = table->header;
  // The entries are moved out last, because GptPartitions still reads them above.
  scan.entries = std::move(table->entries);
  return scan;
}

EFI_STATUS RestorePrimaryGpt(const EFI_BLOCK_IO_MEDIA& media, const PartitionScan& scan, const WriteDiskBytes& write) {
  if (!scan.gpt || media.ReadOnly) return EFI_WRITE_PROTECTED;
  EFI_PARTITION_TABLE_HEADER header = scan.header;
  const UINT64 arrayBlocks = (scan.entries.size() + media.BlockSize - 1) / media.BlockSize;
  // The copy swaps its place with the backup it came from: it says it lives in block 1, names the
  // backup as its alternate and puts the array right behind itself. The array's CRC stays valid
  // because the entries do not change.
  header.MyLBA = 1;
  header.AlternateLBA = scan.header.MyLBA;
  header.PartitionEntryLBA = 2;
  // A 16384-byte array on 512-byte blocks takes blocks 2 to 33, so the first usable block must be
  // 34 or later. This is checked before anything is written.
  if (2 + arrayBlocks > header.FirstUsableLBA) return EFI_VOLUME_CORRUPTED;  // the array would not fit
  // The CRC covers HeaderSize bytes; whatever follows the 92 defined ones is zero.
  header.CRC32 = 0;
  std::vector<UINT8> block(media.BlockSize, 0);
  std::memcpy(block.data(), &header, sizeof(header));
  header.CRC32 = Crc32(block.data(), header.HeaderSize);
  std::memcpy(block.data() + offsetof(EFI_PARTITION_TABLE_HEADER, CRC32), &header.CRC32, sizeof(header.CRC32));
  EFI_STATUS status = write(media.BlockSize, block.size(), block.data());
  if (EFI_ERROR(status)) return status;
  return write(2 * UINT64(media.BlockSize), scan.entries.size(), scan.entries.data());
}

}  // namespace host
