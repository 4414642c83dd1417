// Discovery of the built-in cameras, the camera record, registration with the update
// framework and the version text.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/camera_fw/camera_boot.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "velk/camera_fw.h"

namespace {

using host::UsbCameraOptions;
using host::UsbCameraSlot;

UsbCameraOptions Cameras(std::vector<UsbCameraSlot> slots) {
  UsbCameraOptions options;
  options.cameras = std::move(slots);
  return options;
}

TEST(CameraDiscovery, LoneCameraIsTheCameraWithItsVersion) {
  CameraBoot boot(Cameras({{MakeRealtek(0x0105, 1), CAMERA_LOCATION_FRONT}}));
  EXPECT_TRUE(boot.MarkerInstalled()) << "no valid record yet";
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
  boot.Scan();

  const auto info = boot.Info();
  ASSERT_TRUE(info);
  EXPECT_EQ(+info->Entry[0].Kind, CAMERA_KIND_REALTEK);
  EXPECT_EQ(+info->Entry[0].Location, CAMERA_LOCATION_FRONT);
  EXPECT_EQ(+info->Entry[0].Version, 0x0105u);
  EXPECT_EQ(+info->Entry[0].IdVendor, 0x2E1A);
  EXPECT_EQ(+info->Entry[1].IdVendor, 0xFFFF);
  EXPECT_EQ(+info->Entry[1].Kind, 0xFF);

  ASSERT_EQ(boot.cameras->registrations.size(), 1u);
  const host::FrameworkRegistration& r = boot.cameras->registrations[0];
  EXPECT_EQ(r.imageType, REALTEK_IMAGE1_GUID);
  EXPECT_EQ(r.imageName, "Camera Controller");
  EXPECT_EQ(r.vendorName, "Realtek");
  EXPECT_EQ(r.deviceType, 2u);
  EXPECT_EQ(r.vendorValue, 0x14010000u);
  EXPECT_EQ(r.instanceCount, 1u);
  EXPECT_EQ(r.capabilities, 0x8010u);
  EXPECT_EQ(r.attributes, 0x0Du);
  EXPECT_EQ(boot.VersionText(), u"Camera : 0105");
}

TEST(CameraDiscovery, ValidRecordSkipsDiscoveryAndNamingFollowsSuppressVariable) {
  // The record says one front camera; the hidden-camera variable says two are present.
  const CAMERA_INFO info = MakeCameraInfo({{CAMERA_KIND_SUNPLUS, CAMERA_LOCATION_FRONT, 0x0203, 0x1BCF, 0x2C99}});
  auto prepare = [&](CameraBoot& boot) {
    boot.SetVariable(u"CameraInfo", BytesOf(info));
    boot.SetVariable(u"CommonBuiltInDevsSuppress", {0, 0, 0, 0});
    boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 1, 0, 0});
    boot.SetVariable(u"Sunplus", {0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 7, CAMERA_VENDOR_DATA_GUID);
  };
  CameraBoot boot(Cameras({{MakeRealtek(0x0999, 1), CAMERA_LOCATION_FRONT}}), false);
  prepare(boot);
  ASSERT_EQ(DriverMain(boot.platform->FirmwareImageHandle(), boot.platform->SystemTable()), EFI_SUCCESS);
  EXPECT_FALSE(boot.MarkerInstalled());
  boot.Scan();

  EXPECT_EQ(BytesOf(*boot.Info()), BytesOf(info)) << "no discovery with a valid record";
  ASSERT_EQ(boot.cameras->registrations.size(), 1u);
  EXPECT_EQ(boot.cameras->registrations[0].imageType, SUNPLUS_IMAGE1_GUID);
  EXPECT_EQ(boot.cameras->registrations[0].imageName, "Front Camera Controller");
  EXPECT_EQ(boot.cameras->registrations[0].vendorValue, 0x12345678u);
  EXPECT_EQ(boot.VersionText(), u"Front Camera : 0203");
}

TEST(CameraDiscovery, CorruptRecordTriggersDiscoveryAndTheMarker) {
  CAMERA_INFO info = MakeCameraInfo({{CAMERA_KIND_SUNPLUS, CAMERA_LOCATION_FRONT, 0x0203, 0x1BCF, 0x2C99}});
  info.Crc32 ^= 1;
  CameraBoot boot(Cameras({{MakeRealtek(0x0300, 1), CAMERA_LOCATION_FRONT}}), false);
  boot.SetVariable(u"CameraInfo", BytesOf(info));
  ASSERT_EQ(DriverMain(boot.platform->FirmwareImageHandle(), boot.platform->SystemTable()), EFI_SUCCESS);
  EXPECT_TRUE(boot.MarkerInstalled());
  boot.Scan();
  const auto found = boot.Info();
  ASSERT_TRUE(found);
  EXPECT_EQ(+found->Entry[0].Kind, CAMERA_KIND_REALTEK);
  EXPECT_EQ(+found->Entry[0].Version, 0x0300u);
  EXPECT_EQ(found->Crc32, MakeCameraInfo({found->Entry[0]}).Crc32) << "a valid record is written";
  EXPECT_TRUE(boot.cameras->registrations.empty()) << "no \"CommonBuiltInDevsConfig\": nothing registered";
}

struct PairCase {
  const char* name;
  bool secondIsSunplus;
  UINT8 rearEnabled;
  std::vector<EFI_GUID> types;
  std::vector<std::string> names;
};

class CameraPairs : public testing::TestWithParam<PairCase> {};

TEST_P(CameraPairs, RegisterWithFamilyGuidsAndLocationNames) {
  const PairCase& c = GetParam();
  std::shared_ptr<host::UsbDevice> second;
  if (c.secondIsSunplus) second = MakeSunplus(0x0210, 2);
  else second = MakeRealtek(0x0210, 2, 0x5831);
  CameraBoot boot(Cameras({{MakeRealtek(0x0105, 1), CAMERA_LOCATION_FRONT}, {second, CAMERA_LOCATION_REAR}}));
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, c.rearEnabled, 0, 0});
  boot.Scan();

  ASSERT_EQ(boot.cameras->registrations.size(), c.types.size());
  for (size_t i = 0; i < c.types.size(); ++i) {
    EXPECT_EQ(boot.cameras->registrations[i].imageType, c.types[i]) << i;
    EXPECT_EQ(boot.cameras->registrations[i].imageName, c.names[i]) << i;
  }
  EXPECT_EQ(+boot.Info()->Entry[1].Kind, c.secondIsSunplus ? CAMERA_KIND_SUNPLUS : CAMERA_KIND_REALTEK);
  EXPECT_EQ(boot.VersionText(), u"Front Camera : 0105\r\n\tRear Camera : 0210");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraPairs,
    testing::Values(PairCase{"TwoRealtek", false, 1, {REALTEK_IMAGE1_GUID, REALTEK_IMAGE2_GUID},
                             {"Front Camera Controller", "Rear Camera Controller"}},
                    PairCase{"RealtekAndSunplus", true, 1, {REALTEK_IMAGE1_GUID, SUNPLUS_IMAGE1_GUID},
                             {"Front Camera Controller", "Rear Camera Controller"}},
                    PairCase{"RearDisabled", false, 0, {REALTEK_IMAGE1_GUID}, {"Front Camera Controller"}}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST(CameraDiscovery, SkipsOtherDevicesSecondHandlesAndCamerasThatAreNotBuiltIn) {
  auto plain = MakeRealtek(0x0100, 3);
  plain->Descriptor().DeviceClass = 0;  // not a composite video device
  auto dead = MakeRealtek(0x0100, 4);
  dead->failDescriptorReads = true;
  CameraBoot boot(Cameras({{MakeRealtek(0x0111, 1), CAMERA_LOCATION_FRONT, 2},  // two interfaces, one device
                           {plain, CAMERA_LOCATION_REAR},
                           {dead, CAMERA_LOCATION_REAR},
                           {MakeRealtek(0x0100, 5), std::nullopt},
                           {MakeRealtek(0x0100, 6), 0x22}}));
  boot.Scan();
  const auto info = boot.Info();
  ASSERT_TRUE(info);
  EXPECT_EQ(+info->Entry[0].Version, 0x0111u);
  EXPECT_EQ(+info->Entry[1].IdVendor, 0xFFFF) << "only the one built-in camera is recorded";
  EXPECT_EQ(boot.VersionText(), u"Camera : 0111");
}

// Two devices behind one root port (through a hub) share the first USB node; only a second
// handle of the same device is skipped.
TEST(CameraDiscovery, KeepsTwoCamerasThatShareARootPort) {
  auto front = MakeRealtek(0x0101, 1);
  auto rear = MakeSunplus(0x0202, 1);
  rear->MoveTo({0x14, 0, 1, 3});
  CameraBoot boot(Cameras({{front, CAMERA_LOCATION_FRONT, 2}, {rear, CAMERA_LOCATION_REAR}}));
  boot.Scan();
  const auto info = boot.Info();
  ASSERT_TRUE(info);
  EXPECT_EQ(+info->Entry[0].IdProduct, 0x5830);
  EXPECT_EQ(+info->Entry[1].IdProduct, 0x2C99);
  EXPECT_EQ(+info->Entry[1].Version, 0x0202u);
  EXPECT_EQ(+info->Entry[1].Location, CAMERA_LOCATION_REAR);
}

TEST(CameraDiscovery, RecordsAtMostTwoCameras) {
  CameraBoot boot(Cameras({{MakeRealtek(0x0101, 1), CAMERA_LOCATION_FRONT},
                           {MakeRealtek(0x0102, 2), CAMERA_LOCATION_REAR},
                           {MakeRealtek(0x0103, 3), CAMERA_LOCATION_REAR}}));
  boot.Scan();
  EXPECT_EQ(+boot.Info()->Entry[1].Version, 0x0102u);
}

TEST(CameraVersionText, KeepsTheRestOfTheVariableAndRunsOnce) {
  CameraBoot boot(Cameras({{MakeRealtek(0x0A0B, 1), CAMERA_LOCATION_FRONT}}));
  std::vector<UINT8> old(400, 0x77);
  boot.SetVariable(u"CommonBuiltInDevsFwV", old, 6);
  boot.Scan();
  std::vector<UINT8> now(400);
  UINTN size = now.size();
  ASSERT_EQ(gRT->GetVariable(u"CommonBuiltInDevsFwV", &PLATFORM_VARIABLE_GUID, nullptr, &size,
                             now.data()),
            EFI_SUCCESS);
  const std::u16string text = u"Camera : 0A0B";
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(now.data())), text);
  for (size_t i = (text.size() + 1) * 2; i < now.size(); ++i) ASSERT_EQ(now[i], 0x77) << i;

  // The scan event is closed after its run: a second signal changes nothing.
  boot.SetVariable(u"CommonBuiltInDevsFwV", old, 6);
  boot.Scan();
  size = now.size();
  ASSERT_EQ(gRT->GetVariable(u"CommonBuiltInDevsFwV", &PLATFORM_VARIABLE_GUID, nullptr, &size,
                             now.data()),
            EFI_SUCCESS);
  EXPECT_EQ(now, old);
}

TEST(CameraVersionText, NoCamerasRegistersNothingAndWritesAnEmptyText) {
  CameraBoot boot(Cameras({}));
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 1, 0, 0});
  boot.Scan();
  const auto info = boot.Info();
  ASSERT_TRUE(info);
  EXPECT_EQ(BytesOf(*info), BytesOf(MakeCameraInfo({})));
  EXPECT_TRUE(boot.cameras->registrations.empty());
  EXPECT_EQ(boot.VersionText(), u"");
}

}  // namespace
