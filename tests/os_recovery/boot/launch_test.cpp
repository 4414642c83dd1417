// Starting the recovery agent from a real RAM-disk volume: the boot option it becomes, the
// largest graphics mode, the request data it may receive, and what happens when the
// option cannot be built.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/boot/boot_option.h"
#include "os_recovery/boot/short_form_path.h"
#include "os_recovery/boot/launch.h"
#include "os_recovery/disk/ram_disk.h"
#include "os_recovery/run/recovery_steps.h"
#include "platform/host/boot_path/boot_path_services.h"
#include "platform/host/components/pcd_service.h"
#include "platform/host/storage/storage_stack.h"
#include "tests/os_recovery/boot/boot_test_support.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "tests/storage/storage_test_support.h"
#include "velk/os_recovery.h"
#include "velk/recovery_network.h"

namespace {

constexpr EFI_GUID kProbeGuid = {0x5f0e47a1, 0x2b1c, 0x4d3e, {0x9a, 0x61, 0x0c, 0x7b, 0x3e, 0x52, 0x81, 0x44}};

// ---- A display with chosen modes -----------------------------------------------------------
struct FakeDisplay {
  EFI_GRAPHICS_OUTPUT_PROTOCOL protocol;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode;
  std::vector<std::pair<UINT32, UINT32>> modes;
  std::vector<UINT32> setModes;
};
FakeDisplay* gDisplay = nullptr;

EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL*, UINT32 number, UINTN* size,
                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
  if (number >= gDisplay->modes.size()) return EFI_INVALID_PARAMETER;
  auto* made = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION*>(AllocateZeroPool(sizeof(**info)));
  made->HorizontalResolution = gDisplay->modes[number].first;
  made->VerticalResolution = gDisplay->modes[number].second;
  *info = made;
  *size = sizeof(*made);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL*, UINT32 number) {
  gDisplay->setModes.push_back(number);
  gDisplay->mode.Mode = number;
  return EFI_SUCCESS;
}

class LaunchTest : public RecoveryLaunchTest {
 protected:
  LaunchTest() { stack = host::InstallStorageStack(*platform); }
  ~LaunchTest() override {
    if (displayHandle != nullptr)
      gBS->UninstallProtocolInterface(displayHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &display.protocol);
    gDisplay = nullptr;
    dialog.reset();
    consoles.reset();
    stack.reset();
  }

  void InstallDisplay(std::vector<std::pair<UINT32, UINT32>> modes) {
    display.modes = std::move(modes);
    display.mode = {static_cast<UINT32>(display.modes.size()), 0};
    display.protocol = {QueryMode, SetMode, nullptr, &display.mode};
    gDisplay = &display;
    displayHandle = consoles->ConsoleOutHandle();
    ASSERT_EQ(gBS->InstallProtocolInterface(&displayHandle, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                            &display.protocol),
              EFI_SUCCESS);
  }

  // The RAM-disk volume with the probe agent as \efi\boot\bootx64.efi.
  EFI_HANDLE VolumeWithAgent() {
    EFI_HANDLE partition = nullptr;
    EXPECT_EQ(CreateRamDiskVolume(&partition), EFI_SUCCESS);
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
    EXPECT_EQ(gBS->HandleProtocol(partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs)),
              EFI_SUCCESS);
    EFI_FILE_PROTOCOL* root = nullptr;
    EXPECT_EQ(fs->OpenVolume(fs, &root), EFI_SUCCESS);
    std::ifstream in(VELK_RECOVERY_AGENT_PROBE, std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(storage_test::MakeDirectory(root, u"\\efi"), EFI_SUCCESS);
    EXPECT_EQ(storage_test::MakeDirectory(root, u"\\efi\\boot"), EFI_SUCCESS);
    EXPECT_EQ(storage_test::WriteFile(root, u"\\efi\\boot\\bootx64.efi", image), EFI_SUCCESS);
    root->Close(root);
    return partition;
  }

  // What the probe agent recorded: its load options, or nullopt when it did not run.
  std::optional<std::vector<UINT8>> AgentLoadOptions() {
    UINTN size = 0;
    UINT8 probe;
    if (gRT->GetVariable(u"ProbeLoadOptions", &kProbeGuid, nullptr, &size, &probe) != EFI_BUFFER_TOO_SMALL)
      return std::nullopt;
    std::vector<UINT8> bytes(size);
    gRT->GetVariable(u"ProbeLoadOptions", &kProbeGuid, nullptr, &size, bytes.data());
    return std::vector<UINT8>(bytes.begin() + 1, bytes.end());
  }

  std::unique_ptr<host::StorageStack> stack;
  FakeDisplay display{};
  EFI_HANDLE displayHandle = nullptr;
};

TEST_F(LaunchTest, LargestModeIsWidestThenTallestThenFirst) {
  struct Case {
    std::vector<std::pair<UINT32, UINT32>> modes;
    UINT32 chosen;
  } cases[] = {
      {{{800, 600}, {1024, 768}, {1024, 600}}, 1},
      {{{1280, 720}, {1280, 1024}, {1024, 768}}, 1},  // same width: the taller one
      {{{1920, 1080}, {1280, 1024}, {1920, 1080}}, 0},  // a full tie keeps the first
      {{{640, 480}}, 0},
  };
  for (const auto& c : cases) {
    display.modes = c.modes;
    display.mode = {static_cast<UINT32>(c.modes.size()), 0};
    display.protocol = {QueryMode, SetMode, nullptr, &display.mode};
    gDisplay = &display;
    UINT32 mode = 99;
    ASSERT_TRUE(FindLargestGraphicsMode(&display.protocol, &mode));
    EXPECT_EQ(mode, c.chosen);
  }
}

TEST_F(LaunchTest, AgentBootsFromTheRamDiskAsABootOptionOfItsOwn) {
  InstallDisplay({{800, 600}, {1280, 1024}, {1280, 720}});
  SetGlobalVariable(u"BootOrder", {0, 0, 1, 0});
  const EFI_HANDLE partition = VolumeWithAgent();
  consoles->ConsoleOutHandle();
  gST->ConOut->OutputString(gST->ConOut, u"left over");

  ASSERT_EQ(LaunchRecoveryAgent(partition), EFI_SUCCESS);
  EXPECT_EQ(AgentLoadOptions(), std::vector<UINT8>{});  // it ran, with no load options
  EXPECT_EQ(display.setModes, std::vector<UINT32>{1});
  for (const std::string& line : consoles->ScreenLines()) EXPECT_EQ(line.find("left over"), std::string::npos);

  // Boot0002: the lowest number not in BootOrder, with the partition's path and the trailer.
  EXPECT_EQ(*GlobalVariable(u"BootCurrent"), (std::vector<UINT8>{2, 0}));
  BOOT_LOAD_OPTION written;
  ASSERT_EQ(ReadLoadOptionVariable(u"Boot0002", &written), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(written.Description), u"\\efi\\boot\\bootx64.efi");
  EXPECT_EQ(written.Attributes, LOAD_OPTION_ACTIVE);
  EXPECT_EQ(written.OptionalDataSize, 0u);
  EXPECT_EQ(written.Trailer.ClassFlags, 0u);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expected(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  ASSERT_EQ(GetDevicePathSize(written.FilePath), GetDevicePathSize(expected.Get()));
  EXPECT_EQ(std::memcmp(written.FilePath, expected.Get(), GetDevicePathSize(expected.Get())), 0);
  FreeLoadOption(&written);
  EXPECT_TRUE(gLoggedRecoveryErrors.empty());
}

TEST_F(LaunchTest, BootGoesOnWithoutGraphicsOutputAndLeavesNoPoolBehind) {
  const EFI_HANDLE partition = VolumeWithAgent();
  const size_t before = platform->OutstandingPoolAllocations();
  ASSERT_EQ(LaunchRecoveryAgent(partition), EFI_SUCCESS);
  EXPECT_TRUE(AgentLoadOptions());
  EXPECT_EQ(platform->OutstandingPoolAllocations(), before);
}

TEST_F(LaunchTest, RequestDataIsHandedOverBehindItsTag) {
  const EFI_HANDLE partition = VolumeWithAgent();
  for (UINTN i = 0; i < 32; ++i) mRecoveryRequestData[i] = static_cast<UINT8>(0x40 + i);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  struct Case {
    std::vector<UINT8> optional;
    bool handsOver;
  } cases[] = {{{0xF0, 0x00}, true}, {{0x11, 0x0F}, true}, {{0x12, 0x0F}, false}, {{0xF0, 0x00, 0x00}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.optional.size());
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, 9, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"agent", path.Get(),
                                   c.optional.data(), static_cast<UINT32>(c.optional.size())),
              EFI_SUCCESS);
    BootLoadOption(&option);
    EXPECT_EQ(option.Status, EFI_SUCCESS);
    std::vector<UINT8> expected = c.optional;
    if (c.handsOver) expected.insert(expected.end(), mRecoveryRequestData, mRecoveryRequestData + 32);
    EXPECT_EQ(AgentLoadOptions(), expected);
    FreeLoadOption(&option);
  }
}

TEST_F(LaunchTest, AShortFormPathFromItsPartitionNodeBoots) {
  const EFI_HANDLE partition = VolumeWithAgent();
  const EFI_DEVICE_PATH_PROTOCOL* full = DevicePathFromHandle(partition);
  const EFI_DEVICE_PATH_PROTOCOL* node = FindDevicePathNode(full, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  ASSERT_NE(node, nullptr);
  EFI_DEVICE_PATH_PROTOCOL end;
  SetDevicePathEndNode(&end);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> partitionOnly(AppendDevicePathNode(&end, node));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> file(CreateFilePathNode(u"\\efi\\boot\\bootx64.efi"));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> shortForm(AppendDevicePathNode(partitionOnly.Get(), file.Get()));
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, 3, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"short", shortForm.Get(), nullptr,
                                 0),
            EFI_SUCCESS);
  BootLoadOption(&option);
  EXPECT_EQ(option.Status, EFI_SUCCESS);
  EXPECT_TRUE(AgentLoadOptions());
  FreeLoadOption(&option);
}

TEST_F(LaunchTest, AnAgentListedAsDisabledIsRefused) {
  const EFI_HANDLE partition = VolumeWithAgent();
  SetPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, boot_test::Bytes(boot_test::MakeTable({{9, 0}}, {1})));
  SetPlatformVariable(VELK_BOOT_OPTIONS_NAME, std::vector<UINT8>(6, 1));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, 9, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"\\efi\\boot\\bootx64.efi",
                                 path.Get(), nullptr, 0),
            EFI_SUCCESS);
  BootLoadOption(&option);
  EXPECT_EQ(option.Status, EFI_UNSUPPORTED);
  EXPECT_FALSE(AgentLoadOptions());
  FreeLoadOption(&option);
}

TEST_F(LaunchTest, AnOptionThatCannotBeBuiltIsLoggedAndReturned) {
  EXPECT_EQ(LaunchRecoveryAgent(nullptr), EFI_INVALID_PARAMETER);
  EFI_HANDLE bare = nullptr;
  int marker = 0;
  const EFI_GUID someProtocol = {0x1b2d4e10, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
  ASSERT_EQ(gBS->InstallProtocolInterface(&bare, &someProtocol, EFI_NATIVE_INTERFACE, &marker), EFI_SUCCESS);
  EXPECT_EQ(LaunchRecoveryAgent(bare), EFI_INVALID_PARAMETER);  // a handle without a device path
  EXPECT_EQ(gLoggedRecoveryErrors, (std::vector<UINT8>{5, 5}));
  EXPECT_FALSE(AgentLoadOptions());
}

int gStackStarts = 0;
VOID EFIAPI StartStack() { ++gStackStarts; }

TEST_F(LaunchTest, NetworkPathsStartTheNetworkStackAndAFailedBootStillSucceeds) {
  // A partition reached over IPv4 with no file system behind it: the image cannot load.
  const std::vector<UINT8> path = boot_test::MakePath(boot_test::PathKind::Ipv4);
  std::vector<UINT8> devicePath(path.begin(), path.end());
  // Cut off the file node: the handle's own path ends after the IPv4 node.
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> full(DuplicateDevicePath(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(devicePath.data())));
  EFI_DEVICE_PATH_PROTOCOL* last = LastDevicePathNode(full.Get());
  SetDevicePathEndNode(last);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, full.Get()),
            EFI_SUCCESS);
  NETWORK_STACK_START_PROTOCOL start = {StartStack};
  EFI_HANDLE startHandle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&startHandle, &NETWORK_STACK_START_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          &start),
            EFI_SUCCESS);
  gStackStarts = 0;
  EXPECT_EQ(LaunchRecoveryAgent(handle), EFI_SUCCESS);
  EXPECT_EQ(gStackStarts, 1);
  EXPECT_TRUE(gLoggedRecoveryErrors.empty());
  gBS->UninstallProtocolInterface(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, full.Get());
  gBS->UninstallProtocolInterface(startHandle, &NETWORK_STACK_START_PROTOCOL_GUID, &start);
}

// Before a boot-category option boots, the bins of the next boot grow to what this boot
// used (a quarter more, at least 4 pages) and the rest stay; the reset follows a change only
// when the platform asks for it; after the image returns the logo is forgotten.
TEST_F(LaunchTest, TheBootGrowsTheMemoryBinsThatWereTooSmallAndForgetsTheLogo) {
  const EFI_HANDLE partition = VolumeWithAgent();
  host::PcdDatabase& pcds = host::InstallPcdService(*platform);
  host::BootLogo& logo = host::InstallBootLogo(*platform);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  const std::vector<EFI_MEMORY_TYPE_INFORMATION> bins = {
      {EfiBootServicesData, 1}, {EfiRuntimeServicesData, 0x40000}, {EfiACPIMemoryNVS, 0}, {EfiMaxMemoryType, 0}};
  const struct {
    const char* name;
    bool updates;   // PCD 551
    bool resets;    // the dynamic-ex token after a change
    UINT32 attributes;
    bool written;
  } cases[] = {{"update and reset", true, true, LOAD_OPTION_ACTIVE, true},
               {"update without reset", true, false, LOAD_OPTION_ACTIVE, true},
               {"no update", false, true, LOAD_OPTION_ACTIVE, false},
               {"an application option", true, true, LOAD_OPTION_ACTIVE | 0x100u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(gRT->SetVariable(EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID,
                               EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                               bins.size() * sizeof(bins[0]), bins.data()),
              EFI_SUCCESS);
    auto memoryTypes = host::InstallMemoryTypeInformation(*platform);  // this boot's bins are these
    ASSERT_TRUE(memoryTypes->FromVariable());
    pcds.Define(nullptr, RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN, host::PcdWidth::Boolean, c.updates);
    pcds.Define(&MEMORY_TYPE_RESET_PCD_TOKEN_SPACE_GUID, MEMORY_TYPE_RESET_PCD_TOKEN, host::PcdWidth::Boolean, c.resets);
    const size_t logoCalls = logo.Calls().size();
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, 9, LoadOptionTypeBoot, c.attributes, u"agent", path.Get(), nullptr, 0),
              EFI_SUCCESS);
    const UINT32 usedBefore = memoryTypes->Current()[0].NumberOfPages;
    const std::optional<EFI_RESET_TYPE> reset = ResetDuring([&] { BootLoadOption(&option); });
    const bool resets = c.written && c.resets;
    EXPECT_EQ(reset, resets ? std::optional<EFI_RESET_TYPE>(EfiResetCold) : std::nullopt);

    std::vector<EFI_MEMORY_TYPE_INFORMATION> stored(8);
    UINTN size = stored.size() * sizeof(stored[0]);
    ASSERT_EQ(gRT->GetVariable(EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID, nullptr,
                               &size, stored.data()),
              EFI_SUCCESS);
    ASSERT_EQ(size, bins.size() * sizeof(bins[0]));
    if (c.written) {
      // Boot-services data: this boot used far more than the one page of its bin.
      EXPECT_GE(stored[0].NumberOfPages, usedBefore + usedBefore / 4);
      EXPECT_LE(stored[0].NumberOfPages, memoryTypes->Current()[0].NumberOfPages * 5 / 4);
    } else {
      EXPECT_EQ(stored[0].NumberOfPages, 1u);
    }
    EXPECT_EQ(stored[1].NumberOfPages, 0x40000u) << "a bin large enough stays";
    EXPECT_EQ(stored[2].NumberOfPages, 0u) << "an unused type stays at nothing";
    EXPECT_EQ(stored[3].Type, UINT32(EfiMaxMemoryType));
    // The logo is forgotten once the image returned (not when the machine reset before it).
    ASSERT_EQ(logo.Calls().size(), logoCalls + (resets ? 0 : 1));
    if (!resets) {
      EXPECT_TRUE(logo.Calls().back().cleared);
      EXPECT_TRUE(AgentLoadOptions());
    }
    FreeLoadOption(&option);
  }
}

// Without the bins of a previous boot (a first boot) the variable is written as this boot
// used memory, and no reset is asked for when nothing changed.
TEST_F(LaunchTest, AFirstBootWritesTheMemoryBinsItStartedWith) {
  const EFI_HANDLE partition = VolumeWithAgent();
  host::PcdDatabase& pcds = host::InstallPcdService(*platform);
  pcds.Define(nullptr, RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN, host::PcdWidth::Boolean, TRUE);
  pcds.Define(&MEMORY_TYPE_RESET_PCD_TOKEN_SPACE_GUID, MEMORY_TYPE_RESET_PCD_TOKEN, host::PcdWidth::Boolean, TRUE);
  host::MemoryTypeOptions options;
  options.defaults = {{EfiACPIMemoryNVS, 0x80}};  // large enough: nothing grows
  auto memoryTypes = host::InstallMemoryTypeInformation(*platform, options);
  EXPECT_FALSE(memoryTypes->FromVariable());
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, 9, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"agent", path.Get(), nullptr, 0),
            EFI_SUCCESS);
  EXPECT_EQ(ResetDuring([&] { BootLoadOption(&option); }), std::nullopt);
  EXPECT_EQ(option.Status, EFI_SUCCESS);
  EFI_MEMORY_TYPE_INFORMATION stored[2] = {};
  UINTN size = sizeof(stored);
  ASSERT_EQ(gRT->GetVariable(EFI_MEMORY_TYPE_INFORMATION_VARIABLE_NAME, &EFI_MEMORY_TYPE_INFORMATION_GUID, nullptr,
                             &size, stored),
            EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(stored));
  EXPECT_EQ(stored[0].Type, UINT32(EfiACPIMemoryNVS));
  EXPECT_EQ(stored[0].NumberOfPages, 0x80u);
  FreeLoadOption(&option);
}

// "HDDP": the partitions short-form paths were expanded to, most recent first. A path found
// by the scan goes first, one found in the cache moves there; absent partitions stay behind
// it and the cache keeps at most its limit.
TEST_F(LaunchTest, ShortFormPathsAreExpandedThroughThePartitionCache) {
  const EFI_HANDLE partition = VolumeWithAgent();
  const EFI_DEVICE_PATH_PROTOCOL* full = DevicePathFromHandle(partition);
  const EFI_DEVICE_PATH_PROTOCOL* node = FindDevicePathNode(full, MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP);
  ASSERT_NE(node, nullptr);
  const UINTN nodeSize = DevicePathNodeLength(node);
  const std::vector<UINT8> real(reinterpret_cast<const UINT8*>(full),
                                reinterpret_cast<const UINT8*>(full) + GetDevicePathSize(full) - 4);
  // A partition that is not present: a vendor node, then the same or another hard-drive node.
  auto absent = [&](UINT8 vendorByte, bool sameNode = false) {
    std::vector<UINT8> path = {0x01, 0x04, 0x14, 0x00};
    path.resize(0x14, vendorByte);
    const UINT8* hd = reinterpret_cast<const UINT8*>(node);
    path.insert(path.end(), hd, hd + nodeSize);
    if (!sameNode) path.back() ^= 0xFF;  // another partition signature
    return path;
  };
  const std::vector<UINT8> other = absent(0x77);
  auto cacheOf = [](const std::vector<std::vector<UINT8>>& paths) {
    std::vector<UINT8> bytes;
    for (size_t i = 0; i < paths.size(); ++i) {
      bytes.insert(bytes.end(), paths[i].begin(), paths[i].end());
      const std::vector<UINT8> end = {0x7F, static_cast<UINT8>(i + 1 == paths.size() ? 0xFF : 0x01), 0x04, 0x00};
      bytes.insert(bytes.end(), end.begin(), end.end());
    }
    return bytes;
  };
  auto storedCache = [] {
    std::vector<UINT8> bytes(4096);
    UINTN size = bytes.size();
    if (EFI_ERROR(gRT->GetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID, nullptr, &size, bytes.data())))
      size = 0;
    bytes.resize(size);
    return bytes;
  };
  auto setCache = [](const std::vector<UINT8>& bytes) {
    ASSERT_EQ(gRT->SetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID,
                               EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, bytes.size(), bytes.data()),
              EFI_SUCCESS);
  };
  EFI_DEVICE_PATH_PROTOCOL end;
  SetDevicePathEndNode(&end);
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> partitionOnly(AppendDevicePathNode(&end, node));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> file(CreateFilePathNode(u"\\efi\\boot\\bootx64.efi"));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> shortForm(AppendDevicePathNode(partitionOnly.Get(), file.Get()));
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expected(FileDevicePath(partition, u"\\efi\\boot\\bootx64.efi"));
  auto expand = [&] {
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> expanded(ExpandShortFormPath(shortForm.Get()));
    ASSERT_TRUE(expanded);
    ASSERT_EQ(GetDevicePathSize(expanded.Get()), GetDevicePathSize(expected.Get()));
    EXPECT_EQ(std::memcmp(expanded.Get(), expected.Get(), GetDevicePathSize(expected.Get())), 0);
  };

  std::vector<std::vector<UINT8>> many;
  for (int i = 0; i < 14; ++i) many.push_back(absent(static_cast<UINT8>(0x10 + i)));
  std::vector<std::vector<UINT8>> kept = {real};
  kept.insert(kept.end(), many.begin(), many.begin() + PARTITION_PATH_CACHE_LIMIT - 1);
  const struct {
    const char* name;
    std::optional<std::vector<std::vector<UINT8>>> before;  // nullopt: no cache
    std::vector<std::vector<UINT8>> after;
  } cases[] = {
      {"no cache: the scan finds it", std::nullopt, {real}},
      {"found in the cache, moved to the front", {{other, real}}, {real, other}},
      {"a remembered partition with the node that is gone stays behind", {{absent(0x55, true), other}},
       {real, absent(0x55, true), other}},
      {"at most the limit", many, kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before)
      setCache(cacheOf(*c.before));
    else
      gRT->SetVariable(PARTITION_PATH_CACHE_NAME, &PARTITION_PATH_CACHE_GUID, 0, 0, nullptr);
    expand();
    EXPECT_EQ(storedCache(), cacheOf(c.after));
  }
}

}  // namespace
