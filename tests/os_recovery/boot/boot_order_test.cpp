// "BootOrder" deletion kept in step with the platform table, numbers for new options, and
// the boot-order clean-up that moves embedded-device entries to the end.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/boot/boot_order.h"
#include "os_recovery/boot/variable_write_report.h"
#include "os_recovery/run/recovery_steps.h"
#include "platform/host/recovery_services/recovery_services.h"
#include "tests/os_recovery/boot/boot_test_support.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "uefi/protocol/device_path.h"
#include "velk/embedded_device.h"
#include "velk/os_recovery.h"

namespace {

using boot_test::MakePath;
using boot_test::MakeTable;
using boot_test::PathKind;

std::vector<UINT8> Order(const std::vector<UINT16>& numbers) {
  std::vector<UINT8> bytes(numbers.size() * 2);
  std::memcpy(bytes.data(), numbers.data(), bytes.size());
  return bytes;
}

VELK_UEFI_BOOT_ORDER AsTable(const std::vector<UINT8>& bytes) {
  VELK_UEFI_BOOT_ORDER table;
  EXPECT_EQ(bytes.size(), sizeof(table));
  std::memcpy(&table, bytes.data(), sizeof(table));
  return table;
}

UINT16 NumberAt(const VELK_UEFI_BOOT_ORDER& table, size_t i) {
  UINT16 n;
  std::memcpy(&n, &table.OptionNumbers[i], 2);
  return n;
}

class BootOrderTest : public RecoveryLaunchTest {
 protected:
  void WriteOption(UINT16 number, const std::vector<UINT8>& path, const char16_t* description = u"opt") {
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, number, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, description,
                                   reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()), nullptr, 0),
              EFI_SUCCESS);
    ASSERT_EQ(WriteLoadOptionVariable(&option), EFI_SUCCESS);
    FreeLoadOption(&option);
  }
};

TEST_F(BootOrderTest, DeletingTheMiddleOfThreeShiftsTheTable) {
  VELK_UEFI_BOOT_ORDER table = MakeTable({{0x10, 1}, {0x11, 0}, {0x12, 1}}, {3, 1, 2});
  table.FastBootResetArmed = 1;
  table.CleanUpDisabled = 1;
  SetPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, boot_test::Bytes(table));
  SetGlobalVariable(u"BootOrder", Order({0x12, 0x11, 0x10}));

  ASSERT_EQ(DeleteLoadOptionFromOrder(LoadOptionTypeBoot, 0x11), EFI_SUCCESS);
  EXPECT_EQ(*GlobalVariable(u"BootOrder"), Order({0x12, 0x10}));
  const VELK_UEFI_BOOT_ORDER after = AsTable(*PlatformVariable(VELK_UEFI_BOOT_ORDER_NAME));
  EXPECT_EQ(after.Count, 2);
  EXPECT_EQ(NumberAt(after, 0), 0x10);
  EXPECT_EQ(NumberAt(after, 1), 0x12);
  EXPECT_EQ(after.Enabled[0], 1);
  EXPECT_EQ(after.Enabled[1], 1);
  EXPECT_EQ(after.Order[0], 2);
  EXPECT_EQ(after.Order[1], 1);
  EXPECT_EQ(after.Order[2], 0);
  EXPECT_EQ(after.FastBootResetArmed, 1);
  EXPECT_EQ(after.CleanUpDisabled, 1);
}

TEST_F(BootOrderTest, AbsentNumbersAndDriverOptionsLeaveThePlatformTableAlone) {
  const std::vector<UINT8> table = boot_test::Bytes(MakeTable({{1, 1}, {2, 1}}, {1, 2}));
  SetPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, table);
  SetGlobalVariable(u"BootOrder", Order({1, 2}));
  EXPECT_EQ(DeleteLoadOptionFromOrder(LoadOptionTypeBoot, 5), EFI_NOT_FOUND);
  EXPECT_EQ(*GlobalVariable(u"BootOrder"), Order({1, 2}));

  SetGlobalVariable(u"DriverOrder", Order({2, 3}));
  EXPECT_EQ(DeleteLoadOptionFromOrder(LoadOptionTypeDriver, 2), EFI_SUCCESS);
  EXPECT_EQ(*GlobalVariable(u"DriverOrder"), Order({3}));
  EXPECT_EQ(*PlatformVariable(VELK_UEFI_BOOT_ORDER_NAME), table);  // Boot0002 is still listed
}

TEST_F(BootOrderTest, NewOptionsTakeAnEqualOptionsNumberOrTheLowestFreeOne) {
  SetGlobalVariable(u"BootOrder", Order({0, 1, 3}));
  SetGlobalVariable(u"BootNext", Order({2}));
  const std::vector<UINT8> disk = MakePath(PathKind::Disk);
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, LOAD_OPTION_NUMBER_NONE, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"agent",
                                 reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(disk.data()), nullptr, 0),
            EFI_SUCCESS);
  ASSERT_EQ(AssignLoadOptionNumber(&option), EFI_SUCCESS);
  EXPECT_EQ(option.OptionNumber, 4u);
  const auto written = GlobalVariable(u"Boot0004");
  ASSERT_TRUE(written);
  EXPECT_EQ(std::vector<UINT8>(written->end() - 4, written->end()), (std::vector<UINT8>{'I', 'S', 'P', 'H'}));

  // The same option again: the existing variable's number, nothing new written.
  option.OptionNumber = LOAD_OPTION_NUMBER_NONE;
  SetGlobalVariable(u"BootOrder", Order({0, 1, 3, 4}));
  ASSERT_EQ(AssignLoadOptionNumber(&option), EFI_SUCCESS);
  EXPECT_EQ(option.OptionNumber, 4u);
  EXPECT_FALSE(GlobalVariable(u"Boot0005"));
  FreeLoadOption(&option);
}

// ---- Boot-order clean-up ---------------------------------------------------------------------
constexpr UINT8 kEmbeddedDevice = 0x17, kEmbeddedFunction = 3;
EFI_STATUS EFIAPI GetLocation(UINT8* info) {
  info[EMBEDDED_DEVICE_INFO_PCI_DEVICE] = kEmbeddedDevice;
  info[EMBEDDED_DEVICE_INFO_PCI_FUNCTION] = kEmbeddedFunction;
  return EFI_SUCCESS;
}
std::vector<UINT8> gEmbeddedPrefix;
EFI_STATUS EFIAPI GetDevicePath(EFI_DEVICE_PATH_PROTOCOL** path) {
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(gEmbeddedPrefix.data());
  return EFI_SUCCESS;
}

class CleanUpTest : public BootOrderTest {
 protected:
  CleanUpTest() {
    device.GetLocation = GetLocation;
    EXPECT_EQ(gBS->InstallProtocolInterface(&deviceHandle, &EMBEDDED_DEVICE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                            &device),
              EFI_SUCCESS);
    SetPlatformVariable(VELK_BOOT_OPTIONS_NAME, std::vector<UINT8>(6, 0));
  }
  // Entries 0x20 (embedded), 0x21, 0x22 (embedded), 0x23 and a table naming them in order.
  void Prepare(UINT8 cleanUpDisabled = 0) {
    const std::vector<UINT8> embedded = MakePath(PathKind::Disk, kEmbeddedDevice, kEmbeddedFunction);
    const std::vector<UINT8> other = MakePath(PathKind::Disk, 0x1D, 0);
    WriteOption(0x20, embedded);
    WriteOption(0x21, other);
    WriteOption(0x22, embedded);
    WriteOption(0x23, other);
    VELK_UEFI_BOOT_ORDER table = MakeTable({{0x20, 1}, {0x21, 0}, {0x22, 1}, {0x23, 1}}, {4, 3, 2, 1});
    table.CleanUpDisabled = cleanUpDisabled;
    SetPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, boot_test::Bytes(table));
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());  // tables are read once per boot
  }
  void InstallTrigger() {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &BOOT_ORDER_CLEAN_UP_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                            nullptr),
              EFI_SUCCESS);
  }
  std::vector<UINT16> Numbers() {
    const VELK_UEFI_BOOT_ORDER table = AsTable(*PlatformVariable(VELK_UEFI_BOOT_ORDER_NAME));
    std::vector<UINT16> numbers;
    for (size_t i = 0; i < table.Count; ++i) numbers.push_back(NumberAt(table, i));
    return numbers;
  }
  EMBEDDED_DEVICE_PROTOCOL device = {};
  EFI_HANDLE deviceHandle = nullptr;
};

TEST_F(CleanUpTest, EmbeddedDeviceEntriesMoveBehindTheOthersOnlyInTheNumberArray) {
  Prepare();
  BootOrderCleanUpNotify(nullptr, nullptr);  // registered, but the trigger is not installed yet
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{0x20, 0x21, 0x22, 0x23}));
  InstallTrigger();
  BootOrderCleanUpNotify(nullptr, nullptr);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{0x21, 0x23, 0x20, 0x22}));
  const VELK_UEFI_BOOT_ORDER table = AsTable(*PlatformVariable(VELK_UEFI_BOOT_ORDER_NAME));
  EXPECT_EQ(std::vector<UINT8>(table.Order, table.Order + 4), (std::vector<UINT8>{4, 3, 2, 1}));
  EXPECT_EQ(std::vector<UINT8>(table.Enabled, table.Enabled + 4), (std::vector<UINT8>{1, 0, 1, 1}));
}

TEST_F(CleanUpTest, ThePlatformsDevicePathWinsOverThePciLocation) {
  Prepare();
  InstallTrigger();
  // The path protocol names the "other" controller: those entries count as embedded now.
  gEmbeddedPrefix = MakePath(PathKind::Disk, 0x1D, 0);
  gEmbeddedPrefix.resize(12 + 6);  // its ACPI and PCI nodes
  gEmbeddedPrefix.insert(gEmbeddedPrefix.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
  EMBEDDED_DEVICE_PATH_PROTOCOL pathService = {GetDevicePath};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EMBEDDED_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                          &pathService),
            EFI_SUCCESS);
  BootOrderCleanUpNotify(nullptr, nullptr);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{0x20, 0x22, 0x21, 0x23}));
  gBS->UninstallProtocolInterface(handle, &EMBEDDED_DEVICE_PATH_PROTOCOL_GUID, &pathService);
}

TEST_F(CleanUpTest, NothingMovesWhenDisabledOrWithoutTheDevice) {
  Prepare(1);
  InstallTrigger();
  BootOrderCleanUpNotify(nullptr, nullptr);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{0x20, 0x21, 0x22, 0x23}));

  Prepare();
  gBS->UninstallProtocolInterface(deviceHandle, &EMBEDDED_DEVICE_PROTOCOL_GUID, &device);
  BootOrderCleanUpNotify(nullptr, nullptr);
  EXPECT_EQ(Numbers(), (std::vector<UINT16>{0x20, 0x21, 0x22, 0x23}));
}


TEST_F(BootOrderTest, AFailedOptionWriteIsReportedWithTheVariable) {
  host::StatusCodeSink& sink = host::InstallStatusCodeSink(*platform);
  // Boot0000 exists as a volatile variable: writing it non-volatile is refused.
  ASSERT_EQ(gRT->SetVariable(u"Boot0000", &EFI_GLOBAL_VARIABLE, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                             2, "\x01\x02"),
            EFI_SUCCESS);
  const std::vector<UINT8> disk = MakePath(PathKind::Disk);
  BOOT_LOAD_OPTION option;
  ASSERT_EQ(InitializeLoadOption(&option, LOAD_OPTION_NUMBER_NONE, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"agent",
                                 reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(disk.data()), nullptr, 0),
            EFI_SUCCESS);
  EXPECT_TRUE(EFI_ERROR(AssignLoadOptionNumber(&option)));
  EXPECT_EQ(option.OptionNumber, LOAD_OPTION_NUMBER_NONE);
  FreeLoadOption(&option);

  ASSERT_FALSE(sink.Reports().empty());
  const host::StatusCodeReport& report = sink.Reports().back();
  EXPECT_EQ(report.value, BOOT_VARIABLE_WRITE_ERROR);
  EXPECT_EQ(report.type & 0xFF, EFI_ERROR_CODE);
  ASSERT_GE(report.data.size(), sizeof(BOOT_VARIABLE_WRITE_FAILURE));
  BOOT_VARIABLE_WRITE_FAILURE head;
  std::memcpy(&head, report.data.data(), sizeof(head));
  EXPECT_EQ(std::memcmp(&head.Guid, &EFI_GLOBAL_VARIABLE, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(head.Attributes, 7u);
  EXPECT_EQ(head.NameSize, sizeof(u"Boot0000"));
  EXPECT_EQ(report.data.size(), sizeof(head) + head.NameSize + head.DataSize);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(report.data.data() + sizeof(head))), u"Boot0000");
}

}  // namespace
