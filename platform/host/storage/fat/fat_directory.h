// One FAT directory loaded from disk: its entries with their long names, lookup, adding an
// entry (with long-name entries and a unique short name), removing one, and rewriting one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/storage/fat/fat_layout.h"
#include "platform/host/storage/fat/fat_volume.h"
#include "uefi/base.h"

namespace host::fat {

struct DirRecord {
  std::u16string name;   // the long name, else the short name's display form
  DirEntry entry;
  uint64_t entryOffset;  // device byte offset of the 32-byte entry
  size_t firstSlot;      // first slot, long-name entries included
  size_t slotCount;
};

uint32_t FirstCluster(const DirEntry& entry);
void SetFirstCluster(DirEntry& entry, uint32_t cluster);
void StampTimes(DirEntry& entry, const EFI_TIME& now, bool created);
EFI_TIME EntryTime(uint16_t date, uint16_t time);

class Directory {
 public:
  // firstCluster 0: the fixed root directory of FAT12/16.
  static EFI_STATUS Load(FatVolume& volume, uint32_t firstCluster, Directory& directory);

  const std::vector<DirRecord>& Records() const { return records_; }
  const DirRecord* Find(const std::u16string& name) const;
  const DirEntry* VolumeLabel() const { return hasLabel_ ? &label_ : nullptr; }
  uint32_t FirstClusterOfDirectory() const { return firstCluster_; }
  // True when nothing but "." and ".." is in it.
  bool IsEmpty() const;

  // Adds `name` (already validated, not present) with the given attributes, first cluster
  // and times; EFI_VOLUME_FULL when no room can be made.
  EFI_STATUS Add(const std::u16string& name, const DirEntry& entryTemplate, DirRecord& added);
  EFI_STATUS Remove(const DirRecord& record);
  // Writes or replaces the volume-label entry of a root directory.
  EFI_STATUS SetVolumeLabel(const char (&label)[11]);

  static EFI_STATUS WriteEntry(FatVolume& volume, uint64_t entryOffset, const DirEntry& entry);

 private:
  uint64_t SlotOffset(size_t slot) const;
  size_t SlotCount() const { return bytes_.size() / sizeof(DirEntry); }
  bool ShortNameTaken(const char (&name)[11]) const;
  EFI_STATUS WriteSlots(size_t first, size_t count);
  EFI_STATUS Grow();
  void Parse();
  // Index of the first of `count` consecutive free slots, or SIZE_MAX.
  size_t FindFreeRun(size_t count) const;

  FatVolume* volume_ = nullptr;
  uint32_t firstCluster_ = 0;
  std::vector<uint32_t> chain_;
  std::vector<uint8_t> bytes_;
  std::vector<DirRecord> records_;
  DirEntry label_{};
  uint64_t labelOffset_ = 0;
  bool hasLabel_ = false;
};

}  // namespace host::fat
