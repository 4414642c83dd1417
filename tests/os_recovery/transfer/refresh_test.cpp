// Refreshing the recovery copies from the RAM-disk volume and emptying it between candidates.
#include <gtest/gtest.h>

#include "os_recovery/transfer/errors.h"
#include "os_recovery/transfer/volume_files.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"

namespace {

using transfer_test::Bytes;
using transfer_test::TransferTest;

class RefreshTest : public TransferTest {
 protected:
  RefreshTest() : ramDisk(AddVolume({})) {
    PutFiles(ramDisk, {{"efi/boot/bootx64.efi", Bytes("agent v2")}, {"recovery.mft", Bytes("m")}});
  }
  EFI_HANDLE ramDisk;
};

TEST_F(RefreshTest, TheEmbeddedCopyIsReplacedButItsFirmwareStoreKept) {
  EFI_HANDLE device = AddVolume({"EMB", 0x1A});
  PutFiles(device, {{"efi/boot/bootx64.efi", Bytes("agent v1, longer")},
                    {"old/stale.bin", Bytes("s")},
                    {"efi/velk/devfw/cam.bin", Bytes("camera image")}});
  host::EmbeddedDeviceOptions options;
  options.pciDevice = 0x1A;
  host::InstallEmbeddedDevice(*platform, options);

  EXPECT_EQ(RefreshEmbeddedCopy(ramDisk), EFI_SUCCESS);
  EXPECT_EQ(List(device), (std::vector<std::u16string>{u"efi", u"recovery.mft"}));
  EXPECT_EQ(GetFile(device, "efi/boot/bootx64.efi"), Bytes("agent v2"));
  EXPECT_EQ(GetFile(device, "efi/velk/devfw/cam.bin"), Bytes("camera image"));
  EXPECT_EQ(fake_steps::Steps().logRefreshed, 1);
  EXPECT_TRUE(fake_steps::Steps().logErrors.empty());
}

TEST_F(RefreshTest, TheLocalCopyIsEmptiedCompletelyFirst) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  PutFiles(local, {{"efi/velk/devfw/cam.bin", Bytes("c")}, {"old.txt", Bytes("o")}});
  EXPECT_EQ(RefreshLocalCopy(ramDisk), EFI_SUCCESS);
  EXPECT_EQ(List(local), (std::vector<std::u16string>{u"efi", u"recovery.mft"}));
  EXPECT_EQ(List(local, "efi"), (std::vector<std::u16string>{u"boot"}));
  EXPECT_EQ(fake_steps::Steps().logRefreshed, 1);
  EFI_HANDLE found = nullptr;  // the label is no file: the volume is still the local copy
  ASSERT_EQ(FindLocalRecoveryVolume(&found), EFI_SUCCESS);
  EXPECT_EQ(found, local);
}

TEST_F(RefreshTest, AMissingTargetLogsTheRefreshError) {
  EXPECT_EQ(RefreshLocalCopy(ramDisk), EFI_NOT_FOUND);
  EXPECT_EQ(RefreshEmbeddedCopy(ramDisk), EFI_NOT_FOUND);
  EXPECT_EQ(fake_steps::Steps().logErrors,
            (std::vector<UINT8>{RECOVERY_LOG_ERROR_REFRESH, RECOVERY_LOG_ERROR_REFRESH}));
  EXPECT_EQ(fake_steps::Steps().logRefreshed, 0);
}

TEST_F(RefreshTest, EmptyingTheRecoveryVolumeDeletesEverything) {
  PutFiles(ramDisk, {{"efi/velk/devfw/x.bin", Bytes("x")}});
  EXPECT_EQ(EmptyRecoveryVolume(ramDisk), EFI_SUCCESS);
  EXPECT_TRUE(List(ramDisk).empty());
  EXPECT_EQ(EmptyRecoveryVolume(platform->FirmwareImageHandle()), EFI_NOT_FOUND);
}

}  // namespace
