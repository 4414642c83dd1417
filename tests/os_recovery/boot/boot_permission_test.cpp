// The boot-permission policy: the platform table's disabled entries, USB paths, class-1
// options, the blocked bit, and the fall-back to the path tests when the tables are missing.
#include <gtest/gtest.h>

#include "lib/globals.h"
#include "os_recovery/boot/boot_option.h"
#include "os_recovery/boot/boot_permission.h"
#include "tests/os_recovery/boot/boot_test_support.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "velk/platform_variables.h"

namespace {

using boot_test::PathKind;

enum class Tables { None, OrderOnly, UsbAndClass1Off, UsbOn, Class1On };

struct PermissionCase {
  const char* what;
  Tables tables;
  PathKind path;
  UINT32 classFlags;
  bool listedDisabled;
  bool allowed;
};

class BootPermissionTest : public RecoveryLaunchTest {
 protected:
  void Prepare(Tables tables) {
    // A new boot: the tables are read once per boot.
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
    gRT->SetVariable(VELK_UEFI_BOOT_ORDER_NAME, &PLATFORM_VARIABLE_GUID, 0, 0, nullptr);
    gRT->SetVariable(VELK_BOOT_OPTIONS_NAME, &PLATFORM_VARIABLE_GUID, 0, 0, nullptr);
    if (tables == Tables::None) return;
    SetPlatformVariable(VELK_UEFI_BOOT_ORDER_NAME, boot_test::Bytes(boot_test::MakeTable({{7, 0}, {8, 1}}, {1, 2})));
    if (tables == Tables::OrderOnly) return;
    std::vector<UINT8> options(6, 0);
    if (tables == Tables::UsbOn) options[VELK_BOOT_OPTIONS_USB_BOOT] = 1;
    if (tables == Tables::Class1On) options[VELK_BOOT_OPTIONS_RESTRICTED_CLASS] = 1;
    SetPlatformVariable(VELK_BOOT_OPTIONS_NAME, options);
  }
};

TEST_F(BootPermissionTest, PolicyTable) {
  const PermissionCase cases[] = {
      {"disk, class 0", Tables::None, PathKind::Disk, 0, false, true},
      {"disk, class 2", Tables::None, PathKind::Disk, 2 << 3, false, true},
      {"class 1 without tables", Tables::None, PathKind::Disk, 1 << 3, false, false},
      {"class 1 over IPv4", Tables::None, PathKind::Ipv4, 1 << 3, false, true},
      {"class 1, byte 4 set", Tables::Class1On, PathKind::Disk, 1 << 3, false, true},
      {"class 1, byte 4 clear", Tables::UsbAndClass1Off, PathKind::Disk, 1 << 3, false, false},
      {"class 1 bits among others", Tables::None, PathKind::Disk, (1 << 3) | 0x3, false, false},
      {"USB without tables", Tables::None, PathKind::Usb, 0, false, false},
      {"USB, byte 5 clear", Tables::UsbAndClass1Off, PathKind::Usb, 0, false, false},
      {"USB, byte 5 set", Tables::UsbOn, PathKind::Usb, 0, false, true},
      {"USB class node, byte 5 clear", Tables::UsbAndClass1Off, PathKind::UsbClass, 0, false, false},
      {"USB over IPv6", Tables::None, PathKind::UsbOverIpv6, 0, false, true},
      {"USB overrides class 1", Tables::UsbOn, PathKind::Usb, 1 << 3, false, true},
      {"listed and disabled", Tables::UsbOn, PathKind::Disk, 0, true, false},
      {"listed disabled, one table missing", Tables::OrderOnly, PathKind::Disk, 0, true, true},
      {"blocked bit", Tables::None, PathKind::Disk, 1u << 27, false, false},
      {"blocked bit on a USB option that may boot", Tables::UsbOn, PathKind::Usb, 1u << 27, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.tables);
    const std::vector<UINT8> path = boot_test::MakePath(c.path);
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, c.listedDisabled ? 7 : 8, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"x",
                                   reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()), nullptr, 0),
              EFI_SUCCESS);
    option.Trailer.ClassFlags = c.classFlags;
    EXPECT_EQ(BootOptionPermitted(&option), c.allowed);
    FreeLoadOption(&option);
  }
}

TEST_F(BootPermissionTest, RefusedAndLegacyOptionsBootNothing) {
  Prepare(Tables::UsbAndClass1Off);
  const std::vector<UINT8> usb = boot_test::MakePath(PathKind::Usb);
  const std::vector<UINT8> legacy = boot_test::MakePath(PathKind::Legacy);
  for (const auto* path : {&usb, &legacy}) {
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, 8, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"x",
                                   reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path->data()), nullptr, 0),
              EFI_SUCCESS);
    BootLoadOption(&option);
    EXPECT_EQ(option.Status, EFI_UNSUPPORTED);
    FreeLoadOption(&option);
  }
  EXPECT_FALSE(GlobalVariable(u"BootCurrent"));

  BOOT_LOAD_OPTION pathless;
  ASSERT_EQ(InitializeLoadOption(&pathless, 8, LoadOptionTypeBoot, LOAD_OPTION_ACTIVE, u"x", nullptr, nullptr, 0),
            EFI_SUCCESS);
  BootLoadOption(&pathless);
  EXPECT_EQ(pathless.Status, EFI_INVALID_PARAMETER);
  FreeLoadOption(&pathless);
}

}  // namespace
