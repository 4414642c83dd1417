// The transfer steps end to end on the real recovery RAM disk: candidates from the embedded
// device and the "RK_AED" volume, the better one installed, the local copy refreshed, and
// the RAM-disk volume checked by fsck.fat and read back with mtools.
#include <gtest/gtest.h>

#include "os_recovery/manifest/manifest.h"
#include "os_recovery/disk/ram_disk.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"

namespace {

using storage_test::RunCommand;
using transfer_test::Bytes;
using transfer_test::TransferTest;

class RecoveryVolumeTest : public TransferTest {
 protected:
  ~RecoveryVolumeTest() override { FreeRecoveryCandidates(); }
};

TEST_F(RecoveryVolumeTest, TheNewestCandidateLandsIntactOnTheRamDisk) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  EFI_HANDLE embedded = AddVolume({"EMB", 0x1A});
  host::EmbeddedDeviceOptions device;
  device.pciDevice = 0x1A;
  host::InstallEmbeddedDevice(*platform, device);
  const std::filesystem::path older = MakeContent({{"efi/boot/bootx64.efi", Bytes("agent 3")}}, 3);
  const std::filesystem::path newer =
      MakeContent({{"efi/boot/bootx64.efi", storage_test::Pattern(1'500'000, 21)},
                   {"efi/microsoft/boot/BCD", storage_test::Pattern(40'000, 22)},
                   {"sources/boot.cfg", Bytes("cfg")}},
                  9);
  PutFiles(local, ContentFiles(older));
  PutFiles(embedded, ContentFiles(newer));

  ASSERT_EQ(FetchAndVerifySource(RecoverySourceEmbedded), EFI_SUCCESS);
  ASSERT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), EFI_SUCCESS);
  RECOVERY_CANDIDATE* best = FirstRecoveryCandidate();
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(RecoveryCandidateAgentVersion(best), 9u);

  EFI_HANDLE partition = nullptr;
  ASSERT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
  ASSERT_EQ(InstallRecoveryCandidate(partition, best, RecoveryTriggerBootFailure), EFI_SUCCESS);
  ASSERT_EQ(RefreshLocalCopy(partition), EFI_SUCCESS);
  EXPECT_EQ(ContentFiles(newer).size(), 5u);
  for (const auto& [path, bytes] : ContentFiles(newer)) EXPECT_EQ(GetFile(local, path), bytes) << path;

  const std::string disk = (temp / "ramdisk.img").string(), part = (temp / "part.img").string();
  ASSERT_EQ(stack->SaveRamDisk(disk), EFI_SUCCESS);
  ASSERT_EQ(RunCommand("dd if=" + disk + " of=" + part + " bs=512 skip=35 count=2097084 conv=sparse status=none")
                .exitCode,
            0);
  const auto fsck = RunCommand("fsck.fat -n " + part);
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  const std::filesystem::path out = temp / "out";
  std::filesystem::create_directories(out);
  const auto copy = RunCommand(storage_test::Mtools("mcopy -s -n -i " + part + " '::/*' " + out.string() + "/"));
  ASSERT_EQ(copy.exitCode, 0) << copy.output;
  EXPECT_EQ(ContentFiles(out), ContentFiles(newer));
}

}  // namespace
