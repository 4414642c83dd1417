// The saved recovery RAM disk checked by real tools: sgdisk for the partition table,
// fsck.fat for the FAT32 volume, mtools for files written through EFI_FILE_PROTOCOL.
#include <gtest/gtest.h>

#include "os_recovery/disk/ram_disk.h"
#include "tests/storage/storage_test_support.h"

namespace {

using namespace storage_test;

class RamDiskToolsTest : public StorageTest {};

TEST_F(RamDiskToolsTest, SavedDiskPassesSgdiskFsckAndMtools) {
  EFI_HANDLE partition = nullptr;
  ASSERT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* root = OpenRoot(partition);
  ASSERT_NE(root, nullptr);

  struct TestFile {
    std::u16string path;
    std::string hostPath;
    std::vector<uint8_t> bytes;
  };
  const std::vector<TestFile> files = {
      {u"\\efi\\boot\\bootx64.efi", "efi/boot/bootx64.efi", Pattern(70'000, 1)},
      {u"\\A rather long file name with spaces.manifest", "A rather long file name with spaces.manifest", Pattern(1234, 2)},
      {u"\\deep\\er\\and deeper\\Large Payload.bin", "deep/er/and deeper/Large Payload.bin", Pattern(5 << 20, 3)},
      {u"\\empty.txt", "empty.txt", {}},
      {u"/MixedCase.Dat", "MixedCase.Dat", Pattern(4096, 4)},
  };
  for (const char16_t* dir : {u"\\efi", u"\\efi\\boot", u"\\deep", u"\\deep\\er", u"\\deep\\er\\and deeper"})
    ASSERT_EQ(MakeDirectory(root, dir), EFI_SUCCESS);
  for (const TestFile& f : files) ASSERT_EQ(WriteFile(root, f.path, f.bytes), EFI_SUCCESS) << Utf8(f.path);
  root->Close(root);

  TempDir dir;
  ASSERT_EQ(stack->SaveRamDisk(dir / "ramdisk.img"), EFI_SUCCESS);
  EXPECT_EQ(std::filesystem::file_size(dir / "ramdisk.img"), 1ull << 30);

  const std::string disk = (dir / "ramdisk.img").string();
  CommandResult verify = RunCommand("sgdisk -v " + disk);
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_NE(verify.output.find("No problems found"), std::string::npos) << verify.output;
  CommandResult print = RunCommand("sgdisk -p " + disk);
  EXPECT_NE(print.output.find("48B70991-4135-4722-AFBB-6978619F4D78"), std::string::npos) << print.output;
  EXPECT_NE(print.output.find("EF00"), std::string::npos) << print.output;
  EXPECT_NE(print.output.find("os_boot"), std::string::npos) << print.output;
  CommandResult info = RunCommand("sgdisk -i 1 " + disk);
  EXPECT_NE(info.output.find("172645B4-1B04-4596-8FCD-F7D15079F188"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("First sector: 35 "), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Last sector: 2097118 "), std::string::npos) << info.output;

  const std::string part = (dir / "partition.img").string();
  ASSERT_EQ(RunCommand("dd if=" + disk + " of=" + part + " bs=512 skip=35 count=2097084 conv=sparse status=none").exitCode, 0);
  CommandResult fsck = RunCommand("fsck.fat -n -v " + part);
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  EXPECT_NE(fsck.output.find("32 bit entries"), std::string::npos) << fsck.output;
  EXPECT_EQ(fsck.output.find("wrong"), std::string::npos) << fsck.output;

  const std::string out = (dir / "out").string();
  std::filesystem::create_directories(out);
  CommandResult copy = RunCommand("MTOOLS_SKIP_CHECK=1 mcopy -s -n -i " + part + " '::/*' " + out + "/");
  ASSERT_EQ(copy.exitCode, 0) << copy.output;
  for (const TestFile& f : files) {
    SCOPED_TRACE(f.hostPath);
    ASSERT_TRUE(std::filesystem::exists(dir / "out" / f.hostPath));
    EXPECT_TRUE(ReadHostFile(dir / "out" / f.hostPath) == f.bytes);
  }
}

}  // namespace
