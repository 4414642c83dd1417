// Block and disk I/O checks, and the RAM-disk service's registrations.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/device_path.h"
#include "platform/host/storage/block_device.h"
#include "tests/storage/storage_test_support.h"
#include "uefi/protocol/ram_disk.h"

namespace {

using storage_test::StorageTest;

// Checks the block layer at two levels: a BlockDevice built directly over a byte vector, and the
// RAM-disk protocol that makes such a device from a caller's memory range. In both, the test keeps
// hold of the backing memory, so it can see where a write landed without trusting a read. The
// RAM-disk tests reach the service through the boot services of the storage fixture, then follow
// the returned device path to a handle and its block I/O interface.
TEST(BlockDevice, ChecksEveryRequestAgainstTheMedia) {
  // 64 blocks of 512 bytes, so the last valid LBA is 63. The vector must outlive the device, which
  // works on this memory directly.
  std::vector<uint8_t> memory(64 * 512);
  host::BlockDevice device(std::make_unique<host::MemoryStore>(memory.data(), memory.size()),
                           host::FixedMedia(memory.size(), 512, false, false));
  EFI_BLOCK_IO_PROTOCOL* blockIo = device.BlockIo();
  EFI_DISK_IO_PROTOCOL* diskIo = device.DiskIo();
  std::vector<uint8_t> buffer(1024, 0xA5);
  const UINT32 id = blockIo->Media->MediaId;

  struct BlockCase {
    const char* what;
    UINT32 mediaId;
    EFI_LBA lba;
    UINTN size;
    EFI_STATUS expected;
  };
  // Each failing row breaks one rule. "Past the end" starts on the valid block 63 but needs block
  // 64 too; an empty transfer succeeds.
  const BlockCase blockCases[] = {
      {"two blocks", id, 3, 1024, EFI_SUCCESS},
      {"last block", id, 63, 512, EFI_SUCCESS},
      {"nothing", id, 0, 0, EFI_SUCCESS},
      {"stale media id", id + 1, 0, 512, EFI_MEDIA_CHANGED},
      {"partial block", id, 0, 100, EFI_BAD_BUFFER_SIZE},
      {"past the end", id, 63, 1024, EFI_INVALID_PARAMETER},
      {"lba beyond", id, 64, 512, EFI_INVALID_PARAMETER},
  };
  for (const BlockCase& c : blockCases) {
    SCOPED_TRACE(c.what);
    // Writing first means the read brings back the same 0xA5 bytes, so the shared buffer is
    // unchanged for the next row.
    EXPECT_EQ(blockIo->WriteBlocks(blockIo, c.mediaId, c.lba, c.size, buffer.data()), c.expected);
    EXPECT_EQ(blockIo->ReadBlocks(blockIo, c.mediaId, c.lba, c.size, buffer.data()), c.expected);
  }
  EXPECT_EQ(memory[3 * 512], 0xA5);

  // Disk I/O: any byte range inside the media.
  const uint8_t text[] = "unaligned";
  // Byte 700 lies 188 bytes into block 1, so this write is aligned at neither end. The 10 bytes
  // include the string's terminator.
  EXPECT_EQ(diskIo->WriteDisk(diskIo, id, 700, sizeof(text), const_cast<uint8_t*>(text)), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(memory.data() + 700, text, sizeof(text)), 0);
  // Starts 4 bytes before the end and asks for 8, so the range overruns by 4 and is refused whole.
  EXPECT_EQ(diskIo->ReadDisk(diskIo, id, memory.size() - 4, 8, buffer.data()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(diskIo->ReadDisk(diskIo, id + 1, 0, 8, buffer.data()), EFI_MEDIA_CHANGED);

  // Media() gives the live record that the protocols consult, so a change takes effect on the next
  // call. Reads still work on write-protected media.
  device.Media().ReadOnly = TRUE;
  EXPECT_EQ(blockIo->WriteBlocks(blockIo, id, 0, 512, buffer.data()), EFI_WRITE_PROTECTED);
  EXPECT_EQ(diskIo->WriteDisk(diskIo, id, 0, 1, buffer.data()), EFI_WRITE_PROTECTED);
  EXPECT_EQ(blockIo->ReadBlocks(blockIo, id, 0, 512, buffer.data()), EFI_SUCCESS);
  // ReadOnly is still set here, so only reads are used to show the missing media.
  device.Media().MediaPresent = FALSE;
  EXPECT_EQ(blockIo->ReadBlocks(blockIo, id, 0, 512, buffer.data()), EFI_NO_MEDIA);
  EXPECT_EQ(diskIo->ReadDisk(diskIo, id, 0, 1, buffer.data()), EFI_NO_MEDIA);
}

// Adds a lookup of the RAM-disk protocol to the storage fixture. A failed lookup is recorded
// without ending the test, and the result is then null.
class RamDiskServiceTest : public StorageTest {
 protected:
  EFI_RAM_DISK_PROTOCOL* RamDisk() {
    EFI_RAM_DISK_PROTOCOL* ramDisk = nullptr;
    EXPECT_EQ(bs->LocateProtocol(&EFI_RAM_DISK_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&ramDisk)), EFI_SUCCESS);
    return ramDisk;
  }
};

TEST_F(RamDiskServiceTest, RegisterMakesAMemoryBlockDeviceWithARamDiskNode) {
  // 4 MiB, which gives 8192 blocks and a LastBlock of 8191. The disk uses this memory in place, as
  // the marker write below shows.
  std::vector<uint8_t> memory(4 << 20, 0);
  const UINT64 base = reinterpret_cast<UINT64>(memory.data());
  EFI_GUID type = EFI_VIRTUAL_DISK_GUID;
  EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
  ASSERT_EQ(RamDisk()->Register(base, memory.size(), &type, nullptr, &path), EFI_SUCCESS);

  const auto* node = reinterpret_cast<const MEDIA_RAM_DISK_DEVICE_PATH*>(path);
  EXPECT_EQ(node->Header.Type, MEDIA_DEVICE_PATH);
  EXPECT_EQ(node->Header.SubType, MEDIA_RAM_DISK_DP);
  EXPECT_EQ(DevicePathNodeLength(node), sizeof(MEDIA_RAM_DISK_DEVICE_PATH));
  // The node stores each 64-bit address as two 32-bit halves, low half first. The ending address
  // is inclusive, hence the 1 subtracted below.
  EXPECT_EQ(node->StartingAddr[0] | (UINT64(node->StartingAddr[1]) << 32), base);
  EXPECT_EQ(node->EndingAddr[0] | (UINT64(node->EndingAddr[1]) << 32), base + memory.size() - 1);
  EXPECT_EQ(node->TypeGuid, EFI_VIRTUAL_DISK_GUID);
  EXPECT_TRUE(IsDevicePathEnd(NextDevicePathNode(node)));

  // LocateDevicePath moves the pointer it is given past the part it matched, so it gets a copy and
  // path keeps pointing at the start.
  EFI_DEVICE_PATH_PROTOCOL* remaining = path;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(bs->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &handle), EFI_SUCCESS);
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  ASSERT_EQ(bs->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)), EFI_SUCCESS);
  EXPECT_EQ(blockIo->Media->BlockSize, 512u);
  EXPECT_EQ(blockIo->Media->LastBlock, memory.size() / 512 - 1);
  EXPECT_FALSE(blockIo->Media->LogicalPartition);
  const uint8_t marker[512] = {0x42};
  ASSERT_EQ(blockIo->WriteBlocks(blockIo, blockIo->Media->MediaId, 5, 512, const_cast<uint8_t*>(marker)), EFI_SUCCESS);
  EXPECT_EQ(memory[5 * 512], 0x42);

  // This range lies inside the registered one without sharing its start, so overlap alone is
  // enough for refusal.
  EXPECT_EQ(RamDisk()->Register(base + 4096, 4096, &type, nullptr, &remaining), EFI_ALREADY_STARTED);
  // The returned path is the one installed on the disk's handle: it goes with the disk.
  std::vector<uint8_t> pathCopy(reinterpret_cast<uint8_t*>(path),
                                reinterpret_cast<uint8_t*>(path) + GetDevicePathSize(path));
  auto* copy = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(pathCopy.data());
  ASSERT_EQ(RamDisk()->Unregister(path), EFI_SUCCESS);
  // Earlier calls were given this pointer to change, so it is set again, now to the copy that
  // survives Unregister.
  remaining = copy;
  EXPECT_NE(bs->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &handle), EFI_SUCCESS);
  EXPECT_EQ(RamDisk()->Unregister(copy), EFI_NOT_FOUND);
}

// Each call departs in one argument from a valid request: zero start, zero size, 100 bytes instead
// of whole blocks, no type, and nowhere to return the path. As none of them registers a disk,
// saving then finds nothing to save.
TEST_F(RamDiskServiceTest, RegisterRejectsBadRanges) {
  std::vector<uint8_t> memory(4096);
  EFI_GUID type = EFI_VIRTUAL_DISK_GUID;
  EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
  const UINT64 base = reinterpret_cast<UINT64>(memory.data());
  EXPECT_EQ(RamDisk()->Register(0, 4096, &type, nullptr, &path), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RamDisk()->Register(base, 0, &type, nullptr, &path), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RamDisk()->Register(base, 100, &type, nullptr, &path), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RamDisk()->Register(base, 4096, nullptr, nullptr, &path), EFI_INVALID_PARAMETER);
  EXPECT_EQ(RamDisk()->Register(base, 4096, &type, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(stack->SaveRamDisk("/nonexistent/never.img"), EFI_NOT_FOUND);
}

}  // namespace
