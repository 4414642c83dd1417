// Formatting the recovery partition as FAT32 with a fixed layout: boot sector and its
// backup, FSInfo, and two FATs. The data area is left as it is (zero on the RAM disk).
#pragma once
#include "os_recovery/disk/block_device.h"

#pragma pack(push, 1)
struct FAT32_BOOT_SECTOR {
  UINT8 JumpBoot[3];
  CHAR8 OemName[8];
  UINT16 BytesPerSector;
  UINT8 SectorsPerCluster;
  UINT16 ReservedSectors;
  UINT8 NumberOfFats;
  UINT16 RootEntries;
  UINT16 TotalSectors16;
  UINT8 Media;
  UINT16 FatSize16;
  UINT16 SectorsPerTrack;
  UINT16 Heads;
  UINT32 HiddenSectors;
  UINT32 TotalSectors32;
  UINT32 FatSize32;
  UINT16 ExtendedFlags;
  UINT16 FsVersion;
  UINT32 RootCluster;
  UINT16 FsInfoSector;
  UINT16 BackupBootSector;
  UINT8 Reserved[12];
  UINT8 DriveNumber;
  UINT8 Reserved1;
  UINT8 BootSignature;
  UINT32 VolumeSerial;
  CHAR8 VolumeLabel[11];
  CHAR8 FileSystemType[8];
  UINT8 BootCode[420];
  UINT16 Signature;
};
static_assert(sizeof(FAT32_BOOT_SECTOR) == 512);
static_assert(offsetof(FAT32_BOOT_SECTOR, TotalSectors32) == 32);
static_assert(offsetof(FAT32_BOOT_SECTOR, RootCluster) == 44);
static_assert(offsetof(FAT32_BOOT_SECTOR, DriveNumber) == 64);
static_assert(offsetof(FAT32_BOOT_SECTOR, VolumeSerial) == 67);
static_assert(offsetof(FAT32_BOOT_SECTOR, FileSystemType) == 82);
static_assert(offsetof(FAT32_BOOT_SECTOR, Signature) == 510);

struct FAT32_FSINFO {
  UINT32 LeadSignature;
  UINT8 Reserved1[480];
  UINT32 StructSignature;
  UINT32 FreeCount;
  UINT32 NextFree;
  UINT8 Reserved2[12];
  UINT32 TrailSignature;
};
static_assert(sizeof(FAT32_FSINFO) == 512);
static_assert(offsetof(FAT32_FSINFO, StructSignature) == 484);
static_assert(offsetof(FAT32_FSINFO, TrailSignature) == 508);
#pragma pack(pop)

constexpr UINT16 FAT32_RESERVED_SECTORS = 32;
constexpr UINT16 FAT32_FSINFO_SECTOR = 1;
constexpr UINT16 FAT32_BACKUP_BOOT_SECTOR = 6;
constexpr UINT32 FAT32_ROOT_CLUSTER = 2;

// The layout chosen for a partition of TotalSectors sectors.
struct FAT32_GEOMETRY {
  UINT32 TotalSectors;       // T
  UINT8 SectorsPerCluster;
  UINT32 FatSectors;         // F, one FAT
  UINT32 FreeClusters;       // data clusters not taken by the root directory
};

// EFI_UNSUPPORTED for a partition of 66,600 sectors or fewer (too small for FAT32) or
// one whose sector count does not fit FAT32's 32-bit field.
EFI_STATUS ComputeFat32Geometry(UINT64 TotalSectors, FAT32_GEOMETRY* Geometry);
VOID BuildFat32BootSector(const FAT32_GEOMETRY& Geometry, UINT16 BytesPerSector, FAT32_BOOT_SECTOR* Sector);
VOID BuildFat32FsInfo(const FAT32_GEOMETRY& Geometry, FAT32_FSINFO* Sector);

// Formats the partition on Handle and reinstalls its block I/O so the volume is mounted.
EFI_STATUS FormatFat32Partition(EFI_HANDLE Handle);
