#include "os_recovery/disk/fat32_format.h"

#include "lib/mem.h"
#include "lib/pool.h"

namespace {

struct ClusterSizeRow {
  UINT64 MaxTotalSectors;
  UINT8 SectorsPerCluster;
};
constexpr ClusterSizeRow kClusterSizes[] = {
    {66600, 0}, {532480, 1}, {16777216, 8}, {33554432, 16}, {67108864, 32}, {0xFFFFFFFFull, 64},
};

// FAT entries 0 and 1 (media, end of chain) and the root directory's end-of-chain entry.
constexpr UINT8 kFatHead[12] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};

// How much of a FAT is written per call.
constexpr UINTN kFatChunkBytes = 0x10000;

EFI_STATUS WriteSector(const RECOVERY_BLOCK_DEVICE& Partition, UINT64 Sector, const VOID* Data, UINTN Size) {
  return WriteDeviceBytes(Partition, Sector * Partition.BlockIo->Media->BlockSize, Size, Data);
}

// One FAT: the head entries, zero after them.
EFI_STATUS WriteFat(const RECOVERY_BLOCK_DEVICE& Partition, UINT64 FirstSector, UINT32 FatSectors, UINT8* Chunk) {
  const UINT64 bytes = UINT64(FatSectors) * Partition.BlockIo->Media->BlockSize;
  const UINT64 base = FirstSector * Partition.BlockIo->Media->BlockSize;
  for (UINT64 done = 0; done < bytes;) {
    const UINTN size = UINTN(velk::min<UINT64>(kFatChunkBytes, bytes - done));
    ZeroMem(Chunk, size);
    if (done == 0) CopyMem(Chunk, kFatHead, velk::min<UINTN>(sizeof(kFatHead), size));
    EFI_STATUS status = WriteDeviceBytes(Partition, base + done, size, Chunk);
    if (EFI_ERROR(status)) return status;
    done += size;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ComputeFat32Geometry(UINT64 TotalSectors, FAT32_GEOMETRY* Geometry) {
  UINT8 sectorsPerCluster = 0;
  for (const ClusterSizeRow& row : kClusterSizes) {
    if (TotalSectors <= row.MaxTotalSectors) {
      sectorsPerCluster = row.SectorsPerCluster;
      break;
    }
  }
  if (sectorsPerCluster == 0) return EFI_UNSUPPORTED;
  Geometry->TotalSectors = UINT32(TotalSectors);
  Geometry->SectorsPerCluster = sectorsPerCluster;
  Geometry->FatSectors = UINT32(TotalSectors / (128u * sectorsPerCluster + 1));
  const UINT32 dataClusters =
      (Geometry->TotalSectors - 2 * Geometry->FatSectors - FAT32_RESERVED_SECTORS) / sectorsPerCluster;
  Geometry->FreeClusters = dataClusters - 1;  // the root directory holds cluster 2
  return EFI_SUCCESS;
}

VOID BuildFat32BootSector(const FAT32_GEOMETRY& Geometry, UINT16 BytesPerSector, FAT32_BOOT_SECTOR* Sector) {
  ZeroMem(Sector, sizeof(*Sector));
  Sector->JumpBoot[0] = 0xEB;
  Sector->JumpBoot[1] = 0x34;
  Sector->JumpBoot[2] = 0x90;
  CopyMem(Sector->OemName, "MSDOS5.0", 8);
  Sector->BytesPerSector = BytesPerSector;
  Sector->SectorsPerCluster = Geometry.SectorsPerCluster;
  Sector->ReservedSectors = FAT32_RESERVED_SECTORS;
  Sector->NumberOfFats = 2;
  Sector->Media = 0xF8;
  Sector->SectorsPerTrack = 63;
  Sector->Heads = 255;
  Sector->HiddenSectors = 63;
  Sector->TotalSectors32 = Geometry.TotalSectors;
  Sector->FatSize32 = Geometry.FatSectors;
  Sector->RootCluster = FAT32_ROOT_CLUSTER;
  Sector->FsInfoSector = FAT32_FSINFO_SECTOR;
  Sector->BackupBootSector = FAT32_BACKUP_BOOT_SECTOR;
  Sector->DriveNumber = 0x80;
  Sector->BootSignature = 0x29;
  Sector->VolumeSerial = 0x12071990;
  CopyMem(Sector->VolumeLabel, "NO NAME    ", 11);
  CopyMem(Sector->FileSystemType, "FAT32   ", 8);
  Sector->Signature = 0xAA55;
}

VOID BuildFat32FsInfo(const FAT32_GEOMETRY& Geometry, FAT32_FSINFO* Sector) {
  ZeroMem(Sector, sizeof(*Sector));
  Sector->LeadSignature = 0x41615252;    // "RRaA"
  Sector->StructSignature = 0x61417272;  // "rrAa"
  Sector->FreeCount = Geometry.FreeClusters;
  Sector->NextFree = 2;
  Sector->TrailSignature = 0xAA550000;
}

EFI_STATUS FormatFat32Partition(EFI_HANDLE Handle) {
  RECOVERY_BLOCK_DEVICE partition;
  EFI_STATUS status = OpenRecoveryBlockDevice(Handle, &partition);
  if (EFI_ERROR(status)) return status;
  const EFI_BLOCK_IO_MEDIA& media = *partition.BlockIo->Media;
  if (media.BlockSize < sizeof(FAT32_BOOT_SECTOR) || media.BlockSize > 0xFFFF) return EFI_UNSUPPORTED;
  FAT32_GEOMETRY geometry;
  status = ComputeFat32Geometry(media.LastBlock + 1, &geometry);
  if (EFI_ERROR(status)) return status;

  FAT32_BOOT_SECTOR boot;
  BuildFat32BootSector(geometry, UINT16(media.BlockSize), &boot);
  FAT32_FSINFO fsInfo;
  BuildFat32FsInfo(geometry, &fsInfo);
  status = WriteSector(partition, 0, &boot, sizeof(boot));
  if (!EFI_ERROR(status)) status = WriteSector(partition, FAT32_BACKUP_BOOT_SECTOR, &boot, sizeof(boot));
  if (!EFI_ERROR(status)) status = WriteSector(partition, FAT32_FSINFO_SECTOR, &fsInfo, sizeof(fsInfo));
  if (EFI_ERROR(status)) return status;

  PoolPtr<UINT8> chunk = PoolPtr<UINT8>::AllocateZeroed(kFatChunkBytes);
  if (!chunk) return EFI_OUT_OF_RESOURCES;
  for (UINT32 copy = 0; copy < 2; ++copy) {
    status = WriteFat(partition, FAT32_RESERVED_SECTORS + UINT64(copy) * geometry.FatSectors, geometry.FatSectors,
                      chunk.Get());
    if (EFI_ERROR(status)) return status;
  }
  return CommitBlockDevice(partition);
}
