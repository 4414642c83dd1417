// The image copy lands as a file on the system partition (a FAT volume through the storage
// stack), readable by other tools.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/camera_fw/camera_boot.h"
#include "platform/host/storage/storage_stack.h"
#include "tests/camera_fw/sunplus/image.h"
#include "tests/storage/storage_test_support.h"

namespace {

using storage_test::RunCommand;

TEST(CameraImageCopy, IsWrittenToTheSystemPartition) {
  storage_test::TempDir dir;
  const auto image = dir / "esp.img";
  ASSERT_EQ(RunCommand("truncate -s 16M " + image.string() + " && mkfs.fat -F 16 " + image.string()).exitCode, 0);

  host::SunplusControllerConfig config;
  config.idVendor = 0x1BCF;
  config.idProduct = 0x2C99;
  config.bcdDevice = 0x0100;
  config.registers[0x20FF] = 0x80;
  host::UsbCameraOptions options;
  options.cameras = {{std::make_shared<host::SunplusController>(config), CAMERA_LOCATION_FRONT}};
  CameraBoot boot(options);
  auto stack = host::InstallStorageStack(*boot.platform);
  ASSERT_TRUE(stack);
  ASSERT_EQ(stack->AttachImage({image}), EFI_SUCCESS);
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
  boot.Scan();

  std::vector<UINT8> list(16 + 172, 0);
  list[0] = 1;
  FIRMWARE_UPDATE_ENTRY entry{SUNPLUS_IMAGE1_GUID, {}, FIRMWARE_UPDATE_KEEP_COPY, {}, "cam0"};
  std::memcpy(&list[16], &entry, sizeof(entry));
  boot.SetVariable(u"FirmwareUpdate", list);
  const Image next = ClassHImage(0x1BCF, 0x2C99, 0x0200);
  std::vector<UINT8> record = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200,
                                                     host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200, next));
  EXPECT_EQ(boot.cameras->CallHandler(0, record), EFI_SUCCESS);
  stack.reset();

  const auto copy = dir / "copy.bin";
  ASSERT_EQ(RunCommand("MTOOLS_SKIP_CHECK=1 mcopy -n -i " + image.string() + " ::/EFI/VELK/DEVFW/cam0.bin " +
                       copy.string())
                .exitCode,
            0);
  EXPECT_EQ(storage_test::ReadHostFile(copy), next);
  EXPECT_EQ(RunCommand("fsck.fat -n " + image.string()).exitCode, 0);
}

}  // namespace
