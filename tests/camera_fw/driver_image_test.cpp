// The driver image itself, loaded and started as the platform's dispatcher does: discovery
// on the scan event, its handler updating a camera, and its string package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/camera_fw/camera_boot.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/usb/realtek_fmp.h"

namespace {

TEST(CameraImage, DiscoversRegistersAndUpdatesFromTheImage) {
  // The test's environment has to name the build directory; the assertion stops the test before a
  // null pointer reaches the path constructor.
  const char* buildDir = std::getenv("VELK_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  auto camera = MakeRealtek(0x0105, 1);
  host::UsbCameraOptions options;
  options.cameras = {{camera, CAMERA_LOCATION_FRONT}};
  // The driver linked into the test stays unstarted, so the marker, the registration and the
  // update all come from the loaded image.
  CameraBoot boot(options, /*startDriver=*/false);
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
  ASSERT_EQ(boot.platform->LoadAndStartDriver(std::filesystem::path(buildDir) / "drivers" / "CameraFwDxe.so"),
            EFI_SUCCESS);
  EXPECT_TRUE(boot.MarkerInstalled());
  boot.Scan();
  ASSERT_EQ(boot.cameras->registrations.size(), 1u);
  EXPECT_EQ(boot.VersionText(), u"Camera : 0105");

  const std::vector<UINT8> next = host::MakeRealtekImage(0x0201, std::vector<UINT8>(500, 0x42));
  // The image is wrapped twice, the inner record being the payload of the outer one, both with the
  // same GUID and version.
  std::vector<UINT8> record = host::MakeUpdateRecord(REALTEK_IMAGE1_GUID, 0x0201,
                                                     host::MakeUpdateRecord(REALTEK_IMAGE1_GUID, 0x0201, next));
  EXPECT_EQ(boot.cameras->CallHandler(0, record), EFI_SUCCESS);
  EXPECT_EQ(host::RealtekFmpImagesWritten(), 1u);
  // The descriptor is checked after a new enumeration, so 0x0201 is the version the camera reports
  // once it has come back with the written firmware.
  camera->Reenumerate();
  EXPECT_EQ(camera->Descriptor().BcdDevice, 0x0201);

  EFI_HII_HANDLE strings = nullptr;
  // The test has no handle from the driver, so it finds the package list by its GUID. The lookups
  // below also cover a language without text, which gives an empty string.
  for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(*boot.platform))
    if (list.guid == CAMERA_STRINGS_GUID) strings = list.handle;
  ASSERT_NE(strings, nullptr) << "registered on the first handler call";
  EXPECT_EQ(host::GetHiiString(*boot.platform, strings, 2, "en-US"), u"Camera Controller Firmware");
  EXPECT_EQ(host::GetHiiString(*boot.platform, strings, 1, "de-DE"), u"Deutsch");
  EXPECT_EQ(host::GetHiiString(*boot.platform, strings, 3, "ja-JA"), u"");
}

}  // namespace
