/*
 * Keeps a FAT directory as one in-memory byte image plus a parsed list of records. Load reads the
 * fixed root area or a cluster chain into the image, and Parse rebuilds the records, joining
 * long-name pieces with the short entry that follows them. Add and Remove change the image first,
 * write the touched slots to the volume, and then parse again. That reparse replaces the records,
 * so pointers from Find must not be kept across a change. Slots are numbered through the image,
 * and SlotOffset maps them to device offsets.
 */
#include "platform/host/storage/fat/fat_directory.h"

#include <algorithm>
#include <cstring>

#include "platform/host/storage/fat/fat_names.h"

namespace host::fat {
namespace {

// 2 MiB with 32-byte entries; Load refuses a longer chain and Grow stops before passing it.
constexpr uint64_t kMaxDirectoryBytes = 65536 * sizeof(DirEntry);

}  // namespace

uint32_t FirstCluster(const DirEntry& entry) {
  return (uint32_t(entry.firstClusterHigh) << 16) | entry.firstClusterLow;
}

void SetFirstCluster(DirEntry& entry, uint32_t cluster) {
  entry.firstClusterHigh = uint16_t(cluster >> 16);
  entry.firstClusterLow = uint16_t(cluster);
}

void StampTimes(DirEntry& entry, const EFI_TIME& now, bool created) {
  // The year since 1980 sits above four bits of month and five of day: 17 May 2024 packs to (44 <<
  // 9) | (5 << 5) | 17 = 0x58B1. Earlier years are stored as 1980.
  const uint16_t date = uint16_t(((now.Year > 1980 ? now.Year - 1980 : 0) << 9) | (now.Month << 5) | now.Day);
  const uint16_t time = uint16_t((now.Hour << 11) | (now.Minute << 5) | (now.Second / 2));
  entry.writeDate = entry.accessDate = date;
  entry.writeTime = time;
  if (created) {
    entry.createDate = date;
    entry.createTime = time;
    // The packed time counts two-second steps, so an odd second is kept here as 100 units of 10
    // ms: 31 s is stored as 15 plus 100.
    entry.createTimeTenth = uint8_t((now.Second % 2) * 100);
  }
}

EFI_TIME EntryTime(uint16_t date, uint16_t time) {
  EFI_TIME t{};
  t.Year = uint16_t(1980 + (date >> 9));
  t.Month = uint8_t((date >> 5) & 0x0F);
  t.Day = uint8_t(date & 0x1F);
  t.Hour = uint8_t(time >> 11);
  t.Minute = uint8_t((time >> 5) & 0x3F);
  t.Second = uint8_t((time & 0x1F) * 2);
  t.TimeZone = EFI_UNSPECIFIED_TIMEZONE;
  return t;
}

EFI_STATUS Directory::Load(FatVolume& volume, uint32_t firstCluster, Directory& directory) {
  // Resetting first means a failed load leaves no records from an earlier directory.
  directory = Directory();
  directory.volume_ = &volume;
  directory.firstCluster_ = firstCluster;
  if (firstCluster == 0) {
    if (volume.Type() == FatType::Fat32) return EFI_VOLUME_CORRUPTED;
    directory.bytes_.resize(volume.FixedRootBytes());
    EFI_STATUS status = volume.Read(volume.FixedRootOffset(), directory.bytes_.size(), directory.bytes_.data());
    if (EFI_ERROR(status)) return status;
  } else {
    EFI_STATUS status = volume.Chain(firstCluster, directory.chain_);
    if (EFI_ERROR(status)) return status;
    // No directory holds more than 65,536 entries.
    if (directory.chain_.size() * uint64_t(volume.ClusterBytes()) > kMaxDirectoryBytes) return EFI_VOLUME_CORRUPTED;
    directory.bytes_.resize(directory.chain_.size() * size_t(volume.ClusterBytes()));
    for (size_t i = 0; i < directory.chain_.size(); ++i) {
      status = volume.Read(volume.ClusterOffset(directory.chain_[i]), volume.ClusterBytes(),
                           directory.bytes_.data() + i * volume.ClusterBytes());
      if (EFI_ERROR(status)) return status;
    }
  }
  directory.Parse();
  return EFI_SUCCESS;
}

uint64_t Directory::SlotOffset(size_t slot) const {
  const uint64_t byte = uint64_t(slot) * sizeof(DirEntry);
  if (firstCluster_ == 0) return volume_->FixedRootOffset() + byte;
  // With 4096-byte clusters, slot 130 is byte 4160 of the image: byte 64 of the second cluster in
  // the chain.
  return volume_->ClusterOffset(chain_[byte / volume_->ClusterBytes()]) + byte % volume_->ClusterBytes();
}

void Directory::Parse() {
  records_.clear();
  hasLabel_ = false;
  std::u16string longName;
  size_t longStart = 0, expected = 0;
  uint8_t checksum = 0;
  for (size_t slot = 0; slot < SlotCount(); ++slot) {
    const uint8_t* raw = bytes_.data() + slot * sizeof(DirEntry);
    if (raw[0] == 0) break;
    if (raw[0] == kDeletedEntry) {
      expected = 0;
      continue;
    }
    // Must come before the volume-label test, because long-name entries also carry the volume-id
    // bit. `expected` holds the order of the last accepted piece, with 0 meaning that no name is
    // pending.
    if ((raw[11] & 0x3F) == kAttrLongName) {
      LongNameEntry lfn;
      std::memcpy(&lfn, raw, sizeof(lfn));
      const size_t order = lfn.order & 0x1F;
      if (lfn.order & kLastLongEntry) {
        expected = order;
        longStart = slot;
        checksum = lfn.checksum;
        longName.assign(order * kLongNameChars, u'\0');
      } else if (expected == 0 || order != expected - 1 || lfn.checksum != checksum) {
        expected = 0;  // an orphan or out-of-order piece: ignore the long name
        continue;
      }
      // Order 0 would index before the start of longName.
      if (order == 0) {
        expected = 0;
        continue;
      }
      expected = order;
      char16_t chars[kLongNameChars];
      std::memcpy(chars, lfn.name1, sizeof(lfn.name1));
      std::memcpy(chars + 5, lfn.name2, sizeof(lfn.name2));
      std::memcpy(chars + 11, lfn.name3, sizeof(lfn.name3));
      std::copy(chars, chars + kLongNameChars, longName.begin() + (order - 1) * kLongNameChars);
      continue;
    }
    DirEntry entry;
    std::memcpy(&entry, raw, sizeof(entry));
    // The long name counts when its pieces ran down to 1 and their checksum matches this short
    // entry; otherwise the short name is used.
    const bool longNameComplete = expected == 1 && ShortNameChecksum(entry.name) == checksum;
    expected = 0;
    if ((entry.attributes & kAttrVolumeId) && !(entry.attributes & kAttrDirectory)) {
      label_ = entry;
      labelOffset_ = SlotOffset(slot);
      hasLabel_ = true;
      continue;
    }
    DirRecord record{};
    record.entry = entry;
    record.entryOffset = SlotOffset(slot);
    if (longNameComplete) {
      // The name ends at the terminator or padding; one that fills its pieces exactly has neither,
      // and npos then takes the whole string.
      const size_t end = longName.find_first_of(std::u16string(1, u'\0') + u'\xFFFF');
      record.name = longName.substr(0, end);
      record.firstSlot = longStart;
    } else {
      record.name = ShortNameToString(entry.name, entry.caseFlags);
      record.firstSlot = slot;
    }
    // Long pieces in slots 5 and 6 with the entry in 7 give 3, the span that Remove deletes.
    record.slotCount = slot - record.firstSlot + 1;
    if (record.name.empty()) continue;
    records_.push_back(std::move(record));
  }
}

const DirRecord* Directory::Find(const std::u16string& name) const {
  // An entry answers to its long name and also to its short alias.
  for (const DirRecord& r : records_)
    if (NamesEqual(r.name, name) || NamesEqual(ShortNameToString(r.entry.name, 0), name)) return &r;
  return nullptr;
}

bool Directory::IsEmpty() const {
  return std::all_of(records_.begin(), records_.end(),
                     [](const DirRecord& r) { return r.name == u"." || r.name == u".."; });
}

bool Directory::ShortNameTaken(const char (&name)[11]) const {
  for (const DirRecord& r : records_)
    if (std::memcmp(r.entry.name, name, 11) == 0) return true;
  return false;
}

size_t Directory::FindFreeRun(size_t count) const {
  size_t run = 0;
  for (size_t slot = 0; slot < SlotCount(); ++slot) {
    const uint8_t first = bytes_[slot * sizeof(DirEntry)];
    // Deleted slots just before the marker join the free tail: with 16 slots, the marker at 10 and
    // slots 8 and 9 deleted, up to 8 entries fit from slot 8.
    if (first == 0) {
      // Everything from the end marker on is free.
      return SlotCount() - slot + run >= count ? slot - run : SIZE_MAX;
    }
    run = first == kDeletedEntry ? run + 1 : 0;
    if (run == count) return slot + 1 - count;
  }
  return SIZE_MAX;
}

EFI_STATUS Directory::Grow() {
  if (firstCluster_ == 0) return EFI_VOLUME_FULL;  // the fixed root cannot grow
  if (bytes_.size() + volume_->ClusterBytes() > kMaxDirectoryBytes) return EFI_VOLUME_FULL;
  std::vector<uint32_t> added;
  EFI_STATUS status = volume_->Extend(chain_.back(), 1, added);
  if (EFI_ERROR(status)) return status;
  // Zeroing the cluster makes its slots read as end markers, matching the zeros appended to the
  // image below.
  status = volume_->ZeroCluster(added[0]);
  if (EFI_ERROR(status)) return status;
  chain_.push_back(added[0]);
  bytes_.resize(bytes_.size() + volume_->ClusterBytes(), 0);
  return volume_->Commit();
}

EFI_STATUS Directory::WriteSlots(size_t first, size_t count) {
  for (size_t slot = first; slot < first + count; ++slot) {
    EFI_STATUS status = volume_->Write(SlotOffset(slot), sizeof(DirEntry), bytes_.data() + slot * sizeof(DirEntry));
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS Directory::Add(const std::u16string& name, const DirEntry& entryTemplate, DirRecord& added) {
  DirEntry entry = entryTemplate;
  uint8_t caseFlags = 0;
  // A name that fits the short form still gets long-name entries if another record already uses
  // that short name.
  bool needLongName = !ToExactShortName(name, entry.name, caseFlags) || ShortNameTaken(entry.name);
  if (needLongName) {
    caseFlags = 0;
    uint32_t n = 1;
    for (; n < 1000000; ++n) {
      NumberedShortName(name, n, entry.name);
      if (!ShortNameTaken(entry.name)) break;
    }
    if (n == 1000000) return EFI_VOLUME_FULL;
  }
  entry.caseFlags = caseFlags;
  // Rounds up: 13 characters need one piece, 14 need two.
  const size_t longSlots = needLongName ? (name.size() + kLongNameChars - 1) / kLongNameChars : 0;
  size_t first;
  // Each growth adds a cluster of free slots, so the loop ends in a fit or in an error from Grow.
  while ((first = FindFreeRun(longSlots + 1)) == SIZE_MAX) {
    EFI_STATUS status = Grow();
    if (EFI_ERROR(status)) return status;
  }
  // Taken from the final short name, since Parse uses it to tie the pieces to this entry.
  const uint8_t checksum = ShortNameChecksum(entry.name);
  for (size_t i = 0; i < longSlots; ++i) {
    const size_t order = longSlots - i;  // long-name pieces are stored last piece first
    LongNameEntry lfn{};
    lfn.order = uint8_t(order | (i == 0 ? kLastLongEntry : 0));
    lfn.attributes = kAttrLongName;
    lfn.checksum = checksum;
    char16_t chars[kLongNameChars];
    for (size_t k = 0; k < kLongNameChars; ++k) {
      const size_t at = (order - 1) * kLongNameChars + k;
      // For 14 characters the second piece holds the last character, a terminator, then 0xFFFF
      // padding; a 13-character name gets neither terminator nor padding.
      chars[k] = at < name.size() ? name[at] : at == name.size() ? u'\0' : u'\xFFFF';
    }
    std::memcpy(lfn.name1, chars, sizeof(lfn.name1));
    std::memcpy(lfn.name2, chars + 5, sizeof(lfn.name2));
    std::memcpy(lfn.name3, chars + 11, sizeof(lfn.name3));
    std::memcpy(bytes_.data() + (first + i) * sizeof(DirEntry), &lfn, sizeof(lfn));
  }
  std::memcpy(bytes_.data() + (first + longSlots) * sizeof(DirEntry), &entry, sizeof(entry));
  EFI_STATUS status = WriteSlots(first, longSlots + 1);
  if (EFI_ERROR(status)) return status;
  Parse();
  const uint64_t offset = SlotOffset(first + longSlots);
  for (const DirRecord& r : records_)
    if (r.entryOffset == offset) added = r;
  return EFI_SUCCESS;
}

// The long-name slots are deleted with the entry, so no orphan pieces stay behind. `record` may be
// an element of records_, so it must not be read after Parse.
EFI_STATUS Directory::Remove(const DirRecord& record) {
  for (size_t slot = record.firstSlot; slot < record.firstSlot + record.slotCount; ++slot)
    bytes_[slot * sizeof(DirEntry)] = kDeletedEntry;
  EFI_STATUS status = WriteSlots(record.firstSlot, record.slotCount);
  Parse();
  return status;
}

EFI_STATUS Directory::SetVolumeLabel(const char (&label)[11]) {
  if (hasLabel_) {
    std::memcpy(label_.name, label, 11);
    return WriteEntry(*volume_, labelOffset_, label_);
  }
  size_t slot;
  while ((slot = FindFreeRun(1)) == SIZE_MAX) {
    EFI_STATUS status = Grow();
    if (EFI_ERROR(status)) return status;
  }
  DirEntry entry{};
  std::memcpy(entry.name, label, 11);
  // Without the directory bit, this attribute makes Parse treat the entry as the label and keep it
  // out of the records.
  entry.attributes = kAttrVolumeId;
  std::memcpy(bytes_.data() + slot * sizeof(DirEntry), &entry, sizeof(entry));
  EFI_STATUS status = WriteSlots(slot, 1);
  Parse();
  return status;
}

EFI_STATUS Directory::WriteEntry(FatVolume& volume, uint64_t entryOffset, const DirEntry& entry) {
  return volume.Write(entryOffset, sizeof(entry), &entry);
}

}  // namespace host::fat
