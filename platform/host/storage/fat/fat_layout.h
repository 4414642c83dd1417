// FAT12/16/32 on-disk records as the file-system driver reads and writes them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host::fat {

#pragma pack(push, 1)
// Packing to one byte puts bytesPerSector at offset 11, straight after 3 + 8 bytes; natural
// alignment would move it to 12 and break the memcpy from the boot sector in Mount.
struct BiosParameterBlock {
  uint8_t jump[3];
  char oemName[8];
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  uint16_t reservedSectors;
  uint8_t fatCount;
  uint16_t rootEntries;
  // Zero here means the count is in totalSectors32; fatSize16 hands over to fatSize32 in the same
  // way.
  uint16_t totalSectors16;
  uint8_t media;
  uint16_t fatSize16;
  uint16_t sectorsPerTrack;
  uint16_t heads;
  uint32_t hiddenSectors;
  uint32_t totalSectors32;
};
static_assert(sizeof(BiosParameterBlock) == 36);

struct Fat16Extension {  // at offset 36 on FAT12/16
  uint8_t driveNumber;
  uint8_t reserved;
  uint8_t bootSignature;
  uint32_t volumeSerial;
  char volumeLabel[11];
  char fileSystemType[8];
};

struct Fat32Extension {  // at offset 36 on FAT32
  uint32_t fatSize32;
  uint16_t extendedFlags;
  uint16_t version;
  uint32_t rootCluster;
  uint16_t fsInfoSector;
  uint16_t backupBootSector;
  uint8_t reserved[12];
  Fat16Extension common;
};
static_assert(offsetof(Fat32Extension, common) == 64 - 36);

struct FsInfoSector {
  uint32_t leadSignature;
  uint8_t reserved1[480];
  uint32_t structSignature;
  uint32_t freeCount;
  uint32_t nextFree;
  uint8_t reserved2[12];
  uint32_t trailSignature;
};
static_assert(sizeof(FsInfoSector) == 512);

struct DirEntry {
  char name[11];
  uint8_t attributes;
  uint8_t caseFlags;  // 0x08: base name in lower case, 0x10: extension in lower case
  uint8_t createTimeTenth;
  uint16_t createTime;
  uint16_t createDate;
  uint16_t accessDate;
  uint16_t firstClusterHigh;
  uint16_t writeTime;
  uint16_t writeDate;
  uint16_t firstClusterLow;
  uint32_t fileSize;
};
static_assert(sizeof(DirEntry) == 32);

// The 13 characters are split 5 + 6 + 2 so that attributes stays at offset 11, where DirEntry has
// it too; that one byte tells the two kinds of entry apart.
struct LongNameEntry {
  uint8_t order;
  char16_t name1[5];
  uint8_t attributes;  // kAttrLongName
  uint8_t type;
  uint8_t checksum;
  char16_t name2[6];
  uint16_t firstClusterLow;
  char16_t name3[2];
};
static_assert(sizeof(LongNameEntry) == 32);
#pragma pack(pop)

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
// Read-only, hidden, system and volume ID together (1 + 2 + 4 + 8), so compare the combined value;
// testing a single bit would also match ordinary entries.
constexpr uint8_t kAttrLongName = 0x0F;
// Set in order on the entry that holds the end of the name: a three-entry name has 0x43 there.
constexpr uint8_t kLastLongEntry = 0x40;
constexpr uint8_t kDeletedEntry = 0xE5;
constexpr uint8_t kCaseLowerBase = 0x08;
constexpr uint8_t kCaseLowerExtension = 0x10;
constexpr size_t kLongNameChars = 13;  // per long-name entry
constexpr size_t kMaxLongName = 255;

}  // namespace host::fat
