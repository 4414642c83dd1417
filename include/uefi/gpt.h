// On-disk records of the legacy MBR and the GUID partition table, byte-exact.
#pragma once
#include "uefi/base.h"

// Little-endian, so the sector ends with the bytes 55 AA.
constexpr UINT16 MBR_SIGNATURE = 0xAA55;
constexpr UINT8 PMBR_GPT_PARTITION = 0xEE;        // OS type of the protective MBR record
constexpr UINT8 EFI_PARTITION = 0xEF;             // OS type of an MBR EFI system partition
constexpr UINT8 EXTENDED_DOS_PARTITION = 0x05;
constexpr UINT8 EXTENDED_LBA_PARTITION = 0x0F;
constexpr UINTN MAX_MBR_PARTITIONS = 4;

// The low byte 0x45, 'E', comes first on disk, which lets the signature be compared as one
// integer.
constexpr UINT64 EFI_PTAB_HEADER_ID = 0x5452415020494645ull;  // "EFI PART"
constexpr UINT32 EFI_GPT_REVISION = 0x00010000;
constexpr UINT32 EFI_GPT_HEADER_SIZE = 92;
// A name that uses all 36 characters has no terminator, so reads must be bounded by this length.
constexpr UINTN EFI_GPT_PARTITION_NAME_LENGTH = 36;  // CHAR16s, terminator included when shorter

constexpr EFI_GUID EFI_PART_TYPE_UNUSED_GUID = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr EFI_GUID EFI_PART_TYPE_EFI_SYSTEM_PART_GUID = {
    0xc12a7328, 0xf81f, 0x11d2, {0xba, 0x4b, 0x00, 0xa0, 0xc9, 0x3e, 0xc9, 0x3b}};

// Partition-table formats and signature types of the hard-drive device-path node.
constexpr UINT8 MBR_TYPE_PCAT = 0x01;
constexpr UINT8 MBR_TYPE_EFI_PARTITION_TABLE_HEADER = 0x02;
constexpr UINT8 NO_DISK_SIGNATURE = 0x00;
constexpr UINT8 SIGNATURE_TYPE_MBR = 0x01;
constexpr UINT8 SIGNATURE_TYPE_GUID = 0x02;

// The table starts at byte 446, which puts the first StartingLBA at 454, not a multiple of 4. Byte
// arrays keep the record free of alignment needs and padding.
struct MBR_PARTITION_RECORD {
  UINT8 BootIndicator;
  UINT8 StartHead;
  UINT8 StartSector;
  UINT8 StartTrack;
  UINT8 OSIndicator;
  UINT8 EndHead;
  UINT8 EndSector;
  UINT8 EndTrack;
  UINT8 StartingLBA[4];  // unaligned in the MBR: little-endian bytes
  UINT8 SizeInLBA[4];
};
static_assert(sizeof(MBR_PARTITION_RECORD) == 16);

// 440 + 4 + 2 + 4 * 16 + 2 = 512 bytes; each field falls on its natural alignment, so no packing
// is needed.
struct MASTER_BOOT_RECORD {
  UINT8 BootStrapCode[440];
  UINT8 UniqueMbrSignature[4];
  UINT8 Unknown[2];
  MBR_PARTITION_RECORD Partition[MAX_MBR_PARTITIONS];
  UINT16 Signature;
};
static_assert(sizeof(MASTER_BOOT_RECORD) == 512);
static_assert(offsetof(MASTER_BOOT_RECORD, UniqueMbrSignature) == 440);
static_assert(offsetof(MASTER_BOOT_RECORD, Partition) == 446);
static_assert(offsetof(MASTER_BOOT_RECORD, Signature) == 510);

#pragma pack(push, 1)  // 92 bytes: no tail padding
// The fields end at 88 + 4 = 92. Without packing, the 8-byte members would round the size up to
// 96, and a checksum over sizeof would take in 4 foreign bytes.
struct EFI_PARTITION_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;  // of HeaderSize bytes, computed with this field 0
  UINT32 Reserved;
  EFI_LBA MyLBA;
  // The other header copy: the backup as seen from the primary, the primary as seen from the
  // backup.
  EFI_LBA AlternateLBA;
  EFI_LBA FirstUsableLBA;
  EFI_LBA LastUsableLBA;
  EFI_GUID DiskGUID;
  EFI_LBA PartitionEntryLBA;
  UINT32 NumberOfPartitionEntries;
  // The stride through the entry array. It may be larger than sizeof(EFI_PARTITION_ENTRY), so step
  // by this value.
  UINT32 SizeOfPartitionEntry;
  // Covers NumberOfPartitionEntries * SizeOfPartitionEntry bytes, for example 128 * 128 = 16384.
  UINT32 PartitionEntryArrayCRC32;
};
static_assert(sizeof(EFI_PARTITION_TABLE_HEADER) == 92);
static_assert(offsetof(EFI_PARTITION_TABLE_HEADER, CRC32) == 16);
static_assert(offsetof(EFI_PARTITION_TABLE_HEADER, MyLBA) == 24);
static_assert(offsetof(EFI_PARTITION_TABLE_HEADER, DiskGUID) == 56);
static_assert(offsetof(EFI_PARTITION_TABLE_HEADER, PartitionEntryLBA) == 72);
static_assert(offsetof(EFI_PARTITION_TABLE_HEADER, PartitionEntryArrayCRC32) == 88);
#pragma pack(pop)

struct EFI_PARTITION_ENTRY {
  EFI_GUID PartitionTypeGUID;
  EFI_GUID UniquePartitionGUID;
  EFI_LBA StartingLBA;
  // Inclusive: a partition from 2048 to 4095 has 4095 - 2048 + 1 = 2048 blocks.
  EFI_LBA EndingLBA;
  UINT64 Attributes;
  CHAR16 PartitionName[EFI_GPT_PARTITION_NAME_LENGTH];
};
static_assert(sizeof(EFI_PARTITION_ENTRY) == 128);
static_assert(offsetof(EFI_PARTITION_ENTRY, StartingLBA) == 32);
static_assert(offsetof(EFI_PARTITION_ENTRY, PartitionName) == 56);

inline UINT32 MbrReadUint32(const UINT8 (&Bytes)[4]) {
  // Widening before the shift matters: a byte of 0x80 or more shifted by 24 as a signed int would
  // reach the sign bit. Bytes 00 08 00 00 give 0x800, that is 2048.
  return UINT32(Bytes[0]) | (UINT32(Bytes[1]) << 8) | (UINT32(Bytes[2]) << 16) | (UINT32(Bytes[3]) << 24);
}
inline VOID MbrWriteUint32(UINT8 (&Bytes)[4], UINT32 Value) {
  for (UINTN i = 0; i < 4; ++i) Bytes[i] = UINT8(Value >> (8 * i));
}
