// Programming second-family controllers on a model that behaves like the real part: SPI NOR
// flash (bits only cleared by programming, write-enable latch, block protection, busy time,
// capacity from the JEDEC ID), controls that take exactly their length, devices that
// re-enumerate on a new handle or go away. Refusals leave the device untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/camera_fw/camera_boot.h"
#include "camera_fw/camera_state.h"
#include "camera_fw/sunplus/open.h"
#include "camera_fw/sunplus/transport.h"
#include "camera_fw/sunplus/update.h"
#include "tests/camera_fw/sunplus/image.h"

namespace {

constexpr UINT16 kVid = 0x1BCF;
constexpr UINT16 kPid = 0x2C99;

host::SunplusControllerConfig ClassN(UINT8 link = 1) {
  host::SunplusControllerConfig config;
  config.idVendor = kVid;
  config.idProduct = kPid;
  config.bcdDevice = 0x0100;
  config.idWordsAt = CLASS_N_IDS_AT;
  config.registers = {{0x20FF, 0x02}, {0x20DC, link}};  // chip id even: class 'n'
  return config;
}

host::SunplusControllerConfig ClassJ() {
  host::SunplusControllerConfig config = ClassN();
  config.idWordsAt = 4096 + 8;
  config.registers = {{0x20FF, 0xB0}};
  return config;
}

EFI_STATUS UpdateDirect(const Image& image) {
  const std::vector<UINT8> inner = host::MakeUpdateRecord(SUNPLUS_IMAGE1_GUID, 0x0300, image);
  return CameraUpdateSunplus(reinterpret_cast<const CAMERA_UPDATE_RECORD*>(inner.data()),
                             ByteSpan(image.data(), image.size()));
}

bool RanSpi(const host::SunplusController& camera, UINT8 opcode) {
  return std::any_of(camera.spiCommands.begin(), camera.spiCommands.end(),
                     [&](const std::vector<UINT8>& c) { return !c.empty() && c[0] == opcode; });
}

Image Resized(Image image, size_t size) {
  image.resize(size, 0x3C);
  return image;
}

TEST(SunplusProgramming, RefusalsComeBeforeTheDeviceChanges) {
  struct Case {
    const char* name;
    std::function<void(host::SunplusControllerConfig&)> setUp;
    Image image;
    EFI_STATUS expected;
  };
  const Case cases[] = {
      {"ClassNWriteProtected",
       [](host::SunplusControllerConfig& c) {
         c.registers[0x0700] = 'F', c.registers[0x0701] = 'W', c.registers[0x0702] = 'P', c.registers[0x0703] = 'O';
         c.registers[0x2045] = 0x04;  // bit 3 clear: class 'n' may not be written
       },
       ClassNImage(kVid, kPid, 0x0300), EFI_ACCESS_DENIED},
      {"ClassNUnknownFlash", [](host::SunplusControllerConfig& c) { c.jedecId = {0xEF, 0x40, 0x10}; },
       ClassNImage(kVid, kPid, 0x0300), EFI_UNSUPPORTED},
      {"ClassNImageLargerThanTheFlash", [](host::SunplusControllerConfig&) {},
       ClassNImage(kVid, kPid, 0x0300, 160 * 1024), EFI_BAD_BUFFER_SIZE},
      {"DualImageWithoutRevision", [](host::SunplusControllerConfig& c) { c.registers[0x20D9] = 0x82; },
       ClassNImage(kVid, kPid, 0x0300), EFI_UNSUPPORTED},
      {"DualImageLargerThanABank", [](host::SunplusControllerConfig& c) { c.registers[0x20D9] = 0x82; },
       ClassNImage(kVid, kPid, 0x0300, 80 * 1024, 3), EFI_BAD_BUFFER_SIZE},
      {"ClassJImageLargerThanTheFlash",
       [](host::SunplusControllerConfig& c) {
         c = ClassJ(), c.firmware = ClassJImage(kVid, kPid, 0x0100), c.flashStatus = 0x1C;
       },
       Resized(ClassJImage(kVid, kPid, 0x0300), 160 * 1024), EFI_BAD_BUFFER_SIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SunplusControllerConfig config = ClassN();
    config.firmware = ClassNImage(kVid, kPid, 0x0100);
    config.flashStatus = 0x1C;
    c.setUp(config);
    auto camera = std::make_shared<host::SunplusController>(config);
    const Image before = camera->Flash();
    UpdateBoot run(camera);
    EXPECT_EQ(UpdateDirect(c.image), c.expected);
    EXPECT_EQ(camera->Flash(), before);
    EXPECT_EQ(camera->sectorErases, 0u);
    EXPECT_EQ(camera->flashWrites, 0u);
    EXPECT_EQ(camera->Register(0x20D8), 0) << "no mode switch";
    EXPECT_EQ(camera->Register(0x041D), 0);
    EXPECT_EQ(camera->reenumerations, 0u);
    EXPECT_FALSE(RanSpi(*camera, 0x06) || RanSpi(*camera, 0x01)) << "the status register is not touched";
    EXPECT_EQ(camera->FlashStatus(), 0x1C);
    EXPECT_FALSE(camera->programMode);
  }
}

TEST(SunplusProgramming, EveryRequestMovesItsControlsLengthAndTheTailIsPadded) {
  for (const UINT16 chunk : {256, 512}) {
    SCOPED_TRACE(chunk);
    host::SunplusControllerConfig config = ClassJ();
    config.chunkSize = chunk;
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const Image image = Resized(ClassJImage(kVid, kPid, 0x0300), 24 * 1024 + 42);
    ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
    Image expected = image;
    expected[2] = 0x02;  // the command-set code of the flash (set 2)
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), camera->Flash().begin()));
    EXPECT_TRUE(std::all_of(camera->Flash().begin() + image.size(), camera->Flash().end(),
                            [](UINT8 b) { return b == 0xFF; }));
    for (const auto& [address, data] : camera->flashWriteLog) ASSERT_EQ(data.size(), chunk) << address;
  }
}

TEST(SunplusProgramming, ClassNPlaceholderCarriesItsMarkerForEveryChunkSize) {
  for (const UINT16 chunk : {64, 256, 512}) {
    SCOPED_TRACE(chunk);
    host::SunplusControllerConfig config = ClassN();
    config.chunkSize = chunk;
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const Image image = ClassNImage(kVid, kPid, 0x0300);
    ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
    const auto first = std::find_if(camera->flashWriteLog.begin(), camera->flashWriteLog.end(), [&](const auto& w) {
      return w.first <= 256 && w.first + w.second.size() >= 258;
    });
    ASSERT_NE(first, camera->flashWriteLog.end());
    EXPECT_EQ(first->second[256 - first->first], 0xC3);
    EXPECT_EQ(first->second[257 - first->first], 0xD9);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), camera->Flash().begin())) << "the marker gave way to the image";
    EXPECT_EQ(camera->flashWriteLog.back().first, 0u) << "chunk 0 last";
  }
}

TEST(SunplusProgramming, AnImageShorterThanThePlaceholderIsProgrammedWhole) {
  Image tiny(200, 0x5C);
  tiny[0] = 0x89, tiny[1] = 0x19;  // image class 'l': the ids through the table, step 22
  PutIdsByTable(tiny, 22, kVid, kPid, 0x0300, 0x10, 0x40);
  host::SunplusControllerConfig config = ClassN();
  config.chunkSize = 64;
  auto camera = std::make_shared<host::SunplusController>(config);
  UpdateBoot run(camera);
  ASSERT_EQ(UpdateDirect(tiny), EFI_SUCCESS);
  EXPECT_TRUE(std::equal(tiny.begin(), tiny.end(), camera->Flash().begin()));
  EXPECT_TRUE(std::all_of(camera->Flash().begin() + tiny.size(), camera->Flash().begin() + 4096,
                          [](UINT8 b) { return b == 0xFF; }))
      << "the placeholder's marker past the image is erased again";
}

TEST(SunplusProgramming, FlashOfCommandSet10GetsItsSetUpAndCode) {
  host::SunplusControllerConfig config = ClassJ();
  config.jedecId = {0x20, 0x20, 0x14};  // flash type 74, 1 MiB
  auto camera = std::make_shared<host::SunplusController>(config);
  ASSERT_EQ(camera->Flash().size(), 1024u * 1024u);
  UpdateBoot run(camera);
  const Image image = ClassJImage(kVid, kPid, 0x0300);
  ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
  const std::array<UINT8, 13> set10 = {0x03, 0x6B, 0x02, 0x20, 0xD8, 0x05, 0x06, 0x04, 0x01, 0x35, 0x02, 0x00, 0x0A};
  EXPECT_EQ(camera->spiSetup, set10);
  EXPECT_EQ(camera->Flash()[2], 0x0B) << "the code of set 10 for classes 'j', 'k' and 'm'";
  EXPECT_TRUE(std::equal(image.begin() + 3, image.end(), camera->Flash().begin() + 3));
}

TEST(SunplusProgramming, DualImageDeviceTakesEachImageIntoTheBankItDoesNotRun) {
  host::SunplusControllerConfig config = ClassN();
  config.registers[0x20D9] = 0x82;
  config.flashStatus = 0x1C;  // protected until the driver unprotects it
  const Image factory = ClassNImage(kVid, kPid, 0x0100, 40 * 1024, 2);
  config.firmware = factory;
  auto camera = std::make_shared<host::SunplusController>(config);
  const size_t bank1 = camera->Flash().size() / 2;
  UpdateBoot run(camera);

  const Image third = ClassNImage(kVid, kPid, 0x0300, 40 * 1024, 3);
  ASSERT_EQ(UpdateDirect(third), EFI_SUCCESS);
  EXPECT_EQ(camera->FlashStatus(), 0) << "unprotected";
  EXPECT_TRUE(std::equal(third.begin(), third.end(), camera->Flash().begin() + bank1)) << "into bank 1";
  EXPECT_TRUE(std::equal(factory.begin(), factory.end(), camera->Flash().begin())) << "the running bank stays";
  const auto& last = camera->flashWriteLog.back();
  EXPECT_EQ(last.first, bank1 + 0x6000) << "the revision's chunk last";
  EXPECT_FALSE(camera->programMode) << "no single-image program command";

  // Bank 1 now runs revision 3: the next image goes into bank 0.
  camera->flashWriteLog.clear();
  const Image fourth = ClassNImage(kVid, kPid, 0x0400, 40 * 1024, 4);
  ASSERT_EQ(UpdateDirect(fourth), EFI_SUCCESS);
  EXPECT_TRUE(std::equal(fourth.begin(), fourth.end(), camera->Flash().begin()));
  EXPECT_TRUE(std::equal(third.begin(), third.end(), camera->Flash().begin() + bank1));
  EXPECT_TRUE(std::all_of(camera->flashWriteLog.begin(), camera->flashWriteLog.end(),
                          [&](const auto& w) { return w.first < bank1; }));
}

// Class 'n' devices that re-enumerate after the mode switch come back on a new handle: by
// their path, else by their own ids on another port, else as their loader.
TEST(SunplusProgramming, ReenumeratedDevicesAreFoundAgainByTheFallbacks) {
  struct Case {
    const char* name;
    std::optional<UINT8> port;
    std::optional<std::pair<UINT16, UINT16>> ids;
    UINT64 waitedSeconds;
  };
  const Case cases[] = {{"SamePath", std::nullopt, std::nullopt, 2},
                        {"OwnIdsElsewhere", 5, std::nullopt, 3},
                        {"Loader", 5, std::make_pair<UINT16, UINT16>(0x1BCF, 0x0B12), 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SunplusControllerConfig config = ClassN(0);
    config.reenumerateOnPort = c.port;
    config.reenumerateAs = c.ids;
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const std::vector<EFI_HANDLE> before = camera->Handles();
    const UINT64 start = run.boot.platform->Now();
    const Image image = ClassNImage(kVid, kPid, 0x0300);
    ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
    EXPECT_EQ(camera->reenumerations, 1u);
    EXPECT_NE(camera->Handles(), before) << "a new handle";
    EXPECT_GE(run.boot.platform->Now() - start, c.waitedSeconds * 10'000'000u);
    EXPECT_EQ(camera->Register(0x041D), 1);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), camera->Flash().begin()));
  }
}

TEST(SunplusProgramming, TransferFailuresAreRetriedOnceAndADeviceThatLeavesFailsTheUpdate) {
  const Image image = ClassJImage(kVid, kPid, 0x0300);
  // The requests of an update that runs through, numbered as the device counts them.
  auto reference = std::make_shared<host::SunplusController>(ClassJ());
  std::vector<EFI_USB_DEVICE_REQUEST> requests;
  unsigned first = 0;
  {
    UpdateBoot run(reference);
    first = reference->controlTransfers + 1;
    reference->logRequests = true;
    ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
    requests = reference->requests;
  }
  auto numberOf = [&](UINT8 selector, size_t nth) {
    for (size_t i = 0; i < requests.size(); ++i)
      if (requests[i].Request == 0x01 && requests[i].Value >> 8 == selector && nth-- == 0)
        return first + static_cast<unsigned>(i);
    return 0u;
  };
  // One-off failures of an erase, of a write's address and of its data, and of chunk 0's data
  // (the last flash write): each is carried by its retry.
  const size_t writes = std::count_if(requests.begin(), requests.end(),
                                      [](const auto& r) { return r.Request == 0x01 && r.Value >> 8 == 0x0F; });
  for (const unsigned failing : {numberOf(0x0D, 2), numberOf(0x0E, 10), numberOf(0x0F, 10), numberOf(0x0F, writes - 1)}) {
    SCOPED_TRACE(failing);
    ASSERT_NE(failing, 0u);
    auto camera = std::make_shared<host::SunplusController>(ClassJ());
    UpdateBoot run(camera);
    camera->failTransfers = {failing};
    EXPECT_EQ(UpdateDirect(image), EFI_SUCCESS);
    EXPECT_TRUE(camera->failTransfers.empty()) << "the failure happened";
    EXPECT_TRUE(std::equal(image.begin() + 3, image.end(), camera->Flash().begin() + 3));
  }

  // The device leaves the bus halfway through the write.
  auto camera = std::make_shared<host::SunplusController>(ClassJ());
  UpdateBoot run(camera);
  camera->goneAfter = numberOf(0x0F, writes / 2);
  EXPECT_EQ(run.Update(Wrapped(SUNPLUS_IMAGE1_GUID, 0x0300, image)), EFI_SUCCESS) << "the record deletion";
  ASSERT_EQ(run.boot.cameras->states.size(), 1u) << "no \"done\"";
  EXPECT_EQ(mUpdatedCameras, 0);
}

// The model itself: what the driver's steps rely on being checked.
TEST(SunplusControllerModel, BehavesLikeAnSpiNorPartBehindItsControls) {
  host::SunplusControllerConfig config = ClassJ();
  config.jedecId = {0xEF, 0x40, 0x14};
  auto camera = std::make_shared<host::SunplusController>(config);
  EXPECT_EQ(camera->Flash().size(), 1024u * 1024u) << "EF 40 14 names 1 MiB";
  UpdateBoot run(camera);
  SUNPLUS_DEVICE device;
  ASSERT_EQ(SunplusOpenByIds(kVid, kPid, &device), EFI_SUCCESS);

  std::vector<UINT8> zeros(256, 0x00), ones(256, 0xFF), back(256);
  ASSERT_EQ(SunplusFlashWrite(device, 0, zeros.data(), 256), EFI_SUCCESS);
  ASSERT_EQ(SunplusFlashWrite(device, 0, ones.data(), 256), EFI_SUCCESS);
  ASSERT_EQ(SunplusFlashRead(device, 0, back.data(), 256), EFI_SUCCESS);
  EXPECT_EQ(back, zeros) << "programming only clears bits";
  EXPECT_NE(SunplusFlashRead(device, 0, back.data(), 42), EFI_SUCCESS) << "a request shorter than the control";
  ASSERT_EQ(SunplusEraseSector(device, 0), EFI_SUCCESS);
  ASSERT_EQ(SunplusFlashRead(device, 0, back.data(), 256), EFI_SUCCESS);
  EXPECT_EQ(back, ones);

  camera->spiCommands.clear();
  auto spi = [&](std::vector<UINT8> command) {
    SunplusWriteRegister(device, 0x2C25, 0x10);
    for (UINT8 b : command) SunplusWriteRegister(device, 0x2C24, b);
    SunplusWriteRegister(device, 0x2C26, static_cast<UINT8>(command.size()));
    SunplusWriteRegister(device, 0x2C27, 0);
    SunplusWriteRegister(device, 0x2C25, 0x01);
  };
  spi({0x01, 0x1C, 0x00});
  EXPECT_EQ(camera->FlashStatus(), 0) << "no write enable: ignored";
  spi({0x06});
  spi({0x01, 0x1C, 0x00});
  EXPECT_EQ(camera->FlashStatus(), 0x1C);
  UINT8 control = 0;
  SunplusReadRegister(device, 0x2C25, &control);
  EXPECT_EQ(control & 0x80, 0x80) << "busy with the status write";
  spi({0x01, 0x00, 0x00});
  EXPECT_EQ(camera->FlashStatus(), 0x1C) << "the latch cleared after the write";
  EXPECT_NE(SunplusFlashRead(device, 0, back.data(), 256), EFI_SUCCESS) << "a flash request while busy stalls";
  ASSERT_EQ(SunplusWaitIdle(device), EFI_SUCCESS);
  ASSERT_EQ(SunplusFlashWrite(device, 0, zeros.data(), 256), EFI_SUCCESS);
  ASSERT_EQ(SunplusFlashRead(device, 0, back.data(), 256), EFI_SUCCESS);
  EXPECT_EQ(back, ones) << "block protection keeps the array";
  SunplusClose(&device);
}

// Status writes, erases and programs keep the engine busy: the driver polls every 20 ms
// until it is idle, and gives up after 5 s.
TEST(SunplusProgramming, BusyFlashIsWaitedForAndOneThatStaysBusyTimesOut) {
  {
    host::SunplusControllerConfig config = ClassJ();
    config.sectorEraseUs = 100'000;
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const UINT64 start = run.boot.platform->Now();
    const Image image = ClassJImage(kVid, kPid, 0x0300);
    ASSERT_EQ(UpdateDirect(image), EFI_SUCCESS);
    EXPECT_GE(run.boot.platform->Now() - start, 7u * 1'000'000u) << "six sectors of 100 ms, and the placeholder's";
    EXPECT_TRUE(std::equal(image.begin() + 3, image.end(), camera->Flash().begin() + 3));
  }
  struct Case {
    const char* name;
    std::function<void(host::SunplusControllerConfig&)> setUp;
    unsigned erases;
  };
  const Case cases[] = {
      {"StatusWrite", [](host::SunplusControllerConfig& c) { c.statusWriteUs = 10'000'000; }, 0},
      {"Erase", [](host::SunplusControllerConfig& c) { c.sectorEraseUs = 10'000'000; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SunplusControllerConfig config = ClassN();
    c.setUp(config);
    auto camera = std::make_shared<host::SunplusController>(config);
    UpdateBoot run(camera);
    const UINT64 start = run.boot.platform->Now();
    EXPECT_EQ(UpdateDirect(ClassNImage(kVid, kPid, 0x0300)), EFI_TIMEOUT);
    EXPECT_GE(run.boot.platform->Now() - start, 50'000'000u) << "polled every 20 ms for 5 s";
    EXPECT_EQ(camera->sectorErases, c.erases);
    EXPECT_EQ(camera->flashWrites, 0u);
  }
}

}  // namespace

namespace {

// The configuration a camera model reports is what a UVC camera reports: every length adds
// up, and the extension unit carries its GUID and a control bit per selector.
TEST(SunplusControllerModel, ReportsTheDescriptorsOfAUvcCamera) {
  auto camera = std::make_shared<host::SunplusController>(ClassJ());
  const std::vector<UINT8>& c = camera->Configuration();
  ASSERT_GE(c.size(), 9u);
  EXPECT_EQ(c[2] | (c[3] << 8), static_cast<int>(c.size()));
  size_t vcClassBytes = 0, declaredVc = 0, interfaces = 0, endpoints = 0;
  bool association = false, unit = false, inVideoControl = false;
  for (size_t at = 0; at < c.size(); at += c[at]) {
    ASSERT_GE(c[at], 2u);
    ASSERT_LE(at + c[at], c.size());
    const UINT8 type = c[at + 1];
    if (type == 0x0B) association = c[at + 4] == 0x0E && c[at + 3] == 2;
    if (type == USB_DESC_TYPE_INTERFACE) {
      ++interfaces;
      inVideoControl = c[at + 6] == 0x01;
    }
    if (type == USB_DESC_TYPE_ENDPOINT) ++endpoints;
    if (type == 0x24 && inVideoControl) {
      vcClassBytes += c[at];
      if (c[at + 2] == 0x01) declaredVc = c[at + 5] | (c[at + 6] << 8);
      if (c[at + 2] == 0x06) {
        unit = c[at + 3] == 3 && std::memcmp(&c[at + 4], &host::SUNPLUS_UNIT_GUID, 16) == 0 && c[at + 20] == 12;
        EXPECT_EQ(c[at + 24] & 0x06, 0x06) << "selectors 2 and 3";
      }
    }
  }
  EXPECT_TRUE(association);
  EXPECT_TRUE(unit);
  EXPECT_EQ(declaredVc, vcClassBytes) << "the video-control header's total length";
  EXPECT_EQ(interfaces, 3u);
  EXPECT_EQ(endpoints, 2u);
}

}  // namespace
