// Options that name a device: the removable-media file is looked for on the file systems
// below it, skipping volumes whose label is filtered and files that are no x64 EFI application.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/boot/boot_option.h"
#include "os_recovery/boot/removable_media.h"
#include "os_recovery/disk/ram_disk.h"
#include "platform/host/storage/storage_stack.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "tests/storage/storage_test_support.h"
#include "uefi/protocol/simple_file_system.h"

namespace {

// A minimal PE header: DOS stub pointing at the PE signature, COFF header, optional header.
std::vector<UINT8> PeHeader(UINT16 machine = 0x8664, UINT16 magic = 0x20B, UINT16 subsystem = 10) {
  std::vector<UINT8> bytes(512, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  const UINT32 pe = 0x80;
  std::memcpy(&bytes[0x3C], &pe, 4);
  std::memcpy(&bytes[pe], "PE\0\0", 4);
  std::memcpy(&bytes[pe + 4], &machine, 2);
  std::memcpy(&bytes[pe + 24], &magic, 2);
  std::memcpy(&bytes[pe + 24 + 68], &subsystem, 2);
  return bytes;
}

TEST(RemovableMediaImageTest, OnlyX64EfiApplicationsQualify) {
  struct Case {
    const char* what;
    std::vector<UINT8> bytes;
    bool accepted;
  } cases[] = {
      {"PE32+ application", PeHeader(), true},
      {"PE32 application", PeHeader(0x8664, 0x10B), true},
      {"another machine", PeHeader(0x014C), false},
      {"a boot-service driver", PeHeader(0x8664, 0x20B, 11), false},
      {"an unknown optional header", PeHeader(0x8664, 0x107), false},
      {"no DOS signature", std::vector<UINT8>(512, 0), false},
      {"PE offset past the end", [] {
         auto b = PeHeader();
         const UINT32 far = 0x1000;
         std::memcpy(&b[0x3C], &far, 4);
         return b;
       }(), false},
      {"cut short", [] {
         auto b = PeHeader();
         b.resize(0x80 + 40);
         return b;
       }(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEfiApplicationImage(c.bytes.data(), c.bytes.size()), c.accepted) << c.what;
}

class RemovableMediaTest : public RecoveryLaunchTest {
 protected:
  RemovableMediaTest() {
    stack = host::InstallStorageStack(*platform);
    EXPECT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
    EXPECT_EQ(gBS->HandleProtocol(partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs)),
              EFI_SUCCESS);
    EXPECT_EQ(fs->OpenVolume(fs, &root), EFI_SUCCESS);
    EXPECT_EQ(storage_test::MakeDirectory(root, u"\\EFI"), EFI_SUCCESS);
    EXPECT_EQ(storage_test::MakeDirectory(root, u"\\EFI\\BOOT"), EFI_SUCCESS);
  }
  ~RemovableMediaTest() override {
    root->Close(root);
    dialog.reset();
    consoles.reset();
    stack.reset();
  }
  std::u16string Label() {
    std::vector<UINT8> info(512);
    UINTN size = info.size();
    EXPECT_EQ(root->GetInfo(root, &EFI_FILE_SYSTEM_INFO_ID, &size, info.data()), EFI_SUCCESS);
    return std::u16string(reinterpret_cast<const char16_t*>(info.data() + SIZE_OF_EFI_FILE_SYSTEM_INFO));
  }
  // The status of booting an option whose path is the partition's own (no file).
  EFI_STATUS BootThePartition() {
    BOOT_LOAD_OPTION option;
    EXPECT_EQ(InitializeLoadOption(&option, 5, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"disk",
                                   DevicePathFromHandle(partition), nullptr, 0),
              EFI_SUCCESS);
    BootLoadOption(&option);
    const EFI_STATUS status = option.Status;
    FreeLoadOption(&option);
    return status;
  }
  std::unique_ptr<host::StorageStack> stack;
  EFI_HANDLE partition = nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
};

TEST_F(RemovableMediaTest, FindsTheFileBelowTheDeviceUnlessItsLabelIsFiltered) {
  ASSERT_TRUE(NeedsRemovableMediaExpansion(DevicePathFromHandle(partition)));
  EXPECT_EQ(BootThePartition(), EFI_NOT_FOUND);  // no file yet

  ASSERT_EQ(storage_test::WriteFile(root, u"\\EFI\\BOOT\\BOOTX64.EFI", PeHeader()), EFI_SUCCESS);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expanded;
  ASSERT_EQ(ExpandToRemovableMediaFile(DevicePathFromHandle(partition), expanded.OutParam()), EFI_SUCCESS);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expected(FileDevicePath(partition, REMOVABLE_MEDIA_FILE));
  ASSERT_EQ(GetDevicePathSize(expanded.Get()), GetDevicePathSize(expected.Get()));
  EXPECT_EQ(std::memcmp(expanded.Get(), expected.Get(), GetDevicePathSize(expected.Get())), 0);
  // Found and handed to LoadImage, which cannot run a PE image on this host.
  EXPECT_NE(BootThePartition(), EFI_NOT_FOUND);

  // The recovery copy's volume: registered with the filter (in other case), so passed over.
  const std::u16string label = u"RK_AED";
  ASSERT_EQ(root->SetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, (label.size() + 1) * 2, const_cast<char16_t*>(label.c_str())),
            EFI_SUCCESS);
  ASSERT_EQ(Label(), label);
  EXPECT_NE(BootThePartition(), EFI_NOT_FOUND);
  host::CurrentLabelFilter().Register(u"rk_aed");
  EXPECT_EQ(BootThePartition(), EFI_NOT_FOUND);
}

TEST_F(RemovableMediaTest, AFileThatIsNoEfiApplicationIsPassedOver) {
  ASSERT_EQ(storage_test::WriteFile(root, u"\\EFI\\BOOT\\BOOTX64.EFI", PeHeader(0x8664, 0x20B, 12)), EFI_SUCCESS);
  EXPECT_EQ(BootThePartition(), EFI_NOT_FOUND);
}

}  // namespace
