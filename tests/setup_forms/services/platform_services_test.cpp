// The host's SMBIOS table (walking in order and by type, adding and removing records) and
// the simulator's default machine.
#include <gtest/gtest.h>

#include "forms_boot.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "platform/host/cpu/cpu_model.h"
#include "platform/host/hii/hii_services.h"
#include "uefi/protocol/smbios.h"
#include "velk/setup_forms_platform.h"

namespace {

std::vector<std::pair<UINT8, UINT16>> Walk(EFI_SMBIOS_PROTOCOL* smbios, EFI_SMBIOS_TYPE* type) {
  std::vector<std::pair<UINT8, UINT16>> seen;
  EFI_SMBIOS_HANDLE handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* record = nullptr;
  while (!EFI_ERROR(smbios->GetNext(smbios, &handle, type, &record, nullptr)))
    seen.emplace_back(record->Type, record->Handle);
  return seen;
}

TEST(HostSmbios, WalksAddsAndRemoves) {
  FormsBoot boot;
  host::InstallSmbios(*boot.platform, {{1, 5, {}, {"a"}}, {4, 6, {}, {}}, {4, 7, {}, {"b", "c"}}});
  auto* smbios = boot.Locate<EFI_SMBIOS_PROTOCOL>(EFI_SMBIOS_PROTOCOL_GUID);
  ASSERT_NE(smbios, nullptr);
  using Seen = std::vector<std::pair<UINT8, UINT16>>;
  EXPECT_EQ(Walk(smbios, nullptr), (Seen{{1, 5}, {4, 6}, {4, 7}}));
  EFI_SMBIOS_TYPE processor = 4;
  EXPECT_EQ(Walk(smbios, &processor), (Seen{{4, 6}, {4, 7}}));

  std::vector<UINT8> bytes = host::SmbiosRecordBytes({22, 0, {0xAA}, {"x"}});
  EFI_SMBIOS_HANDLE handle = SMBIOS_HANDLE_PI_RESERVED;
  ASSERT_EQ(smbios->Add(smbios, nullptr, &handle, reinterpret_cast<EFI_SMBIOS_TABLE_HEADER*>(bytes.data())),
            EFI_SUCCESS);
  EXPECT_EQ(handle, 8) << "the next free handle";
  ASSERT_EQ(smbios->Remove(smbios, 6), EFI_SUCCESS);
  EXPECT_EQ(Walk(smbios, nullptr), (Seen{{1, 5}, {4, 7}, {22, 8}}));
  EXPECT_EQ(smbios->Remove(smbios, 6), EFI_INVALID_PARAMETER);
}

}  // namespace

namespace {

// The simulator's machine: one install call, then the driver's start-up and the trigger fill
// the System Information form.
TEST(HostSetupFormsPlatform, DefaultMachineFillsTheSystemInformation) {
  auto platform = std::make_unique<host::Platform>();
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  host::InstallCpuAccess(*platform);
  host::InstallSetupFormsPlatform(*platform);
  ASSERT_EQ(DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()), EFI_SUCCESS);
  host::InstallSysInfoTrigger(*platform);
  platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);

  VOID* interface = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&SETUP_STRING_UPDATE_PROTOCOL_GUID, nullptr, &interface), EFI_SUCCESS);
  const host::StringUpdateService& texts = host::CurrentStringUpdate();
  EXPECT_EQ(texts.Text(3), u"Velk Book 14");
  EXPECT_EQ(texts.Text(45), u"80 KB / 1280 KB / 12 MB");
  EXPECT_EQ(texts.Text(14), u"16384 MB");
  EXPECT_EQ(texts.Text(72), u"8 GB Velk Memory");
  EXPECT_EQ(texts.Text(28), u"01234 2026/03/14");
}

}  // namespace
