// The recovery RAM-disk volume: exact on-disk fields, the partition-add checks, the FAT32
// geometry table, and what real disk tools make of the result.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "os_recovery/disk/block_device.h"
#include "os_recovery/disk/fat32_format.h"
#include "os_recovery/disk/gpt.h"
#include "os_recovery/disk/ram_disk.h"
#include "os_recovery/disk/recovery_disk_layout.h"
#include "platform/host/core/crc32.h"
#include "tests/storage/storage_test_support.h"
#include "uefi/gpt.h"
#include "uefi/protocol/ram_disk.h"

namespace {

using storage_test::StorageTest;

template <typename T> T At(const uint8_t* base, size_t offset) {
  T value;
  std::memcpy(&value, base + offset, sizeof(T));
  return value;
}

uint32_t HeaderCrc(const uint8_t* header) {
  uint8_t copy[92];
  std::memcpy(copy, header, 92);
  std::memset(copy + 16, 0, 4);
  return host::Crc32(copy, 92);
}

class RamDiskVolumeTest : public StorageTest {
 protected:
  // The bytes of the most recently registered RAM disk.
  const uint8_t* Disk() { return stack->RamDisks().Disks().back()->memory->Base(); }

  // A smaller zeroed RAM disk for the partition-table checks; returns its block device.
  RECOVERY_BLOCK_DEVICE SmallDisk(UINT64 bytes = 64ull << 20) {
    buffers.emplace_back(bytes, 0);
    EFI_RAM_DISK_PROTOCOL* ramDisk = nullptr;
    EXPECT_EQ(bs->LocateProtocol(&EFI_RAM_DISK_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&ramDisk)), EFI_SUCCESS);
    EFI_GUID type = EFI_VIRTUAL_DISK_GUID;
    EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
    EXPECT_EQ(ramDisk->Register(reinterpret_cast<UINT64>(buffers.back().data()), bytes, &type, nullptr, &path),
              EFI_SUCCESS);
    EFI_DEVICE_PATH_PROTOCOL* remaining = path;
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(bs->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &handle), EFI_SUCCESS);
    RECOVERY_BLOCK_DEVICE device{};
    EXPECT_EQ(OpenRecoveryBlockDevice(handle, &device), EFI_SUCCESS);
    return device;
  }

  std::vector<std::vector<uint8_t>> buffers;
};

TEST_F(RamDiskVolumeTest, CreatesTheTabledLayoutOnA1GiBDisk) {
  EFI_HANDLE partition = nullptr;
  ASSERT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
  const uint8_t* disk = Disk();
  constexpr uint64_t N = 2'097'151, E = 32, kFirst = 35, kLast = 2'097'118;

  // Protective MBR: only the tabled bytes are set.
  const uint8_t kRecord[] = {0x00, 0x00, 0x02, 0x00, 0xEE, 0x0F, 0xFF, 0xFF};
  EXPECT_EQ(At<uint32_t>(disk, 440), 0u);
  EXPECT_EQ(std::memcmp(disk + 446, kRecord, 8), 0);
  EXPECT_EQ(At<uint32_t>(disk, 454), 1u);
  EXPECT_EQ(At<uint32_t>(disk, 458), N);
  EXPECT_EQ(At<uint16_t>(disk, 510), 0xAA55);
  for (size_t i = 0; i < 510; ++i) {
    if (i >= 446 && i < 462) continue;  // the partition record
    ASSERT_EQ(disk[i], 0) << "MBR byte " << i;
  }

  // Both headers, then the single entry in both arrays.
  struct HeaderExpectation {
    uint64_t lba, myLba, alternate, entryLba;
  };
  for (const HeaderExpectation& h : {HeaderExpectation{1, 1, N, 2}, HeaderExpectation{N, N, 1, N - E}}) {
    SCOPED_TRACE(h.lba);
    const uint8_t* header = disk + h.lba * 512;
    EXPECT_EQ(std::memcmp(header, "EFI PART", 8), 0);
    EXPECT_EQ(At<uint32_t>(header, 8), 0x00010000u);
    EXPECT_EQ(At<uint32_t>(header, 12), 92u);
    EXPECT_EQ(At<uint32_t>(header, 16), HeaderCrc(header));
    EXPECT_EQ(At<uint32_t>(header, 20), 0u);
    EXPECT_EQ(At<uint64_t>(header, 24), h.myLba);
    EXPECT_EQ(At<uint64_t>(header, 32), h.alternate);
    EXPECT_EQ(At<uint64_t>(header, 40), kFirst);
    EXPECT_EQ(At<uint64_t>(header, 48), kLast);
    EXPECT_EQ(At<EFI_GUID>(header, 56), RECOVERY_DISK_GUID);
    EXPECT_EQ(At<uint64_t>(header, 72), h.entryLba);
    EXPECT_EQ(At<uint32_t>(header, 80), 128u);
    EXPECT_EQ(At<uint32_t>(header, 84), 128u);
    const uint8_t* entries = disk + h.entryLba * 512;
    EXPECT_EQ(At<uint32_t>(header, 88), host::Crc32(entries, 0x4000));
    EXPECT_EQ(At<EFI_GUID>(entries, 0), EFI_PART_TYPE_EFI_SYSTEM_PART_GUID);
    EXPECT_EQ(At<EFI_GUID>(entries, 16), RECOVERY_PARTITION_GUID);
    EXPECT_EQ(At<uint64_t>(entries, 32), kFirst);
    EXPECT_EQ(At<uint64_t>(entries, 40), kLast);
    EXPECT_EQ(At<uint64_t>(entries, 48), 0u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entries + 56)), u"os_boot");
    for (size_t i = 128; i < 0x4000; ++i) ASSERT_EQ(entries[i], 0) << "entry byte " << i;
  }

  // The partition handle: a logical partition of 2,097,084 sectors behind a GPT node.
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  ASSERT_EQ(bs->HandleProtocol(partition, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)), EFI_SUCCESS);
  EXPECT_TRUE(blockIo->Media->LogicalPartition);
  EXPECT_EQ(blockIo->Media->LastBlock + 1, 2'097'084u);
  const auto* node = reinterpret_cast<const HARDDRIVE_DEVICE_PATH*>(LastDevicePathNode(DevicePathFromHandle(partition)));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(UINT64(node->PartitionNumber), 1u);
  EXPECT_EQ(UINT64(node->PartitionStart), kFirst);
  EXPECT_EQ(UINT64(node->PartitionSize), 2'097'084u);
  EXPECT_EQ(node->MBRType, 2);
  EXPECT_EQ(node->SignatureType, 2);

  // Boot sector and its backup, FSInfo, both FATs.
  const uint8_t* volume = disk + kFirst * 512;
  constexpr uint32_t T = 2'097'084, F = 2'045;
  for (size_t sector : {0, 6}) {
    SCOPED_TRACE(sector);
    const uint8_t* boot = volume + sector * 512;
    const uint8_t kJump[] = {0xEB, 0x34, 0x90};
    EXPECT_EQ(std::memcmp(boot, kJump, 3), 0);
    EXPECT_EQ(std::memcmp(boot + 3, "MSDOS5.0", 8), 0);
    EXPECT_EQ(At<uint16_t>(boot, 11), 512);
    EXPECT_EQ(boot[13], 8);
    EXPECT_EQ(At<uint16_t>(boot, 14), 32);
    EXPECT_EQ(boot[16], 2);
    EXPECT_EQ(At<uint16_t>(boot, 17), 0);
    EXPECT_EQ(At<uint16_t>(boot, 19), 0);
    EXPECT_EQ(boot[21], 0xF8);
    EXPECT_EQ(At<uint16_t>(boot, 22), 0);
    EXPECT_EQ(At<uint16_t>(boot, 24), 63);
    EXPECT_EQ(At<uint16_t>(boot, 26), 255);
    EXPECT_EQ(At<uint32_t>(boot, 28), 63u);
    EXPECT_EQ(At<uint32_t>(boot, 32), T);
    EXPECT_EQ(At<uint32_t>(boot, 36), F);
    EXPECT_EQ(At<uint16_t>(boot, 40), 0);
    EXPECT_EQ(At<uint16_t>(boot, 42), 0);
    EXPECT_EQ(At<uint32_t>(boot, 44), 2u);
    EXPECT_EQ(At<uint16_t>(boot, 48), 1);
    EXPECT_EQ(At<uint16_t>(boot, 50), 6);
    for (size_t i = 52; i < 64; ++i) EXPECT_EQ(boot[i], 0);
    EXPECT_EQ(boot[64], 0x80);
    EXPECT_EQ(boot[65], 0);
    EXPECT_EQ(boot[66], 0x29);
    EXPECT_EQ(At<uint32_t>(boot, 67), 0x12071990u);
    EXPECT_EQ(std::memcmp(boot + 71, "NO NAME    ", 11), 0);
    EXPECT_EQ(std::memcmp(boot + 82, "FAT32   ", 8), 0);
    for (size_t i = 90; i < 510; ++i) ASSERT_EQ(boot[i], 0) << "boot byte " << i;
    EXPECT_EQ(At<uint16_t>(boot, 510), 0xAA55);
  }
  const uint8_t* fsInfo = volume + 512;
  EXPECT_EQ(std::memcmp(fsInfo, "RRaA", 4), 0);
  EXPECT_EQ(std::memcmp(fsInfo + 484, "rrAa", 4), 0);
  // (T - 2F - 32) / 8 data clusters, less the root directory's cluster.
  EXPECT_EQ(At<uint32_t>(fsInfo, 488), (T - 2 * F - 32) / 8 - 1);
  EXPECT_EQ(At<uint32_t>(fsInfo, 492), 2u);
  const uint8_t kTrail[] = {0x00, 0x00, 0x55, 0xAA};
  EXPECT_EQ(std::memcmp(fsInfo + 508, kTrail, 4), 0);
  for (size_t i = 4; i < 484; ++i) ASSERT_EQ(fsInfo[i], 0) << "FSInfo byte " << i;
  const uint8_t kFatHead[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
  for (uint32_t fat : {32u, 32u + F}) {
    const uint8_t* table = volume + size_t(fat) * 512;
    EXPECT_EQ(std::memcmp(table, kFatHead, 12), 0);
    for (size_t i = 12; i < size_t(F) * 512; ++i) ASSERT_EQ(table[i], 0) << "FAT byte " << i;
  }

  // The firmware's FAT driver mounted it: an empty root directory.
  ASSERT_EQ(FileSystems().size(), 1u);
  EXPECT_EQ(FileSystems()[0], partition);
  EFI_FILE_PROTOCOL* root = OpenRoot(partition);
  EXPECT_TRUE(storage_test::ListDirectory(root).empty());
  root->Close(root);
}

TEST_F(RamDiskVolumeTest, PartitionAddRefusesASecondAddAndForeignDisks) {
  RECOVERY_BLOCK_DEVICE disk = SmallDisk();
  ASSERT_EQ(WriteEmptyPartitionTable(disk), EFI_SUCCESS);
  ASSERT_EQ(AddRecoveryPartition(disk), EFI_SUCCESS);
  EXPECT_EQ(AddRecoveryPartition(disk), EFI_INVALID_PARAMETER);

  // Each mutation of block 0 or the primary header makes the disk foreign.
  struct Damage {
    const char* what;
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Damage> damages = {
      {"no 0xEE record", 450, {0x07}},          {"boot indicator", 446, {0x80}},
      {"no 0xAA55", 510, {0x00, 0x00}},          {"start LBA", 454, {2}},
      {"header signature", 512, {'X'}},          {"revision", 512 + 10, {2}},
      {"my LBA", 512 + 24, {5}},                 {"alternate LBA", 512 + 32, {7}},
      {"entry size below 128", 512 + 84, {64}},  {"entry count overflow", 512 + 80, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    RECOVERY_BLOCK_DEVICE fresh = SmallDisk();
    ASSERT_EQ(WriteEmptyPartitionTable(fresh), EFI_SUCCESS);
    ASSERT_EQ(WriteDeviceBytes(fresh, d.offset, d.bytes.size(), d.bytes.data()), EFI_SUCCESS);
    EXPECT_EQ(AddRecoveryPartition(fresh), EFI_INVALID_PARAMETER);
  }
}

TEST_F(RamDiskVolumeTest, PartitionAddNeedsAFreeEntryAndRoomBehindTheUsedOnes) {
  // Every entry used: no room in the array.
  RECOVERY_BLOCK_DEVICE full = SmallDisk();
  ASSERT_EQ(WriteEmptyPartitionTable(full), EFI_SUCCESS);
  std::vector<EFI_PARTITION_ENTRY> entries(128);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].PartitionTypeGUID = EFI_PART_TYPE_EFI_SYSTEM_PART_GUID;
    entries[i].UniquePartitionGUID = {uint32_t(i + 1), 0, 0, {}};
    entries[i].StartingLBA = entries[i].EndingLBA = 40 + i;
  }
  ASSERT_EQ(WriteDeviceBytes(full, 2 * 512, 0x4000, entries.data()), EFI_SUCCESS);
  EXPECT_EQ(AddRecoveryPartition(full), EFI_OUT_OF_RESOURCES);

  // One used entry in slot 3, slot 0 free: the new partition starts behind it, never over it.
  RECOVERY_BLOCK_DEVICE one = SmallDisk();
  ASSERT_EQ(WriteEmptyPartitionTable(one), EFI_SUCCESS);
  EFI_PARTITION_ENTRY used = entries[0];
  used.StartingLBA = 100;
  used.EndingLBA = 5000;
  ASSERT_EQ(WriteDeviceBytes(one, 2 * 512 + 3 * 128, sizeof(used), &used), EFI_SUCCESS);
  ASSERT_EQ(AddRecoveryPartition(one), EFI_SUCCESS);
  EFI_PARTITION_ENTRY added;
  ASSERT_EQ(ReadDeviceBytes(one, 2 * 512, sizeof(added), &added), EFI_SUCCESS);
  EXPECT_EQ(added.UniquePartitionGUID, RECOVERY_PARTITION_GUID);
  EXPECT_EQ(added.StartingLBA, 5001u);

  // A used entry reaching the last usable block leaves no room at all.
  RECOVERY_BLOCK_DEVICE crowded = SmallDisk();
  ASSERT_EQ(WriteEmptyPartitionTable(crowded), EFI_SUCCESS);
  const uint64_t lastUsable = (64ull << 20) / 512 - 1 - 32 - 1;
  used.EndingLBA = lastUsable;
  ASSERT_EQ(WriteDeviceBytes(crowded, 2 * 512, sizeof(used), &used), EFI_SUCCESS);
  EXPECT_EQ(AddRecoveryPartition(crowded), EFI_OUT_OF_RESOURCES);
}

TEST_F(RamDiskVolumeTest, PartitionTableNeedsAWritableWholeDisk) {
  RECOVERY_BLOCK_DEVICE disk = SmallDisk();
  disk.BlockIo->Media->ReadOnly = TRUE;
  EXPECT_EQ(WriteEmptyPartitionTable(disk), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AddRecoveryPartition(disk), EFI_INVALID_PARAMETER);
  disk.BlockIo->Media->ReadOnly = FALSE;
  disk.BlockIo->Media->LogicalPartition = TRUE;
  EXPECT_EQ(WriteEmptyPartitionTable(disk), EFI_INVALID_PARAMETER);
  disk.BlockIo->Media->LogicalPartition = FALSE;
  disk.BlockIo->Media->MediaPresent = FALSE;
  EXPECT_EQ(WriteEmptyPartitionTable(disk), EFI_INVALID_PARAMETER);
}

TEST(Fat32Geometry, ClusterSizeFollowsTheTable) {
  struct Row {
    uint64_t totalSectors;
    EFI_STATUS status;
    uint8_t sectorsPerCluster;
  };
  const Row rows[] = {
      {66'600, EFI_UNSUPPORTED, 0}, {66'601, EFI_SUCCESS, 1},      {532'480, EFI_SUCCESS, 1},
      {532'481, EFI_SUCCESS, 8},    {16'777'216, EFI_SUCCESS, 8},  {16'777'217, EFI_SUCCESS, 16},
      {33'554'432, EFI_SUCCESS, 16}, {33'554'433, EFI_SUCCESS, 32}, {67'108'864, EFI_SUCCESS, 32},
      {67'108'865, EFI_SUCCESS, 64}, {0xFFFFFFFFull, EFI_SUCCESS, 64}, {0x100000000ull, EFI_UNSUPPORTED, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.totalSectors);
    FAT32_GEOMETRY g{};
    ASSERT_EQ(ComputeFat32Geometry(row.totalSectors, &g), row.status);
    if (row.status != EFI_SUCCESS) continue;
    EXPECT_EQ(g.SectorsPerCluster, row.sectorsPerCluster);
    EXPECT_EQ(g.FatSectors, row.totalSectors / (128u * row.sectorsPerCluster + 1));
  }
}

TEST_F(RamDiskVolumeTest, FormattingASmallPartitionIsUnsupported) {
  RECOVERY_BLOCK_DEVICE disk = SmallDisk(32ull << 20);  // a 65,468-sector partition
  ASSERT_EQ(WriteEmptyPartitionTable(disk), EFI_SUCCESS);
  ASSERT_EQ(AddRecoveryPartition(disk), EFI_SUCCESS);
  EFI_HANDLE partition = nullptr;
  ASSERT_EQ(FindPartitionHandle(disk, RECOVERY_PARTITION_GUID, &partition), EFI_SUCCESS);
  EXPECT_EQ(FormatFat32Partition(partition), EFI_UNSUPPORTED);
}

TEST_F(RamDiskVolumeTest, AnotherDiskWithTheRecoveryPartitionIsLeftAlone) {
  // A copy of a recovery disk on another device carries the same fixed partition GUID.
  RECOVERY_BLOCK_DEVICE other = SmallDisk(64ull << 20);
  ASSERT_EQ(WriteEmptyPartitionTable(other), EFI_SUCCESS);
  ASSERT_EQ(AddRecoveryPartition(other), EFI_SUCCESS);
  const std::vector<uint8_t> before = buffers.back();

  EFI_HANDLE partition = nullptr;
  ASSERT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
  EXPECT_FALSE(DevicePathStartsWith(DevicePathFromHandle(partition), DevicePathFromHandle(other.Handle)));
  EXPECT_TRUE(before == buffers.back()) << "the other disk was written to";
}

TEST_F(RamDiskVolumeTest, FailuresOfThePlatformAreReturned) {
  platform->FailAllocationAfter(0);
  EFI_HANDLE partition = nullptr;
  EXPECT_EQ(CreateRamDiskVolume(&partition), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(partition, nullptr);
}

TEST(RamDiskVolumeWithoutService, MissingRamDiskProtocolIsReturned) {
  host::Platform platform;
  VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
  EFI_HANDLE partition = nullptr;
  EXPECT_EQ(CreateRamDiskVolume(&partition), EFI_NOT_FOUND);
  VelkLibInit(nullptr, nullptr);
}

}  // namespace
