// The partition driver on attached images: GPT (with a damaged primary recovered from the
// backup), legacy MBR, device paths, and re-reading after block I/O is reinstalled.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "lib/device_path.h"
#include "tests/storage/storage_test_support.h"
#include "uefi/gpt.h"

namespace {

using namespace storage_test;

constexpr const char* kGuid1 = "11111111-2222-3333-4444-555555555555";
constexpr const char* kGuid2 = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

// A partition handle found by Children(). The node is a copy, as nodes inside a device path may be
// unaligned, while path still points at the full device path of the handle.
struct Child {
  EFI_HANDLE handle;
  HARDDRIVE_DEVICE_PATH node;
  const EFI_DEVICE_PATH_PROTOCOL* path;
};

class PartitionTest : public StorageTest {
 protected:
  // A 64 MiB GPT disk: partition 1 (EF00, FAT16, 16 MiB at 2048) and partition 2 (8300, 8 MiB).
  std::filesystem::path MakeGptDisk() {
    // Starting from a removed file matters because a test may build the disk several times in one
    // directory, and truncate alone would keep the old contents of a file that already has the
    // right size.
    const std::string disk = (dir / "gpt.img").string();
    EXPECT_EQ(RunCommand("rm -f " + disk + " && truncate -s 64M " + disk).exitCode, 0);
    // Partition 1 covers sectors 2048 to 34815 (16 MiB is 32768 sectors), so partition 2 begins at
    // 34816 and has 16384 sectors. The tests rely on these numbers.
    CommandResult made = RunCommand("sgdisk -n 1:2048:+16M -t 1:EF00 -u 1:" + std::string(kGuid1) +
                                    " -n 2:0:+8M -t 2:8300 -u 2:" + kGuid2 + " " + disk);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    // The offset counts sectors but the size counts 1 KiB blocks: 16384 blocks are the 32768
    // sectors of partition 1. Partition 2 is left unformatted.
    EXPECT_EQ(RunCommand("mkfs.fat -F 16 --offset=2048 " + disk + " 16384").exitCode, 0);
    return disk;
  }

  // Collects the partitions by looking at every block I/O handle and keeping those whose device
  // path ends in a hard drive node, which drops the whole disks. The order is that of the handle
  // buffer, and tests compare by index. If no handle is found, the list is empty.
  std::vector<Child> Children() {
    std::vector<Child> children;
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    if (bs->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, &handles) != EFI_SUCCESS)
      return children;
    for (UINTN i = 0; i < count; ++i) {
      const EFI_DEVICE_PATH_PROTOCOL* path = DevicePathFromHandle(handles[i]);
      const EFI_DEVICE_PATH_PROTOCOL* last = LastDevicePathNode(path);
      if (!last || DevicePathType(last) != MEDIA_DEVICE_PATH || DevicePathSubType(last) != MEDIA_HARDDRIVE_DP) continue;
      Child child{handles[i], {}, path};
      std::memcpy(&child.node, last, sizeof(child.node));
      children.push_back(child);
    }
    // LocateHandleBuffer allocates the array from pool and leaves it to the caller to free.
    bs->FreePool(handles);
    return children;
  }

  // Overwrites one byte of an image in place. Opening for both input and output keeps the rest of
  // the file, and the stream closes on return, so the next reader sees the change.
  void Poke(const std::filesystem::path& file, uint64_t offset, uint8_t value) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(offset));
    f.put(char(value));
  }

  TempDir dir;
};

// Fills the GUID field by field, so on a little-endian host its 16 bytes match the on-disk form:
// the first three groups are stored as numbers, the last eight bytes in text order. The input must
// be well formed, since the sscanf result is not checked.
EFI_GUID ParseGuid(const char* text) {
  EFI_GUID g{};
  // %2x writes a whole unsigned int, so the single bytes land here first and are narrowed into
  // Data4 afterwards.
  unsigned d[8];
  std::sscanf(text, "%8x-%4hx-%4hx-%2x%2x-%2x%2x%2x%2x%2x%2x", &g.Data1, &g.Data2, &g.Data3, &d[0], &d[1], &d[2],
              &d[3], &d[4], &d[5], &d[6], &d[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = uint8_t(d[i]);
  return g;
}

TEST_F(PartitionTest, GptDiskGetsOneChildPerPartitionWithHardDriveNodes) {
  host::ImageAttachment attachment;
  attachment.file = MakeGptDisk();
  attachment.pciDevice = 0x1D;
  attachment.pciFunction = 4;
  attachment.usbNodes = {{3, 0}};
  ASSERT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);

  std::vector<Child> children = Children();
  ASSERT_EQ(children.size(), 2u);
  struct Expected {
    UINT32 number;
    UINT64 start, size;
    const char* guid;
  };
  // These are the sectors that follow from the sgdisk call in MakeGptDisk(): 2048 + 32768 = 34816
  // for the second start.
  const Expected expected[] = {{1, 2048, 32768, kGuid1}, {2, 34816, 16384, kGuid2}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const HARDDRIVE_DEVICE_PATH& n = children[i].node;
    EXPECT_EQ(UINT64(n.PartitionNumber), expected[i].number);
    EXPECT_EQ(UINT64(n.PartitionStart), expected[i].start);
    EXPECT_EQ(UINT64(n.PartitionSize), expected[i].size);
    EXPECT_EQ(n.MBRType, MBR_TYPE_EFI_PARTITION_TABLE_HEADER);
    EXPECT_EQ(n.SignatureType, SIGNATURE_TYPE_GUID);
    const EFI_GUID guid = ParseGuid(expected[i].guid);
    EXPECT_EQ(std::memcmp(n.Signature, &guid, 16), 0);
    // PciRoot / Pci(0x1D,0x4) / USB(3,0) / HD(...)
    const EFI_DEVICE_PATH_PROTOCOL* node = children[i].path;
    EXPECT_EQ(DevicePathType(node), ACPI_DEVICE_PATH);
    node = NextDevicePathNode(node);
    // An ASSERT, because the casts below are only valid on a PCI node.
    ASSERT_EQ(DevicePathSubType(node), HW_PCI_DP);
    EXPECT_EQ(reinterpret_cast<const PCI_DEVICE_PATH*>(node)->Device, 0x1D);
    EXPECT_EQ(reinterpret_cast<const PCI_DEVICE_PATH*>(node)->Function, 4);
    node = NextDevicePathNode(node);
    EXPECT_EQ(DevicePathSubType(node), MSG_USB_DP);
    EXPECT_EQ(reinterpret_cast<const USB_DEVICE_PATH*>(node)->ParentPortNumber, 3);

    EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
    ASSERT_EQ(bs->HandleProtocol(children[i].handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)),
              EFI_SUCCESS);
    EXPECT_TRUE(blockIo->Media->LogicalPartition);
    // LastBlock is the index of the final block, hence the + 1 to get a size.
    EXPECT_EQ(blockIo->Media->LastBlock + 1, expected[i].size);
  }
  // Only the FAT partition carries a file system.
  ASSERT_EQ(FileSystems().size(), 1u);
  EXPECT_EQ(FileSystems()[0], children[0].handle);
}

// The disk takes virtual time for the bytes it moves, at its rate; a partition's transfer
// goes through the disk and takes that time once.
TEST_F(PartitionTest, TransfersTakeTheDisksTimeOnce) {
  host::ImageAttachment attachment;
  attachment.file = MakeGptDisk();
  attachment.bytesPerSecond = 100'000'000;
  EFI_HANDLE disk = nullptr;
  ASSERT_EQ(stack->AttachImage(attachment, &disk), EFI_SUCCESS);
  std::vector<Child> children = Children();
  ASSERT_EQ(children.size(), 2u);
  std::vector<uint8_t> buffer(1 << 20);
  for (EFI_HANDLE handle : {disk, children[1].handle}) {
    EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
    ASSERT_EQ(bs->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)), EFI_SUCCESS);
    const UINT64 start = platform->Now();
    ASSERT_EQ(blockIo->ReadBlocks(blockIo, blockIo->Media->MediaId, 0, buffer.size(), buffer.data()), EFI_SUCCESS);
    // 1 MiB at 100 MB/s: 104,857.6 ticks of 100 ns (what earlier transfers left may add one).
    EXPECT_NEAR(double(platform->Now() - start), 104'857.6, 1.0);
    // Small transfers add up: each 512-byte read takes 51.2 ticks, the part of a tick one
    // leaves carried to the next (without it they would take 2048 x 51).
    const UINT64 before = platform->Now();
    for (int i = 0; i < 2048; ++i)
      ASSERT_EQ(blockIo->ReadBlocks(blockIo, blockIo->Media->MediaId, i, 512, buffer.data()), EFI_SUCCESS);
    EXPECT_NEAR(double(platform->Now() - before), 104'857.6, 1.0);
  }
}

// Each round damages one part of the primary GPT before attaching, then expects both partitions to
// appear and the primary on disk to be repaired.
TEST_F(PartitionTest, DamagedPrimaryGptIsRecoveredFromTheBackup) {
  struct Damage {
    const char* what;
    uint64_t offset;
  };
  // With 512-byte sectors the primary header is at byte 512, with its CRC 16 bytes in, and the
  // entry array starts at byte 1024. Byte 1024 + 40 lies in the last-sector field of the first
  // entry, so there the header itself stays intact and only the checksum over the entries reveals
  // the damage.
  for (const Damage& d : {Damage{"primary header CRC", 512 + 16}, Damage{"primary header signature", 512},
                          Damage{"primary entry array", 1024 + 40}}) {
    SCOPED_TRACE(d.what);
    Restart();
    const std::filesystem::path disk = MakeGptDisk();
    Poke(disk, d.offset, 0x5A);
    ASSERT_NE(RunCommand("sgdisk -v " + disk.string()).output.find("problem"), std::string::npos);

    host::ImageAttachment attachment;
    attachment.file = disk;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(stack->AttachImage(attachment, &handle), EFI_SUCCESS);
    size_t children = 0;
    // Counts only partitions whose path begins with that of the disk just attached, so others
    // cannot affect the result.
    for (const Child& c : Children())
      if (DevicePathStartsWith(c.path, DevicePathFromHandle(handle))) ++children;
    EXPECT_EQ(children, 2u);
    // The primary was rewritten from the backup.
    CommandResult verify = RunCommand("sgdisk -v " + disk.string());
    EXPECT_NE(verify.output.find("No problems found"), std::string::npos) << verify.output;
  }
}

// Either header alone would be enough for recovery, so both are hit. The protective MBR is left as
// it was, and its record must not turn into a partition either.
TEST_F(PartitionTest, BothGptHeadersDamagedGivesNoPartitions) {
  const std::filesystem::path disk = MakeGptDisk();
  Poke(disk, 512 + 16, 0x5A);
  // The backup header occupies the last sector of the 64 MiB disk; its CRC is again 16 bytes in.
  Poke(disk, (64ull << 20) - 512 + 16, 0x5A);
  host::ImageAttachment attachment;
  attachment.file = disk;
  ASSERT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);
  EXPECT_TRUE(Children().empty());
  EXPECT_TRUE(FileSystems().empty());
}

TEST_F(PartitionTest, MbrDiskGetsPrimaryAndLogicalChildrenWithMbrSignatures) {
  std::vector<uint8_t> image(32 << 20, 0);
  MASTER_BOOT_RECORD mbr{};
  // These are the bytes as they lie on disk, compared raw with the node's signature further down.
  const uint8_t signature[4] = {0x78, 0x56, 0x34, 0x12};
  std::memcpy(mbr.UniqueMbrSignature, signature, 4);
  struct Record {
    uint8_t type;
    uint32_t start, size;
  };
  const Record records[] = {{0x0C, 2048, 20480}, {0x05, 22528, 4096}, {0x83, 30000, 5000}};
  // Slot 2 stays empty on purpose: the record in slot 3 must be numbered 4, after its slot, not 3,
  // after its position among the used records.
  const int slots[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    mbr.Partition[slots[i]].OSIndicator = records[i].type;
    MbrWriteUint32(mbr.Partition[slots[i]].StartingLBA, records[i].start);
    MbrWriteUint32(mbr.Partition[slots[i]].SizeInLBA, records[i].size);
  }
  mbr.Signature = MBR_SIGNATURE;
  std::memcpy(image.data(), &mbr, sizeof(mbr));
  // The extended partition holds two logical ones, chained by extended boot records.
  auto writeEbr = [&](uint32_t at, uint32_t logicalStart, uint32_t logicalSize, uint32_t nextRelative) {
    MASTER_BOOT_RECORD ebr{};
    ebr.Partition[0].OSIndicator = 0x83;
    MbrWriteUint32(ebr.Partition[0].StartingLBA, logicalStart);
    MbrWriteUint32(ebr.Partition[0].SizeInLBA, logicalSize);
    if (nextRelative) {
      ebr.Partition[1].OSIndicator = 0x05;
      MbrWriteUint32(ebr.Partition[1].StartingLBA, nextRelative);
      MbrWriteUint32(ebr.Partition[1].SizeInLBA, 1000);
    }
    ebr.Signature = MBR_SIGNATURE;
    std::memcpy(image.data() + size_t(at) * 512, &ebr, sizeof(ebr));
  };
  writeEbr(22528, 63, 2000, 2100);
  // This record sits at sector 24628, past the first logical partition, which ends before 22591 +
  // 2000 = 24591. Its own partition starts 10 sectors later at 24638, still inside the extended
  // range that ends at 26624.
  writeEbr(22528 + 2100, 10, 500, 0);
  WriteHostFile(dir / "mbr.img", image);
  // Runs after the image is written, as WriteHostFile supplies the whole file. The 10240 KiB equal
  // the 20480 sectors of the first record.
  ASSERT_EQ(RunCommand("mkfs.fat -F 12 --offset=2048 " + (dir / "mbr.img").string() + " 10240").exitCode, 0);

  host::ImageAttachment attachment;
  attachment.file = dir / "mbr.img";
  ASSERT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);
  std::vector<Child> children = Children();
  ASSERT_EQ(children.size(), 4u);  // the extended record is not a partition of its own
  struct Expected {
    UINT64 number, start, size;
  };
  // Primaries keep their slot numbers and come first; logical partitions count from 5, whatever
  // number of primary slots is in use. 22528 + 2110 is the link of 2100 plus the start of 10.
  const Expected expected[] = {{1, 2048, 20480}, {4, 30000, 5000}, {5, 22528 + 63, 2000}, {6, 22528 + 2110, 500}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(UINT64(children[i].node.PartitionNumber), expected[i].number);
    EXPECT_EQ(UINT64(children[i].node.PartitionStart), expected[i].start);
    EXPECT_EQ(UINT64(children[i].node.PartitionSize), expected[i].size);
  }
  for (const Child& c : children) {
    EXPECT_EQ(c.node.MBRType, MBR_TYPE_PCAT);
    EXPECT_EQ(c.node.SignatureType, SIGNATURE_TYPE_MBR);
    EXPECT_EQ(std::memcmp(c.node.Signature, signature, 4), 0);
  }
  ASSERT_EQ(FileSystems().size(), 1u);
  EXPECT_EQ(FileSystems()[0], children[0].handle);
}

// A sector can end in the MBR signature without holding a partition table. Each case breaks a
// single rule, and the driver must then produce no partitions at all instead of just skipping the
// bad record.
TEST_F(PartitionTest, BootCodeIsNotTakenForAPartitionTable) {
  struct Case {
    const char* what;
    uint8_t bootIndicator;
    uint32_t secondStart;
  };
  // The first record covers sectors 2048 to 22527. A second start of 40000 is clear of it, leaving
  // the boot indicator as the only fault, while 3000 falls inside it.
  for (const Case& c : {Case{"boot indicator 0x3C", 0x3C, 40000}, Case{"overlapping records", 0x00, 3000}}) {
    SCOPED_TRACE(c.what);
    Restart();
    std::vector<uint8_t> image(32 << 20, 0);
    MASTER_BOOT_RECORD mbr{};
    // The last two groups are little-endian: 0x0800 = 2048 for the start and 0x5000 = 20480 for
    // the size.
    mbr.Partition[0] = {c.bootIndicator, 0, 0, 0, 0x0C, 0, 0, 0, {0x00, 0x08, 0, 0}, {0x00, 0x50, 0, 0}};
    mbr.Partition[1].OSIndicator = 0x83;
    MbrWriteUint32(mbr.Partition[1].StartingLBA, c.secondStart);
    MbrWriteUint32(mbr.Partition[1].SizeInLBA, 1000);
    mbr.Signature = MBR_SIGNATURE;
    std::memcpy(image.data(), &mbr, sizeof(mbr));
    WriteHostFile(dir / "code.img", image);
    host::ImageAttachment attachment;
    attachment.file = dir / "code.img";
    ASSERT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);
    EXPECT_TRUE(Children().empty());
  }
}

TEST_F(PartitionTest, ReinstallingBlockIoRereadsTheTable) {
  const std::filesystem::path disk = MakeGptDisk();
  host::ImageAttachment attachment;
  attachment.file = disk;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(stack->AttachImage(attachment, &handle), EFI_SUCCESS);
  ASSERT_EQ(Children().size(), 2u);
  // Edits the image file from the host, so the driver gets no notice of it until the reinstall
  // below.
  ASSERT_EQ(RunCommand("sgdisk -d 2 " + disk.string()).exitCode, 0);
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  ASSERT_EQ(bs->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)), EFI_SUCCESS);
  // Passing the same interface as old and new changes nothing in the protocol, but makes the
  // firmware disconnect and reconnect the drivers on the handle, which reads the table again.
  ASSERT_EQ(bs->ReinstallProtocolInterface(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, blockIo, blockIo), EFI_SUCCESS);
  std::vector<Child> children = Children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(UINT64(children[0].node.PartitionNumber), 1u);
  // Partition 1 survives the edit, and its file system must come back after the reconnect.
  EXPECT_EQ(FileSystems().size(), 1u);
}

// The image holds just the contents of one partition, and the attachment supplies the hard drive
// node that a table would otherwise give.
TEST_F(PartitionTest, SinglePartitionImageIsALogicalPartitionWithItsOwnNode) {
  const std::string image = (dir / "recovery.img").string();
  ASSERT_EQ(RunCommand("truncate -s 8M " + image + " && mkfs.fat -F 12 -n RK_AED " + image).exitCode, 0);
  host::ImageAttachment attachment;
  attachment.file = image;
  attachment.readOnly = true;
  attachment.partition = host::PartitionNodeFields{};
  attachment.partition->number = 3;
  // This is only what the node reports; the FAT volume still starts at the first byte of the
  // image.
  attachment.partition->startLba = 4096;
  attachment.partition->signature[0] = 0xAB;
  ASSERT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);
  std::vector<Child> children = Children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(UINT64(children[0].node.PartitionNumber), 3u);
  EXPECT_EQ(UINT64(children[0].node.PartitionStart), 4096u);
  // The test sets no size, so it has to come from the file: 8 MiB / 512 = 16384 sectors.
  EXPECT_EQ(UINT64(children[0].node.PartitionSize), 16384u);
  EXPECT_EQ(children[0].node.Signature[0], 0xAB);
  ASSERT_EQ(FileSystems().size(), 1u);
  EFI_FILE_PROTOCOL* root = OpenRoot(FileSystems()[0]);
  // Zero-filled and larger than the label needs; the string built from it below stops at the first
  // null character.
  std::vector<uint8_t> label(64);
  UINTN size = label.size();
  ASSERT_EQ(root->GetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, &size, label.data()), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(label.data())), u"RK_AED");
  root->Close(root);
}

TEST_F(PartitionTest, AttachRejectsMissingAndOddSizedImages) {
  host::ImageAttachment attachment;
  attachment.file = dir / "missing.img";
  EXPECT_EQ(stack->AttachImage(attachment), EFI_NOT_FOUND);
  // 1000 bytes is not a whole number of 512-byte sectors.
  WriteHostFile(dir / "odd.img", std::vector<uint8_t>(1000));
  attachment.file = dir / "odd.img";
  EXPECT_EQ(stack->AttachImage(attachment), EFI_INVALID_PARAMETER);
  // Zero does divide evenly by the sector size, so an empty image is a separate case, rejected
  // with the same status as the odd one.
  WriteHostFile(dir / "empty.img", {});
  attachment.file = dir / "empty.img";
  EXPECT_EQ(stack->AttachImage(attachment), EFI_INVALID_PARAMETER);
}

}  // namespace
