// A mounted FAT12/16/32 volume: its geometry, the file allocation table (held in memory and
// written back to every copy on Commit), cluster chains and allocation, and byte access.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uefi/protocol/block_io.h"
#include "uefi/protocol/disk_io.h"

namespace host::fat {

enum class FatType { Fat12, Fat16, Fat32 };

class FatVolume {
 public:
  FatVolume(EFI_BLOCK_IO_PROTOCOL* blockIo, EFI_DISK_IO_PROTOCOL* diskIo);

  // EFI_UNSUPPORTED when the device holds no FAT volume, EFI_VOLUME_CORRUPTED when its
  // boot sector or FAT contradicts itself or the device.
  EFI_STATUS Mount();

  FatType Type() const { return type_; }
  uint32_t ClusterBytes() const { return clusterBytes_; }
  uint32_t DataClusters() const { return dataClusters_; }
  uint32_t FreeClusters() const { return freeClusters_; }
  bool ReadOnly() const { return blockIo_->Media->ReadOnly; }
  uint32_t BlockSize() const { return blockIo_->Media->BlockSize; }
  // 0 on FAT12/16, whose root directory is a fixed region.
  uint32_t RootCluster() const { return rootCluster_; }
  uint64_t FixedRootOffset() const { return fixedRootOffset_; }
  uint32_t FixedRootBytes() const { return fixedRootBytes_; }
  const char* BootSectorLabel() const { return bootLabel_; }

  bool IsDataCluster(uint32_t cluster) const { return cluster >= 2 && cluster < dataClusters_ + 2; }
  uint64_t ClusterOffset(uint32_t cluster) const {
    return dataOffset_ + uint64_t(cluster - 2) * clusterBytes_;
  }

  // The clusters of the chain that starts at `first` (empty for 0); EFI_VOLUME_CORRUPTED on a
  // loop, a free or bad link, or a cluster outside the volume.
  EFI_STATUS Chain(uint32_t first, std::vector<uint32_t>& chain) const;
  // Appends `count` free clusters to the chain ending in `last` (0: a new chain). All or
  // nothing: EFI_VOLUME_FULL when too few are free.
  EFI_STATUS Extend(uint32_t last, uint32_t count, std::vector<uint32_t>& added);
  // Frees the clusters after `keepLast` (0: the whole chain from `first`).
  EFI_STATUS FreeAfter(uint32_t first, uint32_t keepLast);

  EFI_STATUS Read(uint64_t offset, size_t size, void* buffer) const;
  EFI_STATUS Write(uint64_t offset, size_t size, const void* buffer);
  EFI_STATUS ZeroCluster(uint32_t cluster);

  EFI_STATUS SetBootSectorLabel(const char (&label)[11]);
  // Writes changed FAT sectors to every FAT copy and the FSInfo free count.
  EFI_STATUS Commit();

  // Set when the device went away or its block I/O was reinstalled: every use then fails.
  bool abandoned = false;

 private:
  uint32_t Entry(uint32_t cluster) const;
  void SetEntry(uint32_t cluster, uint32_t value);
  bool IsEndOfChain(uint32_t value) const;
  uint32_t EndOfChainMark() const;

  EFI_BLOCK_IO_PROTOCOL* blockIo_;
  EFI_DISK_IO_PROTOCOL* diskIo_;
  FatType type_ = FatType::Fat32;
  uint32_t bytesPerSector_ = 0;
  uint32_t clusterBytes_ = 0;
  uint32_t fatCount_ = 0;
  uint64_t fatOffset_ = 0;
  uint64_t fatBytes_ = 0;  // one copy, the distance between copies
  uint64_t fixedRootOffset_ = 0;
  uint32_t fixedRootBytes_ = 0;
  uint64_t dataOffset_ = 0;
  uint32_t dataClusters_ = 0;
  uint32_t rootCluster_ = 0;
  uint32_t fsInfoSector_ = 0;
  uint32_t freeClusters_ = 0;
  uint32_t nextFree_ = 2;
  char bootLabel_[12] = {};
  uint64_t labelOffset_ = 0;
  std::vector<uint8_t> fat_;
  std::vector<bool> dirtyFatSectors_;
};

}  // namespace host::fat
