// Boots onto a disk with a full-volume-encrypted volume: recognising its boot sector through
// the MBR or sector 0, and the touch mode set for the boot and restored afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/boot/encrypted_volume_boot.h"
#include "platform/host/components/pcd_service.h"
#include "platform/host/storage/storage_stack.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "uefi/protocol/block_io.h"
#include "uefi/protocol/ram_disk.h"
#include "velk/platform_variables.h"
#include "velk/setup_ui_mode.h"

namespace {

constexpr UINTN kSector = 512;

std::vector<UINT8> VolumeSector() {
  std::vector<UINT8> sector(kSector, 0x11);
  std::memcpy(&sector[3], "-FVE-FS-", 8);
  std::memset(&sector[14], 0, 7);
  std::memset(&sector[22], 0, 2);
  std::memset(&sector[32], 0, 4);
  return sector;
}

TEST(EncryptedVolumeSectorTest, SignatureAndZeroFields) {
  EXPECT_TRUE(IsEncryptedVolumeSector(VolumeSector().data(), kSector));
  for (size_t offset : {3u, 10u, 14u, 20u, 22u, 23u, 32u, 35u}) {
    std::vector<UINT8> sector = VolumeSector();
    sector[offset] ^= 0x40;
    EXPECT_FALSE(IsEncryptedVolumeSector(sector.data(), kSector)) << offset;
  }
  EXPECT_FALSE(IsEncryptedVolumeSector(VolumeSector().data(), 20));
}

INT32 gTouchMode = SETUP_UI_TOUCH_MODE_ENABLED;
std::vector<INT32> gModesSet;
EFI_STATUS EFIAPI GetTouchMode(INT32* mode) {
  *mode = gTouchMode;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SetTouchMode(INT32* mode) {
  gModesSet.push_back(*mode);
  gTouchMode = *mode;
  return EFI_SUCCESS;
}

class EncryptedVolumeTest : public RecoveryLaunchTest {
 protected:
  EncryptedVolumeTest() {
    stack = host::InstallStorageStack(*platform);
    pcds = &host::InstallPcdService(*platform);
    gTouchMode = SETUP_UI_TOUCH_MODE_ENABLED;
    gModesSet.clear();
    EXPECT_EQ(gBS->InstallProtocolInterface(&modeHandle, &SETUP_UI_MODE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &mode),
              EFI_SUCCESS);
  }
  ~EncryptedVolumeTest() override {
    dialog.reset();
    consoles.reset();
    stack.reset();
  }
  // A RAM disk of 4 MiB whose MBR entry 1 starts at `volumeLba` (0: no MBR entry points there).
  EFI_DEVICE_PATH_PROTOCOL* Disk(UINT32 volumeLba, bool volumeInSectorZero = false) {
    disks.emplace_back(4u << 20, 0);  // a fresh buffer: each RAM disk needs its own memory
    std::vector<UINT8>& disk = disks.back();
    if (volumeLba != 0) {
      std::memcpy(&disk[446 + 16 + 8], &volumeLba, 4);
      const auto sector = VolumeSector();
      std::memcpy(&disk[volumeLba * kSector], sector.data(), kSector);
      disk[510] = 0x55;
      disk[511] = 0xAA;
    }
    if (volumeInSectorZero) {
      const auto sector = VolumeSector();
      std::memcpy(&disk[0], sector.data(), 64);
      for (size_t i = 0; i < 4; ++i) {
        const UINT32 start = 100 + i;
        std::memcpy(&disk[446 + 16 * i + 8], &start, 4);
      }
    }
    EFI_RAM_DISK_PROTOCOL* ramDisk = nullptr;
    EXPECT_EQ(gBS->LocateProtocol(&EFI_RAM_DISK_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&ramDisk)),
              EFI_SUCCESS);
    EFI_GUID type = EFI_VIRTUAL_DISK_GUID;
    EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
    EXPECT_EQ(ramDisk->Register(reinterpret_cast<UINT64>(disk.data()), disk.size(), &type, nullptr, &path),
              EFI_SUCCESS);
    filePath.reset(AppendDevicePathNode(path, PoolPtr<EFI_DEVICE_PATH_PROTOCOL>(
                                                  CreateFilePathNode(u"\\EFI\\BOOT\\BOOTX64.EFI")).Get()));
    return filePath.get();
  }
  void FactoryWantsTouchMode() {
    std::vector<UINT8> flags(26, 0);
    flags[19] = 1;
    ASSERT_EQ(gRT->SetVariable(u"FactoryConfigFlags", &FACTORY_DATA_GUID, 7, flags.size(), flags.data()), EFI_SUCCESS);
    pcds->Define(nullptr, 542, host::PcdWidth::Boolean, TRUE);
  }
  struct PoolDelete {
    void operator()(EFI_DEVICE_PATH_PROTOCOL* p) const { InternalFreePool(p); }
  };
  std::unique_ptr<host::StorageStack> stack;
  host::PcdDatabase* pcds = nullptr;
  std::deque<std::vector<UINT8>> disks;
  std::unique_ptr<EFI_DEVICE_PATH_PROTOCOL, PoolDelete> filePath;
  SETUP_UI_MODE_PROTOCOL mode = {GetTouchMode, SetTouchMode};
  EFI_HANDLE modeHandle = nullptr;
};

TEST_F(EncryptedVolumeTest, RecognisedThroughAnMbrEntryOrSectorZero) {
  EXPECT_TRUE(BootsOntoEncryptedDisk(Disk(2048)));
  EXPECT_FALSE(BootsOntoEncryptedDisk(Disk(0)));
  EXPECT_TRUE(BootsOntoEncryptedDisk(Disk(0, true)));  // no entry at 0, none matched: sector 0 itself
}

TEST_F(EncryptedVolumeTest, TouchModeIsSetForTheBootAndRestored) {
  FactoryWantsTouchMode();
  gTouchMode = 1;
  BOOT_LOAD_OPTION option = {};
  option.FilePath = Disk(2048);
  ENCRYPTED_VOLUME_BOOT state;
  PrepareEncryptedVolumeBoot(&option, &state);
  EXPECT_EQ(gModesSet, std::vector<INT32>{SETUP_UI_TOUCH_MODE_IGNORED});
  FinishEncryptedVolumeBoot(&state);
  EXPECT_EQ(gModesSet, (std::vector<INT32>{SETUP_UI_TOUCH_MODE_IGNORED, 1}));

  gModesSet.clear();
  option.FilePath = Disk(0);  // no encrypted volume: nothing changes
  PrepareEncryptedVolumeBoot(&option, &state);
  FinishEncryptedVolumeBoot(&state);
  EXPECT_TRUE(gModesSet.empty());
}

TEST_F(EncryptedVolumeTest, TouchModeStaysWithoutTheFactoryRequest) {
  BOOT_LOAD_OPTION option = {};
  option.FilePath = Disk(2048);
  ENCRYPTED_VOLUME_BOOT state;
  PrepareEncryptedVolumeBoot(&option, &state);
  FinishEncryptedVolumeBoot(&state);
  EXPECT_TRUE(gModesSet.empty());
}

}  // namespace
