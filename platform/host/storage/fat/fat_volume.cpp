/*
 * Works out a FAT volume's geometry from its boot sector, then serves allocation from a copy of
 * the FAT in memory. Mount must succeed first, since it sets the offsets, the FAT type and the
 * free count the other methods rely on. Chain follows links; Extend and FreeAfter change them
 * through SetEntry, which marks the touched sectors, and these changes reach the disk only on
 * Commit. Cluster contents and the boot label bypass that copy and are written at once. Device
 * access goes through Read and Write, which refuse an abandoned volume.
 */
#include "platform/host/storage/fat/fat_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/host/storage/fat/fat_layout.h"

namespace host::fat {
namespace {

bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

FatVolume::FatVolume(EFI_BLOCK_IO_PROTOCOL* blockIo, EFI_DISK_IO_PROTOCOL* diskIo)
    : blockIo_(blockIo), diskIo_(diskIo) {}

EFI_STATUS FatVolume::Read(uint64_t offset, size_t size, void* buffer) const {
  if (abandoned) return EFI_MEDIA_CHANGED;
  return diskIo_->ReadDisk(diskIo_, blockIo_->Media->MediaId, offset, size, buffer);
}

EFI_STATUS FatVolume::Write(uint64_t offset, size_t size, const void* buffer) {
  if (abandoned) return EFI_MEDIA_CHANGED;
  if (ReadOnly()) return EFI_WRITE_PROTECTED;
  return diskIo_->WriteDisk(diskIo_, blockIo_->Media->MediaId, offset, size, const_cast<void*>(buffer));
}

EFI_STATUS FatVolume::Mount() {
  const EFI_BLOCK_IO_MEDIA& media = *blockIo_->Media;
  if (!media.MediaPresent) return EFI_NO_MEDIA;
  if (media.BlockSize < 512) return EFI_UNSUPPORTED;
  uint8_t sector[512];
  if (EFI_ERROR(Read(0, sizeof(sector), sector))) return EFI_DEVICE_ERROR;
  BiosParameterBlock bpb;
  std::memcpy(&bpb, sector, sizeof(bpb));
  Fat32Extension ext32;
  // On FAT12/16 these bytes are a Fat16Extension instead, so ext32 may be used only where
  // fatSize16 is zero or the type has turned out to be FAT32.
  std::memcpy(&ext32, sector + 36, sizeof(ext32));
  if ((sector[0] != 0xEB && sector[0] != 0xE9) || sector[510] != 0x55 || sector[511] != 0xAA) return EFI_UNSUPPORTED;
  if (bpb.bytesPerSector < 512 || bpb.bytesPerSector > 4096 || !IsPowerOfTwo(bpb.bytesPerSector) ||
      !IsPowerOfTwo(bpb.sectorsPerCluster) || bpb.reservedSectors == 0 || bpb.fatCount == 0)
    return EFI_UNSUPPORTED;

  bytesPerSector_ = bpb.bytesPerSector;
  clusterBytes_ = bytesPerSector_ * bpb.sectorsPerCluster;
  const uint32_t fatSectors = bpb.fatSize16 ? bpb.fatSize16 : ext32.fatSize32;
  const uint64_t totalSectors = bpb.totalSectors16 ? bpb.totalSectors16 : bpb.totalSectors32;
  // Rounds up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes. With no
  // fixed root entries the result is 0.
  const uint32_t rootSectors = (uint32_t(bpb.rootEntries) * 32 + bytesPerSector_ - 1) / bytesPerSector_;
  const uint64_t metaSectors = bpb.reservedSectors + uint64_t(bpb.fatCount) * fatSectors + rootSectors;
  if (fatSectors == 0 || totalSectors <= metaSectors) return EFI_VOLUME_CORRUPTED;
  // A truncated image: the volume claims more than the device holds.
  if (totalSectors * bytesPerSector_ > (media.LastBlock + 1) * media.BlockSize) return EFI_VOLUME_CORRUPTED;

  const uint64_t clusters = (totalSectors - metaSectors) / bpb.sectorsPerCluster;
  // The cluster count alone decides the type, as the FAT format defines it; fileSystemType is not
  // consulted. 4084 clusters are FAT12, 4085 are FAT16.
  if (clusters < 4085) type_ = FatType::Fat12;
  else if (clusters < 65525) type_ = FatType::Fat16;
  else type_ = FatType::Fat32;
  // A zero in both fields marks the FAT32 layout. If that disagrees with the cluster count, the
  // wrong extension and entry width would be used below.
  if ((type_ == FatType::Fat32) != (bpb.rootEntries == 0 && bpb.fatSize16 == 0)) return EFI_VOLUME_CORRUPTED;
  // The highest cluster number is clusters + 1, so this limit keeps it at 0x0FFFFFF6 or less,
  // below the bad-cluster mark 0x0FFFFFF7.
  if (clusters > 0x0FFFFFF5) return EFI_VOLUME_CORRUPTED;
  dataClusters_ = uint32_t(clusters);

  fatCount_ = bpb.fatCount;
  fatOffset_ = uint64_t(bpb.reservedSectors) * bytesPerSector_;
  fatBytes_ = uint64_t(fatSectors) * bytesPerSector_;
  // Entries 0 and 1 are reserved, hence the + 2. FAT12 packs two entries into three bytes, rounded
  // up: 2847 clusters need (2849 * 3 + 1) / 2 = 4274 bytes.
  const uint64_t neededFatBytes = type_ == FatType::Fat12   ? (uint64_t(dataClusters_ + 2) * 3 + 1) / 2
                                  : type_ == FatType::Fat16 ? uint64_t(dataClusters_ + 2) * 2
                                                            : uint64_t(dataClusters_ + 2) * 4;
  // This bound keeps Entry and SetEntry inside fat_ for every data cluster, as neither checks its
  // index.
  if (neededFatBytes > fatBytes_) return EFI_VOLUME_CORRUPTED;
  // Only the part of a FAT that maps clusters is held; an oversized FAT's tail is unused.
  const uint32_t loadedFatSectors = uint32_t((neededFatBytes + bytesPerSector_ - 1) / bytesPerSector_);
  fixedRootOffset_ = fatOffset_ + uint64_t(fatCount_) * fatBytes_;
  fixedRootBytes_ = type_ == FatType::Fat32 ? 0 : rootSectors * bytesPerSector_;
  dataOffset_ = fixedRootOffset_ + uint64_t(rootSectors) * bytesPerSector_;

  const Fat16Extension& common = type_ == FatType::Fat32 ? ext32.common : *reinterpret_cast<Fat16Extension*>(sector + 36);
  // The label lies 7 bytes into Fat16Extension, which starts at 64 on FAT32 and at 36 otherwise.
  labelOffset_ = type_ == FatType::Fat32 ? 71 : 43;
  if (common.bootSignature == 0x29) std::memcpy(bootLabel_, common.volumeLabel, 11);
  else std::memcpy(bootLabel_, "NO NAME    ", 11);

  if (type_ == FatType::Fat32) {
    rootCluster_ = ext32.rootCluster;
    fsInfoSector_ = ext32.fsInfoSector;
    if (!IsDataCluster(rootCluster_)) return EFI_VOLUME_CORRUPTED;
  }

  fat_.resize(size_t(loadedFatSectors) * bytesPerSector_);
  if (EFI_ERROR(Read(fatOffset_, fat_.size(), fat_.data()))) return EFI_DEVICE_ERROR;
  dirtyFatSectors_.assign(loadedFatSectors, false);
  freeClusters_ = 0;
  // Counted from the FAT itself, so a stale count in the FSInfo sector has no effect.
  for (uint32_t c = 2; c < dataClusters_ + 2; ++c)
    if (Entry(c) == 0) ++freeClusters_;
  if (type_ == FatType::Fat32) {
    // The list is thrown away; the walk only proves that the root directory's chain ends properly.
    std::vector<uint32_t> rootChain;
    if (EFI_ERROR(Chain(rootCluster_, rootChain))) return EFI_VOLUME_CORRUPTED;
  }
  return EFI_SUCCESS;
}

uint32_t FatVolume::Entry(uint32_t cluster) const {
  switch (type_) {
    case FatType::Fat12: {
      // Cluster 2 starts at byte 3 and takes the low 12 bits of the pair; cluster 3 starts at byte
      // 4 and takes the high 12 bits. They share byte 4.
      const size_t at = cluster + cluster / 2;
      const uint32_t pair = fat_[at] | (uint32_t(fat_[at + 1]) << 8);
      return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
    }
    case FatType::Fat16:
      return fat_[cluster * 2] | (uint32_t(fat_[cluster * 2 + 1]) << 8);
    case FatType::Fat32:
    default: {
      uint32_t v;
      std::memcpy(&v, &fat_[size_t(cluster) * 4], 4);
      // The top four bits are reserved and not part of the cluster number; SetEntry writes them
      // back as found.
      return v & 0x0FFFFFFF;
    }
  }
}

void FatVolume::SetEntry(uint32_t cluster, uint32_t value) {
  size_t at, width;
  switch (type_) {
    case FatType::Fat12: {
      at = cluster + cluster / 2;
      width = 2;
      uint32_t pair = fat_[at] | (uint32_t(fat_[at + 1]) << 8);
      // Keeps the four bits that belong to the neighbouring entry: the low ones for an odd
      // cluster, the high ones for an even one.
      pair = (cluster & 1) ? (pair & 0x000F) | ((value & 0xFFF) << 4) : (pair & 0xF000) | (value & 0xFFF);
      fat_[at] = uint8_t(pair);
      fat_[at + 1] = uint8_t(pair >> 8);
      break;
    }
    case FatType::Fat16:
      at = cluster * 2;
      width = 2;
      fat_[at] = uint8_t(value);
      fat_[at + 1] = uint8_t(value >> 8);
      break;
    case FatType::Fat32:
    default: {
      at = size_t(cluster) * 4;
      width = 4;
      uint32_t old;
      std::memcpy(&old, &fat_[at], 4);
      const uint32_t v = (old & 0xF0000000) | (value & 0x0FFFFFFF);
      std::memcpy(&fat_[at], &v, 4);
      break;
    }
  }
  // A FAT12 entry can straddle two sectors: cluster 341 uses bytes 511 and 512, so with 512-byte
  // sectors both 0 and 1 become dirty.
  dirtyFatSectors_[at / bytesPerSector_] = true;
  dirtyFatSectors_[(at + width - 1) / bytesPerSector_] = true;
}

bool FatVolume::IsEndOfChain(uint32_t value) const {
  switch (type_) {
    case FatType::Fat12: return value >= 0xFF8;
    case FatType::Fat16: return value >= 0xFFF8;
    default: return value >= 0x0FFFFFF8;
  }
}

uint32_t FatVolume::EndOfChainMark() const {
  switch (type_) {
    case FatType::Fat12: return 0xFFF;
    case FatType::Fat16: return 0xFFFF;
    default: return 0x0FFFFFFF;
  }
}

EFI_STATUS FatVolume::Chain(uint32_t first, std::vector<uint32_t>& chain) const {
  chain.clear();
  if (first == 0) return EFI_SUCCESS;
  for (uint32_t c = first;;) {
    // A sound chain visits a cluster at most once, so one that needs more than dataClusters_
    // entries must contain a loop.
    if (!IsDataCluster(c) || chain.size() >= dataClusters_) return EFI_VOLUME_CORRUPTED;
    chain.push_back(c);
    const uint32_t next = Entry(c);
    if (IsEndOfChain(next)) return EFI_SUCCESS;
    c = next;  // free (0), reserved (1) and bad links fail the range check above
  }
}

EFI_STATUS FatVolume::Extend(uint32_t last, uint32_t count, std::vector<uint32_t>& added) {
  added.clear();
  if (abandoned) return EFI_MEDIA_CHANGED;
  if (ReadOnly()) return EFI_WRITE_PROTECTED;
  if (count > freeClusters_) return EFI_VOLUME_FULL;
  // Resumes where the last successful search stopped and wraps from the highest cluster to 2, so
  // one call looks at a cluster no more than once.
  uint32_t c = IsDataCluster(nextFree_) ? nextFree_ : 2;
  for (uint32_t scanned = 0; added.size() < count && scanned < dataClusters_; ++scanned) {
    if (Entry(c) == 0) added.push_back(c);
    c = c + 1 < dataClusters_ + 2 ? c + 1 : 2;
  }
  if (added.size() < count) {  // the count was stale: leave the FAT unchanged
    added.clear();
    return EFI_VOLUME_FULL;
  }
  // Links are written only after enough clusters were found. For 5, 6 and 9 this sets 5 to 6, 6 to
  // 9 and 9 to the end mark.
  for (size_t i = 0; i < added.size(); ++i) SetEntry(added[i], i + 1 < added.size() ? added[i + 1] : EndOfChainMark());
  // Overwrites the end mark of the old chain. `last` must really be its end, or the clusters
  // behind it would stay allocated but unreachable.
  if (last && count) SetEntry(last, added.front());
  freeClusters_ -= count;
  nextFree_ = c;
  return EFI_SUCCESS;
}

EFI_STATUS FatVolume::FreeAfter(uint32_t first, uint32_t keepLast) {
  if (abandoned) return EFI_MEDIA_CHANGED;
  std::vector<uint32_t> chain;
  // The whole chain is collected before an entry changes, so a damaged one is rejected with the
  // FAT untouched, and clearing entries cannot lose the way to later ones.
  EFI_STATUS status = Chain(first, chain);
  if (EFI_ERROR(status)) return status;
  size_t from = 0;
  if (keepLast) {
    auto it = std::find(chain.begin(), chain.end(), keepLast);
    if (it == chain.end()) return EFI_INVALID_PARAMETER;
    from = size_t(it - chain.begin()) + 1;
    SetEntry(keepLast, EndOfChainMark());
  }
  for (size_t i = from; i < chain.size(); ++i) {
    SetEntry(chain[i], 0);
    ++freeClusters_;
  }
  return EFI_SUCCESS;
}

EFI_STATUS FatVolume::ZeroCluster(uint32_t cluster) {
  std::vector<uint8_t> zeros(clusterBytes_, 0);
  // The cluster must be a data cluster, because ClusterOffset subtracts 2 without checking.
  return Write(ClusterOffset(cluster), zeros.size(), zeros.data());
}

EFI_STATUS FatVolume::SetBootSectorLabel(const char (&label)[11]) {
  EFI_STATUS status = Write(labelOffset_, 11, label);
  // Only 11 of the 12 bytes are replaced, so the label keeps its terminating zero.
  if (!EFI_ERROR(status)) std::memcpy(bootLabel_, label, 11);
  return status;
}

EFI_STATUS FatVolume::Commit() {
  if (abandoned) return EFI_MEDIA_CHANGED;
  for (size_t s = 0; s < dirtyFatSectors_.size();) {
    if (!dirtyFatSectors_[s]) {
      ++s;
      continue;
    }
    size_t end = s;
    while (end < dirtyFatSectors_.size() && dirtyFatSectors_[end]) dirtyFatSectors_[end++] = false;
    // Neighbouring changed sectors go out in one transfer: sectors 3 to 5 of 512 bytes give offset
    // 1536 and size 1536. The offset counts from the start of a FAT, so it serves for fat_ and for
    // each disk copy.
    const uint64_t offset = uint64_t(s) * bytesPerSector_;
    const size_t size = (end - s) * bytesPerSector_;
    for (uint32_t copy = 0; copy < fatCount_; ++copy) {
      EFI_STATUS status = Write(fatOffset_ + uint64_t(copy) * fatBytes_ + offset, size, &fat_[offset]);
      if (EFI_ERROR(status)) return status;
    }
    s = end;
  }
  // 0 and 0xFFFF both mean that the volume has no FSInfo sector.
  if (type_ == FatType::Fat32 && fsInfoSector_ != 0 && fsInfoSector_ != 0xFFFF) {
    FsInfoSector info;
    const uint64_t at = uint64_t(fsInfoSector_) * bytesPerSector_;
    // The signatures guard against overwriting a sector that is not FSInfo. A failed read or a
    // mismatch does not fail the commit, since Mount recounts the free clusters anyway.
    if (!EFI_ERROR(Read(at, sizeof(info), &info)) && info.leadSignature == 0x41615252 &&
        info.structSignature == 0x61417272) {
      info.freeCount = freeClusters_;
      info.nextFree = nextFree_;
      return Write(at, sizeof(info), &info);
    }
  }
  return EFI_SUCCESS;
}

}  // namespace host::fat
