// Firmware updates through the registered handler: both controller families programmed and
// verified on the host models, and the records and images that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/camera_fw/camera_boot.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/update/image_copy.h"
#include "camera_fw/sunplus/image_trailer.h"
#include "camera_fw/sunplus/update.h"
#include "camera_fw/update/update_handler.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "platform/host/usb/firmware_volume.h"
#include "platform/host/usb/realtek_fmp.h"
#include "tests/camera_fw/sunplus/image.h"
#include "tests/storage/storage_test_support.h"
#include "uefi/protocol/firmware_management.h"

namespace {

constexpr UINT16 kVid = 0x1BCF;
constexpr UINT16 kPid = 0x2C99;
constexpr size_t kIdsAt = 0x200 + 10;  // where the class 'h' and test images keep the ids

std::shared_ptr<host::SunplusController> SunplusWith(UINT8 chipId, const Image& firmware) {
  host::SunplusControllerConfig config;
  config.idVendor = kVid;
  config.idProduct = kPid;
  config.bcdDevice = 0x0100;
  config.registers[0x20FF] = chipId;
  config.firmware = firmware;
  config.idWordsAt = kIdsAt;
  return std::make_shared<host::SunplusController>(config);
}

TEST(SunplusUpdate, ProgramsVerifiesAndTheDeviceComesBackWithTheNewVersion) {
  const Image old = ClassHImage(kVid, kPid, 0x0100);
  auto camera = SunplusWith(0x80, old);  // a class 'h' controller
  UpdateBoot run(camera);
  ASSERT_EQ(run.boot.cameras->registrations[0].imageType, SUNPLUS_IMAGE1_GUID);

  const Image next = ClassHImage(kVid, kPid, 0x0200);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, next)), EFI_SUCCESS);

  Image expected = next;
  expected[0x501F] = 0x04;  // the command-set code of the flash (type 64, set 2)
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), camera->Flash().begin()));
  EXPECT_TRUE(camera->programMode);
  EXPECT_EQ(camera->sectorErases, 8u);
  EXPECT_EQ(camera->spiSetup[12], 0x02);
  camera->Reenumerate();
  EXPECT_EQ(camera->Descriptor().BcdDevice, 0x0200);

  const auto& states = run.boot.cameras->states;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].state, UPDATE_STATE_STARTED);
  EXPECT_EQ(states[0].value, 0x14010000u);
  EXPECT_EQ(states[1].state, UPDATE_STATE_DONE);
  EXPECT_EQ(states[1].value, 0x0200u);
  const std::vector<UINTN> percents = run.Percents();
  ASSERT_GE(percents.size(), 4u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end() - 3)) << "the write runs forward";
  EXPECT_EQ(std::vector<UINTN>(percents.end() - 3, percents.end()), (std::vector<UINTN>{98, 99, 100}));
  EXPECT_EQ(run.boot.cameras->progress.back().currentVersion, u"0100");
  EXPECT_EQ(run.boot.cameras->progress.back().newVersion, u"0200");
  EXPECT_EQ(run.boot.cameras->progress.back().deviceId, 2);
  ASSERT_EQ(run.boot.cameras->notices.size(), 1u);
  EXPECT_EQ(run.boot.cameras->notices[0].first, 0x254u);
  EXPECT_FALSE(run.boot.Info()) << "the record is deleted so that the next boot rediscovers";
  EXPECT_EQ(mUpdatedCameras, 1);
}

VOID EFIAPI CountEvent(EFI_EVENT, VOID* Count) { ++*static_cast<UINTN*>(Count); }

TEST(SunplusUpdate, OneRecordUpdatesBothCamerasAndTheWalkStopsThere) {
  host::SunplusControllerConfig front, rear;
  for (host::SunplusControllerConfig* config : {&front, &rear}) {
    config->idVendor = kVid;
    config->bcdDevice = 0x0100;
    config->registers[0x20FF] = 0x80;
    config->idWordsAt = kIdsAt;
  }
  front.idProduct = kPid;
  rear.idProduct = 0x2C9A;
  rear.position.port = 2;
  auto frontCamera = std::make_shared<host::SunplusController>(front);
  auto rearCamera = std::make_shared<host::SunplusController>(rear);
  host::UsbCameraOptions options;
  options.cameras = {{frontCamera, CAMERA_LOCATION_FRONT}, {rearCamera, CAMERA_LOCATION_REAR}};
  CameraBoot boot(options);
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 1, 0, 0});
  boot.Scan();
  ASSERT_EQ(boot.cameras->registrations.size(), 2u);
  EXPECT_EQ(boot.cameras->registrations[1].imageType, SUNPLUS_IMAGE2_GUID);

  UINTN doneEvents = 0;
  EFI_EVENT listener = nullptr;
  ASSERT_EQ(ListenNamedEvent(&UPDATE_DONE_EVENT_GUID, TPL_CALLBACK, CountEvent, &doneEvents, &listener, nullptr),
            EFI_SUCCESS);
  std::vector<UINT8> inner = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200, ClassHImage(kVid, kPid, 0x0200));
  for (const Image& next : {ClassHImage(kVid, 0x2C9A, 0x0201), ClassHImage(kVid, kPid, 0x0300)}) {
    const std::vector<UINT8> more = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200, next);
    inner.insert(inner.end(), more.begin(), more.end());
  }
  std::vector<UINT8> record = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200, inner);
  EXPECT_EQ(boot.cameras->CallHandler(0, record), EFI_SUCCESS);

  frontCamera->Reenumerate();
  rearCamera->Reenumerate();
  EXPECT_EQ(frontCamera->Descriptor().BcdDevice, 0x0200);
  EXPECT_EQ(rearCamera->Descriptor().BcdDevice, 0x0201);
  EXPECT_EQ(boot.cameras->notices.size(), 2u) << "the third record is not reached";
  EXPECT_EQ(doneEvents, 2u);
}

TEST(SunplusUpdate, SameVersionShowsProgressAndWritesNothing) {
  const Image current = ClassHImage(kVid, kPid, 0x0100);
  auto camera = SunplusWith(0x80, current);
  UpdateBoot run(camera);
  const UINT64 before = run.boot.platform->Now();
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0100, current)), EFI_SUCCESS);
  EXPECT_EQ(run.Percents(), (std::vector<UINTN>{50, 100}));
  EXPECT_EQ(camera->flashWrites, 0u);
  EXPECT_GE(run.boot.platform->Now() - before, 17'500'000u) << "250 + 750 + 750 ms of pauses";
  EXPECT_EQ(run.boot.cameras->states.back().state, UPDATE_STATE_DONE);
}

TEST(SunplusUpdate, ReadBackMismatchLeavesThePlaceholderAndFails) {
  const Image old = ClassJImage(kVid, kPid, 0x0100);
  auto camera = SunplusWith(0xB0, old);  // a class 'j' controller
  camera->corruptWriteAt = 9000;
  UpdateBoot run(camera);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, ClassJImage(kVid, kPid, 0x0200))), EFI_SUCCESS)
      << "the handler reports the record deletion";
  EXPECT_EQ(camera->Flash()[0], 0xF9);
  EXPECT_TRUE(
      std::all_of(camera->Flash().begin() + 1, camera->Flash().begin() + 256, [](UINT8 b) { return b == 0xFF; }));
  ASSERT_EQ(run.boot.cameras->states.size(), 1u) << "no \"done\" after a failure";
  EXPECT_EQ(mUpdatedCameras, 0);
}

Image ClassNImage(UINT16 bcd) { return ::ClassNImage(kVid, kPid, bcd); }

TEST(SunplusUpdate, ClassNSwitchesModeUnprotectsAndProgramsTheImageAsIs) {
  // Link register 1: the device stays; 0: it re-enumerates and is opened again by its path.
  for (const UINT8 link : {1, 0}) {
    host::SunplusControllerConfig config;
    config.idVendor = kVid;
    config.idProduct = kPid;
    config.bcdDevice = 0x0100;
    config.chunkSize = 512;
    config.idWordsAt = kIdsAt;
    config.firmware = ClassNImage(0x0100);
    config.registers = {{0x20FF, 0x02}, {0x20DC, link}};  // chip id even: class 'n'
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const UINT64 before = run.boot.platform->Now();
    const Image next = ClassNImage(0x0300);
    EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0300, next)), EFI_SUCCESS);

    EXPECT_EQ(camera->Register(0x20D8), 0x5A) << "mode switch";
    EXPECT_EQ(camera->Register(0x041D), 1);
    EXPECT_GE(run.boot.platform->Now() - before, (link == 1 ? 2u : 3u) * 10'000'000u) << "waits for the device";
    EXPECT_FALSE(camera->programMode) << "class 'n' is not sent the single-image program command";
    const std::vector<std::vector<UINT8>> statusWrite = {{0x06}, {0x01, 0x00, 0x00}};
    EXPECT_TRUE(std::search(camera->spiCommands.begin(), camera->spiCommands.end(), statusWrite.begin(),
                            statusWrite.end()) != camera->spiCommands.end())
        << "write enable, then two clear status bytes for this flash";
    EXPECT_TRUE(std::equal(next.begin(), next.end(), camera->Flash().begin())) << "no command-set code for class 'n'";
    camera->Reenumerate();
    EXPECT_EQ(camera->Descriptor().BcdDevice, 0x0300);
  }
}

TEST(SunplusUpdate, ClassNRefusesASecondBankImageOnASingleBankDevice) {
  host::SunplusControllerConfig config;
  config.idVendor = kVid;
  config.idProduct = kPid;
  config.registers = {{0x20FF, 0x02}, {0x20DC, 0x01}};
  auto camera = std::make_shared<host::SunplusController>(config);
  UpdateBoot run(camera);
  Image next = ClassNImage(0x0300);
  std::memcpy(&next[0x7100], "DZ", 2);
  const std::vector<UINT8> inner = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0300, next);
  EXPECT_EQ(CameraUpdateSunplus(reinterpret_cast<const CAMERA_UPDATE_RECORD*>(inner.data()),
                                ByteSpan(next.data(), next.size())),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(camera->sectorErases, 0u);
  EXPECT_EQ(camera->Register(0x20D8), 0) << "no mode switch";
}

TEST(SunplusUpdate, SignedDeviceTakesTheCheckedBodyWithADigestTrailer) {
  auto camera = SunplusWith(0x80, ClassHImage(kVid, kPid, 0x0100));
  camera->SetRegister(0x209E, 0x3E);  // secure family, no layout register: class 'q'
  UpdateBoot run(camera);
  const Image body = ClassHImage(kVid, kPid, 0x0200);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, SignImage(body))), EFI_SUCCESS);
  ASSERT_EQ(run.boot.cameras->states.size(), 2u);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), camera->Flash().begin())) << "the body unpatched";
  const UINT8* trailer = camera->Flash().data() + body.size();
  EXPECT_EQ(std::memcmp(trailer + 2, "EFIX", 4), 0);
  UINT8 digest[32];
  SunplusBodyDigest(ByteSpan(body.data(), body.size()), digest);
  EXPECT_EQ(std::memcmp(trailer + 6, digest, 32), 0);
}

TEST(SunplusUpdate, BankedDeviceTakesTheBodyIntoItsOlderBank) {
  auto camera = SunplusWith(0x80, {});
  camera->SetRegister(0x209E, 0x3E);
  camera->SetRegister(0x209F, 1);
  camera->SetRegister(0x20A1, 0x80);  // class 'p'
  const UINT16 versions[2] = {3, 2};
  const UINT32 offsets[2] = {0x4000, 0x10000};
  const UINT32 bankSize = 0xC000;
  std::memcpy(camera->Flash().data(), "SBNK", 4);
  std::memcpy(camera->Flash().data() + 4, versions, 4);
  std::memcpy(camera->Flash().data() + 8, offsets, 8);
  std::memcpy(camera->Flash().data() + 16, &bankSize, 4);
  const Image runningBank(camera->Flash().begin() + 0x4000, camera->Flash().begin() + 0x10000);
  UpdateBoot run(camera);

  const Image body = ClassHImage(kVid, kPid, 0x0200);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, SignImage(body))), EFI_SUCCESS);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), camera->Flash().begin() + 0x10000));
  EXPECT_TRUE(std::equal(runningBank.begin(), runningBank.end(), camera->Flash().begin() + 0x4000));
  EXPECT_EQ(camera->commits, 1u);
  UINT16 after[2];
  std::memcpy(after, camera->Flash().data() + 4, 4);
  EXPECT_EQ(after[1], 4) << "the written bank is now the newer one";
  ASSERT_EQ(run.boot.cameras->states.size(), 2u);
  EXPECT_EQ(run.boot.cameras->states[1].state, UPDATE_STATE_DONE);

}

TEST(SunplusUpdate, RefusedImagesAndDevicesProgramNothing) {
  struct Case {
    const char* name;
    UINT8 chipId;
    std::function<void(host::SunplusController&)> setUp;
    Image image;
    EFI_STATUS expected;
  };
  Image unknown(8192, 0x11);  // no class rule matches
  const Case cases[] = {
      {"UnknownImageClass", 0x80, [](host::SunplusController&) {}, unknown, EFI_UNSUPPORTED},
      {"NoDeviceWithTheIds", 0x80, [](host::SunplusController&) {}, ClassHImage(kVid, 0x7777, 0x0200),
       EFI_UNSUPPORTED},
      {"DeviceClassWithoutProgramming", 0x60, [](host::SunplusController&) {}, ClassHImage(kVid, kPid, 0x0200),
       EFI_INVALID_PARAMETER},
      {"WriteProtected", 0xC0,
       [](host::SunplusController& c) {
         c.SetRegister(0x0700, 'F'), c.SetRegister(0x0701, 'W'), c.SetRegister(0x0702, 'P'), c.SetRegister(0x0703, 'O');
       },
       ClassJImage(kVid, kPid, 0x0200), EFI_ACCESS_DENIED},
      {"UnsignedImageForASignedDevice", 0x80,
       [](host::SunplusController& c) { c.SetRegister(0x209E, 0x3E), c.SetRegister(0x209F, 1); },
       ClassHImage(kVid, kPid, 0x0200), EFI_SECURITY_VIOLATION},
      {"BankedLayoutWithoutBanks", 0x80,
       [](host::SunplusController& c) {
         c.SetRegister(0x209E, 0x3E), c.SetRegister(0x209F, 1);
         std::memcpy(c.Flash().data(), "SBNK", 4);
       },
       SignImage(ClassHImage(kVid, kPid, 0x0200)), EFI_VOLUME_CORRUPTED},
  };
  for (const Case& c : cases) {
    auto camera = SunplusWith(c.chipId, ClassHImage(kVid, kPid, 0x0100));
    c.setUp(*camera);
    UpdateBoot run(camera);
    const std::vector<UINT8> inner = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0200, c.image);
    const auto* record = reinterpret_cast<const CAMERA_UPDATE_RECORD*>(inner.data());
    EXPECT_EQ(CameraUpdateSunplus(record, ByteSpan(c.image.data(), c.image.size())), c.expected) << c.name;
    EXPECT_EQ(camera->flashWrites, 0u) << c.name;
    EXPECT_EQ(camera->sectorErases, 0u) << c.name;
  }
}

TEST(CameraUpdateHandler, RefusesMissingRecordsAndIgnoresSecondCameraTypes) {
  auto camera = SunplusWith(0x80, ClassHImage(kVid, kPid, 0x0100));
  UpdateBoot run(camera);
  EXPECT_EQ(CameraUpdateHandler(nullptr), EFI_INVALID_PARAMETER);

  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE2_GUID, 0x0200, ClassHImage(kVid, kPid, 0x0200))), EFI_SUCCESS);
  EXPECT_TRUE(run.boot.cameras->notices.empty());
  EXPECT_EQ(camera->flashWrites, 0u);
  EXPECT_FALSE(run.boot.Info());
  EXPECT_EQ(run.Update(Wrapped(REALTEK_IMAGE2_GUID, 0x0200, {})), EFI_NOT_FOUND) << "nothing left to delete";

  // An inner record whose size would not advance the walk ends it.
  std::vector<UINT8> stuck = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 1, std::vector<UINT8>(64, 0));
  std::vector<UINT8> outer = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 1, stuck);
  reinterpret_cast<CAMERA_UPDATE_RECORD*>(outer.data() + sizeof(CAMERA_UPDATE_RECORD))->RecordSize = 0;
  EXPECT_EQ(run.Update(outer), EFI_NOT_FOUND);
  EXPECT_EQ(camera->flashWrites, 0u);

  std::vector<UINT8> badHeader = Wrapped(SUNPLUS_IMAGE1_GUID, 1, {});
  reinterpret_cast<CAMERA_UPDATE_RECORD*>(badHeader.data())->HeaderSize = 8;
  EXPECT_EQ(run.Update(badHeader), EFI_INVALID_PARAMETER);
}

TEST(CameraUpdateHandler, RefusesUpdatesWithoutCameras) {
  CameraBoot boot(host::UsbCameraOptions{});
  boot.Scan();
  std::vector<UINT8> record = Wrapped(SUNPLUS_IMAGE1_GUID, 1, ClassHImage(kVid, kPid, 0x0200));
  EXPECT_EQ(CameraUpdateHandler(reinterpret_cast<CAMERA_UPDATE_RECORD*>(record.data())), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(boot.Info()) << "nothing is deleted";
}

TEST(CameraUpdateHandler, KeepsACopyWhenTheUpdateListAsksForIt) {
  const Image old = ClassHImage(kVid, kPid, 0x0100);
  auto camera = SunplusWith(0x80, old);
  UpdateBoot run(camera);
  std::vector<UINT8> list(16 + 2 * 172, 0);
  list[0] = 2;
  FIRMWARE_UPDATE_ENTRY other{REALTEK_IMAGE1_GUID, {}, FIRMWARE_UPDATE_KEEP_COPY, {}, "rear"};
  FIRMWARE_UPDATE_ENTRY mine{SUNPLUS_IMAGE1_GUID, {}, FIRMWARE_UPDATE_KEEP_COPY, {}, "front_cam"};
  std::memcpy(&list[16], &other, sizeof(other));
  std::memcpy(&list[16 + 172], &mine, sizeof(mine));
  run.boot.SetVariable(u"FirmwareUpdate", list);

  const Image next = ClassHImage(kVid, kPid, 0x0200);
  run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, next));
  const auto& files = run.boot.cameras->savedFiles;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, u"\\EFI\\VELK\\DEVFW\\front_cam.bin");
  EXPECT_EQ(files.begin()->second, next) << "the image as received, before the driver patched its copy";

  FIRMWARE_UPDATE_ENTRY unterminated = mine;
  std::memset(unterminated.FileName, 'a', sizeof(unterminated.FileName));
  CHAR16 path[96];
  EXPECT_FALSE(CameraImageCopyPath(unterminated, path, 96));
  EXPECT_FALSE(CameraImageCopyPath(mine, path, 20)) << "a path that does not fit names no file";
  EXPECT_TRUE(CameraImageCopyPath(mine, path, 96));
}

// The file name comes from a platform variable: one that would leave the copy folder is
// refused, and as with any failure to keep a copy the update itself goes on.
TEST(CameraUpdateHandler, KeepsNoCopyUnderAFileNameThatLeavesTheFolder) {
  const char* const names[] = {"..\\..\\BOOT\\BOOTX64", "..", ".", "a/b", "a\\b", "C:cam", "cam\x01", "cam.", "cam "};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    FIRMWARE_UPDATE_ENTRY entry{SUNPLUS_IMAGE1_GUID, {}, FIRMWARE_UPDATE_KEEP_COPY, {}, {}};
    std::memcpy(entry.FileName, name, std::strlen(name) + 1);
    CHAR16 path[96];
    EXPECT_FALSE(CameraImageCopyPath(entry, path, 96));
  }

  auto camera = SunplusWith(0x80, ClassHImage(kVid, kPid, 0x0100));
  UpdateBoot run(camera);
  std::vector<UINT8> list(16 + 172, 0);
  list[0] = 1;
  FIRMWARE_UPDATE_ENTRY escape{SUNPLUS_IMAGE1_GUID, {}, FIRMWARE_UPDATE_KEEP_COPY, {}, "..\\..\\BOOT\\BOOTX64"};
  std::memcpy(&list[16], &escape, sizeof(escape));
  run.boot.SetVariable(u"FirmwareUpdate", list);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, ClassHImage(kVid, kPid, 0x0200))), EFI_SUCCESS);
  EXPECT_TRUE(run.boot.cameras->savedFiles.empty());
  EXPECT_GT(camera->flashWrites, 0u) << "the camera is still updated";
}

TEST(RealtekUpdate, ProgramsThroughTheFirmwareManagementDriver) {
  auto camera = MakeRealtek(0x0105, 1);
  UpdateBoot run(camera);
  ASSERT_EQ(run.boot.cameras->registrations[0].imageType, REALTEK_IMAGE1_GUID);
  const std::vector<UINT8> next = host::MakeRealtekImage(0x0106, std::vector<UINT8>(1000, 0x3C));
  EXPECT_EQ(run.Update(Wrapped(REALTEK_IMAGE1_GUID, 0x0106, next)), EFI_SUCCESS);

  EXPECT_EQ(host::FirmwareVolumeStarts(REALTEK_FMP_FILE_GUID), 1u);
  EXPECT_EQ(host::RealtekFmpImagesWritten(), 1u);
  EXPECT_TRUE(std::equal(next.begin(), next.end(), camera->Flash().begin()));
  camera->Reenumerate();
  EXPECT_EQ(camera->Descriptor().BcdDevice, 0x0106);
  EXPECT_EQ(run.Percents().back(), 100u);
  EXPECT_EQ(run.boot.cameras->progress.back().currentVersion, u"0105");
  EXPECT_EQ(run.boot.cameras->progress.back().newVersion, u"0106");
  ASSERT_EQ(run.boot.cameras->states.size(), 2u);
  EXPECT_EQ(run.boot.cameras->states[1].state, UPDATE_STATE_DONE);
  VOID* fmp = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID, nullptr, &fmp), EFI_NOT_FOUND)
      << "the interface is uninstalled after the run";
}

// Each camera of the family has its own firmware-management instance: one record with two
// images updates the front camera from the first and the rear camera from the second.
TEST(RealtekUpdate, TwoCamerasEachTakeTheirOwnImage) {
  auto front = MakeRealtek(0x0105, 1);
  auto rear = MakeRealtek(0x0105, 2, 0x5831);
  host::UsbCameraOptions options;
  options.cameras = {{front, CAMERA_LOCATION_FRONT}, {rear, CAMERA_LOCATION_REAR}};
  CameraBoot boot(options);
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 1, 0, 0});
  boot.Scan();
  const std::vector<UINT8> forFront = host::MakeRealtekImage(0x0106, std::vector<UINT8>(500, 0x11));
  const std::vector<UINT8> forRear = host::MakeRealtekImage(0x0107, std::vector<UINT8>(500, 0x22));
  std::vector<UINT8> inner = host::MakeUpdateRecord(REALTEK_IMAGE1_GUID, 0x0106, forFront);
  const std::vector<UINT8> second = host::MakeUpdateRecord(REALTEK_IMAGE1_GUID, 0x0107, forRear);
  inner.insert(inner.end(), second.begin(), second.end());
  std::vector<UINT8> record = host::MakeUpdateRecord(REALTEK_IMAGE1_GUID, 0x0106, inner);
  EXPECT_EQ(boot.cameras->CallHandler(0, record), EFI_SUCCESS);

  EXPECT_TRUE(std::equal(forFront.begin(), forFront.end(), front->Flash().begin()));
  EXPECT_TRUE(std::equal(forRear.begin(), forRear.end(), rear->Flash().begin()));
  EXPECT_EQ(mUpdatedCameras, 2);
  VOID* fmp = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&EFI_FIRMWARE_MANAGEMENT_PROTOCOL_GUID, nullptr, &fmp), EFI_NOT_FOUND)
      << "both instances are uninstalled after the run";
}

TEST(RealtekUpdate, InvalidOrCurrentImagesAreNotWritten) {
  {
    UpdateBoot run(MakeRealtek(0x0105, 1));
    std::vector<UINT8> corrupt = host::MakeRealtekImage(0x0106, std::vector<UINT8>(100, 1));
    corrupt.back() ^= 0xFF;
    run.Update(Wrapped(REALTEK_IMAGE1_GUID, 0x0106, corrupt));
    EXPECT_TRUE(run.boot.cameras->states.empty()) << "CheckImage refused it before any state change";
    EXPECT_EQ(host::RealtekFmpImagesWritten(), 0u);
  }
  UpdateBoot run(MakeRealtek(0x0105, 1));
  const std::vector<UINT8>& flash = run.boot.cameras->FirstRealtek()->Flash();
  const std::vector<UINT8> current(flash.begin(), flash.begin() + 16 + 300);
  run.Update(Wrapped(REALTEK_IMAGE1_GUID, 0x0105, current));
  EXPECT_EQ(run.Percents(), (std::vector<UINTN>{50, 100}));
  EXPECT_EQ(host::RealtekFmpImagesWritten(), 0u);
  EXPECT_EQ(run.boot.cameras->states.back().state, UPDATE_STATE_DONE);
}

TEST(RealtekUpdate, WithoutItsDriverInTheFirmwareVolumeNothingHappens) {
  auto camera = MakeRealtek(0x0105, 1);
  host::UsbCameraOptions options;
  options.cameras = {{camera, CAMERA_LOCATION_FRONT}};
  options.realtekFmpDriver = false;
  CameraBoot boot(options);
  boot.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
  boot.Scan();
  std::vector<UINT8> record = Wrapped(REALTEK_IMAGE1_GUID, 0x0106, host::MakeRealtekImage(0x0106, {1, 2, 3}));
  EXPECT_EQ(boot.cameras->CallHandler(0, record), EFI_SUCCESS) << "the record deletion";
  EXPECT_TRUE(boot.cameras->states.empty());
  EXPECT_EQ(camera->erases, 0u);
}

TEST(CameraLifecycle, TheBootAfterAnUpdateRediscoversTheNewVersion) {
  storage_test::TempDir state;
  host::PlatformOptions persistent;
  persistent.stateDir = state.Path();
  auto camera = SunplusWith(0x80, ClassHImage(kVid, kPid, 0x0100));
  host::UsbCameraOptions options;
  options.cameras = {{camera, CAMERA_LOCATION_FRONT}};
  {
    CameraBoot first(options, true, persistent);
    first.SetVariable(u"CommonBuiltInDevsConfig", {1, 0, 0, 0});
    first.Scan();
    EXPECT_EQ(first.VersionText(), u"Camera : 0100");
    std::vector<UINT8> record = Wrapped(SUNPLUS_IMAGE1_GUID, 0x0200, ClassHImage(kVid, kPid, 0x0200));
    EXPECT_EQ(first.cameras->CallHandler(0, record), EFI_SUCCESS);
  }
  camera->Reenumerate();  // the controller restarts with its new firmware
  {
    CameraBoot second(options, true, persistent);
    EXPECT_TRUE(second.MarkerInstalled()) << "the record was deleted: a full boot";
    second.Scan();
    EXPECT_EQ(+second.Info()->Entry[0].Version, 0x0200u);
    EXPECT_EQ(second.VersionText(), u"Camera : 0200");
  }
  {
    CameraBoot third(options, true, persistent);
    EXPECT_FALSE(third.MarkerInstalled()) << "a valid record again";
  }
}

}  // namespace
