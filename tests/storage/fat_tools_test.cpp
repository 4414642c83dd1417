// The FAT driver against real tools: volumes made by mkfs.fat and filled by mcopy read back
// byte-identical, and what the driver writes passes fsck.fat and extracts identical.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/storage/fat_image.h"

namespace {

using namespace storage_test;

// The size and the options have to suit the forced FAT width. With "-s 1", a cluster is one
// 512-byte sector, so 80 MiB gives roughly 160,000 clusters, well above the 65,525 that FAT32
// needs.
const FatImageRecipe kVolumes[] = {
    {"fat12", 12, 4, ""},
    {"fat16", 16, 32, ""},
    {"fat32", 32, 80, "-s 1"},
};

struct HostFile {
  std::string path;  // under the volume root, "/" separated
  std::vector<uint8_t> bytes;
};

// The set mixes an 8.3 name, long, lower-case and accented names, nested directories, an empty
// file and a multi-cluster payload. Together they must fit the smallest volume: the 3 MiB payload
// leaves little room on the 4 MiB FAT12 image.
std::vector<HostFile> SampleFiles() {
  return {
      {"README.TXT", Pattern(300, 1)},
      {"A long file name.with.dots", Pattern(5000, 2)},
      {"Sub Directory/nested deeper/Payload of several clusters.bin", Pattern(3 << 20, 3)},
      {"Sub Directory/empty", {}},
      {"lower.txt", Pattern(17, 4)},
      {"Sub Directory/\xc3\xa9t\xc3\xa9 accent.txt", Pattern(100, 5)},
  };
}

// Turns a host path into an absolute EFI one: "Sub Directory/empty" becomes "\Sub
// Directory\empty".
std::u16string EfiPath(const std::string& utf8) {
  std::u16string out = u"\\";
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, because a signed char would make bytes from 0x80 up negative and let them pass the
    // ASCII test below.
    unsigned char c = utf8[i];
    if (c == '/') out += u'\\';
    else if (c < 0x80) out += char16_t(c);
    else {  // two-byte sequences are all the sample names use
      // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. The inner ++i consumes the second byte, so a
      // name with three-byte sequences would come out wrong.
      out += char16_t(((c & 0x1F) << 6) | (utf8[++i] & 0x3F));
    }
  }
  return out;
}

class FatToolsTest : public StorageTest, public ::testing::WithParamInterface<FatImageRecipe> {
 protected:
  // Returns null when no file system appears, so callers must check the root with ASSERT_NE before
  // using it. The caller also closes the root.
  EFI_FILE_PROTOCOL* Attach(const std::filesystem::path& image) {
    host::ImageAttachment attachment;
    attachment.file = image;
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(stack->AttachImage(attachment, &handle), EFI_SUCCESS);
    std::vector<EFI_HANDLE> fs = FileSystems();
    EXPECT_EQ(fs.size(), 1u);
    return fs.empty() ? nullptr : OpenRoot(fs[0]);
  }
  TempDir dir;
};

TEST_P(FatToolsTest, ReadsWhatMcopyWrote) {
  const std::filesystem::path image = MakeFatImage(dir, GetParam());
  const std::vector<HostFile> files = SampleFiles();
  for (const HostFile& f : files) {
    std::filesystem::create_directories((dir / "src" / f.path).parent_path());
    WriteHostFile(dir / "src" / f.path, f.bytes);
  }
  // The "*" stays outside quotes so that the shell expands it, which puts the contents of src, not
  // src itself, in the volume root.
  CommandResult copied =
      RunCommand(Mtools("mcopy -s -i " + image.string() + " " + (dir / "src").string() + "/* ::/"));
  ASSERT_EQ(copied.exitCode, 0) << copied.output;

  EFI_FILE_PROTOCOL* root = Attach(image);
  ASSERT_NE(root, nullptr);
  for (const HostFile& f : files) {
    SCOPED_TRACE(f.path);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadFile(root, EfiPath(f.path), bytes), EFI_SUCCESS);
    EXPECT_TRUE(bytes == f.bytes);
  }
  // Sorting removes any dependence on directory order. Capitals sort before small letters, which
  // is why "lower.txt" comes last.
  std::vector<std::u16string> names = ListDirectory(root);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A long file name.with.dots", u"README.TXT", u"Sub Directory",
                                                 u"lower.txt"}));
  root->Close(root);
}

TEST_P(FatToolsTest, WhatTheDriverWritesPassesFsckAndMcopy) {
  const std::filesystem::path image = MakeFatImage(dir, GetParam());
  EFI_FILE_PROTOCOL* root = Attach(image);
  ASSERT_NE(root, nullptr);
  const std::vector<HostFile> files = SampleFiles();
  // Parents are created first, since the nested directory and the files need them to exist.
  ASSERT_EQ(MakeDirectory(root, u"\\Sub Directory"), EFI_SUCCESS);
  ASSERT_EQ(MakeDirectory(root, u"\\Sub Directory\\nested deeper"), EFI_SUCCESS);
  for (const HostFile& f : files) ASSERT_EQ(WriteFile(root, EfiPath(f.path), f.bytes), EFI_SUCCESS) << f.path;
  // A file written, then deleted, must leave no trace fsck would find.
  ASSERT_EQ(WriteFile(root, u"\\scratch file.tmp", Pattern(20000, 9)), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* scratch = nullptr;
  // Opening by the upper-case spelling also checks that lookup ignores case.
  ASSERT_EQ(root->Open(root, &scratch, u"\\SCRATCH FILE.TMP", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0), EFI_SUCCESS);
  // Delete closes the handle too, so scratch must not be closed afterwards.
  ASSERT_EQ(scratch->Delete(scratch), EFI_SUCCESS);
  root->Close(root);

  // With -n, fsck.fat only reports and changes nothing, so the mcopy below sees exactly what the
  // driver left in the image.
  CommandResult fsck = RunCommand("fsck.fat -n " + image.string());
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  std::filesystem::create_directories(dir / "out");
  // Here the pattern is quoted, so mcopy itself expands it inside the image.
  CommandResult copied = RunCommand(Mtools("mcopy -s -n -i " + image.string() + " '::/*' " + (dir / "out").string()));
  ASSERT_EQ(copied.exitCode, 0) << copied.output;
  for (const HostFile& f : files) {
    SCOPED_TRACE(f.path);
    ASSERT_TRUE(std::filesystem::exists(dir / "out" / f.path));
    EXPECT_TRUE(ReadHostFile(dir / "out" / f.path) == f.bytes);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "scratch file.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatToolsTest, ::testing::ValuesIn(kVolumes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
