// Manifest path rules, whole-file writes and reads, emptying and copying volumes, and
// finding the "RK_AED" and embedded-device volumes.
#include <gtest/gtest.h>

#include "lib/pool.h"
#include "os_recovery/transfer/volume_files.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"

namespace {

using transfer_test::Bytes;
using transfer_test::TransferTest;

TEST(RecoveryPathRules, OverlapWithTheProtectedPathIsByWholeComponents) {
  const struct {
    const char16_t* path;
    bool overlaps;
  } cases[] = {
      {u"EFI\\VELK\\DEVFW\\x.bin", true},  // below, any case and separator
      {u"efi/velk/devfw", true},           // equal
      {u"efi/velk", true},                 // leading parts
      {u"efi", true},
      {u"efi/", true},
      {u"/efi/velk/devfw/a", true},        // a leading separator still names the root
      {u"efi/velk/devfwx/a", false},       // component boundary
      {u"efi/velkx", false},
      {u"ef", false},
      {u"efi/boot/bootx64.efi", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecoveryPathOverlaps(c.path, RECOVERY_PROTECTED_PATH), c.overlaps) << storage_test::Utf8(c.path);
  }
}

TEST(RecoveryPathRules, PathsMayNotLeaveTheVolume) {
  const std::u16string longName(RECOVERY_MAX_COMPONENT_LENGTH, u'n');
  const struct {
    std::u16string path;
    bool safe;
  } cases[] = {
      {u"efi/boot/bootx64.efi", true},
      {u"\\sources\\install.wim", true},
      {u"a~b+c/d-e_f.g", true},
      {longName, true},
      {longName + u"n", false},
      {longName + u"/" + longName + u"/" + std::u16string(RECOVERY_MAX_PATH_LENGTH - 200, u'f'), true},
      {longName + u"/" + longName + u"/" + std::u16string(RECOVERY_MAX_PATH_LENGTH - 199, u'f'), false},
      {u"../outside", false},
      {u"a/../../b", false},
      {u"a/./b", false},
      {u"fs1:\\x", false},
      {u"c:/windows", false},
      {u"a//b", false},
      {u"//server/share", false},
      {u"efi/velk/devfw./x", false},  // FAT would trim the dot and land in the protected store
      {u"a/b ", false},
      {u"a/", false},
      {u"", false},
      {u"a\tb", false},
      {u"efi/velk/devfw\u00e9/x", false},  // manifests are ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckRecoveryPath(c.path.c_str()) == EFI_SUCCESS, c.safe) << storage_test::Utf8(c.path);
  }
}

class VolumeFilesTest : public TransferTest {};

TEST_F(VolumeFilesTest, WriteReplacesTheWholeFileAndReadHonoursTheLimit) {
  EFI_HANDLE volume = AddVolume({});
  ASSERT_EQ(WriteVolumeFile("a much longer first version", 27, volume, u"file.txt"), EFI_SUCCESS);
  ASSERT_EQ(WriteVolumeFile("short", 5, volume, u"file.txt"), EFI_SUCCESS);
  EXPECT_EQ(GetFile(volume, "file.txt"), Bytes("short"));  // no tail of the older content

  VOID* buffer = nullptr;
  UINTN size = 0;
  EXPECT_EQ(ReadVolumeFile(volume, u"file.txt", &buffer, &size, 4), EFI_LOAD_ERROR);
  EXPECT_EQ(buffer, nullptr);
  ASSERT_EQ(ReadVolumeFile(volume, u"file.txt", &buffer, &size, 5), EFI_SUCCESS);
  EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "short");
  VOID* notEmpty = buffer;
  EXPECT_EQ(ReadVolumeFile(volume, u"file.txt", &notEmpty, &size, 0), EFI_BAD_BUFFER_SIZE);
  FreePool(buffer);
}

TEST_F(VolumeFilesTest, WriteRefusesBadArguments) {
  EFI_HANDLE volume = AddVolume({});
  EXPECT_EQ(WriteVolumeFile("x", 1, volume, u""), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteVolumeFile("x", 1, nullptr, u"x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteVolumeFile(nullptr, 1, volume, u"x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteVolumeFile("x", 0, volume, u"x"), EFI_INVALID_PARAMETER);
  EXPECT_EQ(WriteVolumeFile("x", 1, platform->FirmwareImageHandle(), u"x"), EFI_NOT_FOUND);
}

TEST_F(VolumeFilesTest, CreateDirectoriesMakesEveryLevelButTheFile) {
  EFI_HANDLE volume = AddVolume({});
  EFI_FILE_PROTOCOL* root = OpenRoot(volume);
  EXPECT_EQ(CreateDirectories(u"/a/b\\c/file.bin", root), EFI_SUCCESS);
  EXPECT_EQ(CreateDirectories(u"a/b/other.bin", root), EFI_SUCCESS);  // existing levels are opened
  const std::u16string tooLong = std::u16string(RECOVERY_MAX_COMPONENT_LENGTH + 1, u'd') + u"/f";
  EXPECT_NE(CreateDirectories(tooLong.c_str(), root), EFI_SUCCESS);
  root->Close(root);
  EXPECT_EQ(List(volume), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(List(volume, "a/b"), (std::vector<std::u16string>{u"c"}));
  EXPECT_TRUE(List(volume, "a/b/c").empty());
}

TEST_F(VolumeFilesTest, EmptyingKeepsTheProtectedStoreAndItsLeadingDirectories) {
  EFI_HANDLE volume = AddVolume({});
  PutFiles(volume, {{"efi/velk/devfw/cam.bin", Bytes("image")},
                    {"efi/velk/devfw/sub/more.bin", Bytes("more")},
                    {"efi/velk/other.txt", Bytes("o")},
                    {"efi/boot/bootx64.efi", Bytes("agent")},
                    {"top.txt", Bytes("t")}});
  EFI_FILE_PROTOCOL* root = OpenRoot(volume);
  const CHAR16* keep[] = {RECOVERY_PROTECTED_PATH};
  EXPECT_EQ(EmptyDirectory(root, u"", keep, 1), EFI_SUCCESS);
  root->Close(root);
  EXPECT_EQ(List(volume), (std::vector<std::u16string>{u"efi"}));
  EXPECT_EQ(List(volume, "efi"), (std::vector<std::u16string>{u"velk"}));
  EXPECT_EQ(List(volume, "efi/velk"), (std::vector<std::u16string>{u"devfw"}));
  EXPECT_EQ(GetFile(volume, "efi/velk/devfw/cam.bin"), Bytes("image"));
  EXPECT_EQ(GetFile(volume, "efi/velk/devfw/sub/more.bin"), Bytes("more"));

  root = OpenRoot(volume);
  EXPECT_EQ(EmptyDirectory(root, u"", nullptr, 0), EFI_SUCCESS);
  root->Close(root);
  EXPECT_TRUE(List(volume).empty());
}

TEST_F(VolumeFilesTest, CopyTreeCopiesNestedFilesAndOverwritesWhatIsThere) {
  EFI_HANDLE from = AddVolume({}), to = AddVolume({});
  const std::vector<uint8_t> big = storage_test::Pattern(300'000, 7);
  PutFiles(from, {{"efi/boot/bootx64.efi", big}, {"a.txt", Bytes("new")}, {"empty.bin", {}}});
  PutFiles(to, {{"a.txt", Bytes("older and longer")}, {"kept.txt", Bytes("k")}});
  EFI_FILE_PROTOCOL* source = OpenRoot(from);
  EFI_FILE_PROTOCOL* target = OpenRoot(to);
  EXPECT_EQ(CopyTree(source, target), EFI_SUCCESS);
  source->Close(source);
  target->Close(target);
  EXPECT_EQ(GetFile(to, "efi/boot/bootx64.efi"), big);
  EXPECT_EQ(GetFile(to, "a.txt"), Bytes("new"));
  EXPECT_EQ(GetFile(to, "empty.bin"), std::vector<uint8_t>{});
  EXPECT_EQ(GetFile(to, "kept.txt"), Bytes("k"));
}

TEST_F(VolumeFilesTest, EmptyingAndCopyingStopAtTheDepthLimit) {
  EFI_HANDLE from = AddVolume({}), to = AddVolume({});
  std::string deep;
  for (UINTN level = 0; level < RECOVERY_MAX_TREE_DEPTH + 4; ++level) deep += "d/";
  PutFiles(from, {{deep + "bottom.txt", Bytes("b")}, {"d/top.txt", Bytes("t")}});
  EFI_FILE_PROTOCOL* source = OpenRoot(from);
  EFI_FILE_PROTOCOL* target = OpenRoot(to);
  EXPECT_EQ(CopyTree(source, target), EFI_SUCCESS);
  target->Close(target);
  EXPECT_EQ(GetFile(to, "d/top.txt"), Bytes("t"));
  EXPECT_EQ(GetFile(to, deep + "bottom.txt"), std::nullopt);
  std::string above;  // the level above the last one copied
  for (UINTN level = 2; level < RECOVERY_MAX_TREE_DEPTH; ++level) above += "d/";
  EXPECT_EQ(List(to, above), std::vector<std::u16string>{u"d"});
  EXPECT_EQ(List(to, above + "d"), std::vector<std::u16string>{});

  EXPECT_EQ(EmptyDirectory(source, u"", nullptr, 0), EFI_SUCCESS);
  source->Close(source);
  EXPECT_EQ(GetFile(from, "d/top.txt"), std::nullopt);
  EXPECT_EQ(GetFile(from, deep + "bottom.txt"), Bytes("b"));  // out of reach, left alone
}

TEST_F(VolumeFilesTest, TheLocalVolumeIsTheFirstExactlyLabelledOneNotExcluded) {
  AddVolume({"rk_aed"});  // the label must match exactly
  EFI_HANDLE found = nullptr;
  EXPECT_EQ(FindLocalRecoveryVolume(&found), EFI_NOT_FOUND);
  AddVolume({"RK_AED", 0x17, true});  // excluded
  EXPECT_EQ(FindLocalRecoveryVolume(&found), EFI_NOT_FOUND);
  EFI_HANDLE first = AddVolume({"RK_AED"});
  AddVolume({"RK_AED"});
  ASSERT_EQ(FindLocalRecoveryVolume(&found), EFI_SUCCESS);
  EXPECT_EQ(found, first);
}

TEST_F(VolumeFilesTest, TheEmbeddedVolumeIsFoundByDevicePathOrPciLocation) {
  EFI_HANDLE found = nullptr;
  EXPECT_EQ(FindEmbeddedDeviceVolume(&found), EFI_NOT_FOUND);  // no device service at all
  const struct {
    const char* name;
    bool byPath;
    EFI_STATUS location;
    EFI_STATUS expected;
  } cases[] = {
      {"device path", true, EFI_SUCCESS, EFI_SUCCESS},
      {"PCI location", false, EFI_SUCCESS, EFI_SUCCESS},
      {"location fails", false, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    AddVolume({"OTHER", 0x17});
    AddVolume({"EMB", 0x1A, true});  // on the device but excluded
    EFI_HANDLE device = AddVolume({"EMB", 0x1A});
    host::EmbeddedDeviceOptions options;
    options.pciDevice = 0x1A;
    options.publishDevicePath = c.byPath;
    options.locationStatus = c.location;
    host::InstallEmbeddedDevice(*platform, options);
    found = nullptr;
    EXPECT_EQ(FindEmbeddedDeviceVolume(&found), c.expected);
    if (c.expected == EFI_SUCCESS) {
      EXPECT_EQ(found, device);
    }
  }
}

}  // namespace
