// The OsRecoveryDxe image itself, loaded and started as the platform's dispatcher does, with
// every module real: what it publishes, and a recovery that falls back to the local service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "lib/globals.h"
#include "platform/host/components/components.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "platform/host/recovery_services/recovery_services.h"
#include "platform/host/smm/smm_model.h"
#include "velk/os_recovery.h"
#include "velk/platform_variables.h"

namespace {

struct ImageBoot {
  ImageBoot() : platform(std::make_unique<host::Platform>()) {
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
    host::InstallHiiServices(*platform);
    host::ComponentOptions components;
    components.stringProvider = false;
    host::InstallSetupUiComponents(*platform, components);
    host::InstallSmm(*platform);
    local = &host::InstallLocalRecovery(*platform);
    host::InstallRecoveryCancel(*platform);
    host::InstallStatusCodeSink(*platform);
    host::InstallRecoverySmmHandler(*platform);
    host::RecoveryDialogOptions dialogs;
    dialogs.dialogBracket = dialogs.codeConfirm = false;
    host::InstallRecoveryDialogs(*platform, dialogs);
  }
  EFI_STATUS Load() {
    const char* buildDir = std::getenv("VELK_BUILD_DIR");
    if (buildDir == nullptr) return EFI_NOT_FOUND;
    return platform->LoadAndStartDriver(std::filesystem::path(buildDir) / "drivers" / "OsRecoveryDxe.so");
  }
  void SetVariable(const CHAR16* name, const EFI_GUID& guid, std::vector<UINT8> value) {
    ASSERT_EQ(gRT->SetVariable(name, &guid, 7, value.size(), value.data()), EFI_SUCCESS);
  }
  std::unique_ptr<host::Platform> platform;
  host::LocalRecoveryService* local = nullptr;
};

TEST(OsRecoveryImage, PublishesTheProtocolStringsAndLabels) {
  ImageBoot boot;
  ASSERT_EQ(boot.Load(), EFI_SUCCESS);
  VOID* protocol = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, &protocol), EFI_SUCCESS);
  size_t lists = 0;
  for (const host::HiiPackageListInfo& list : host::ListHiiPackageLists(*boot.platform))
    lists += list.guid == OS_RECOVERY_FILE_GUID;
  EXPECT_EQ(lists, 1u);
  EXPECT_TRUE(host::CurrentLabelFilter().IsRegistered(u"RK_AED"));
}

TEST(OsRecoveryImage, RunWithoutConfigurationFallsBackToTheLocalRecovery) {
  ImageBoot boot;
  boot.SetVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, {1, 1, 0, 0});
  boot.SetVariable(u"AEDFactoryConfigFlags", EMBEDDED_DEVICE_FLAGS_GUID, {0});
  ASSERT_EQ(boot.Load(), EFI_SUCCESS);
  OS_RECOVERY_PROTOCOL* recovery = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&recovery)), EFI_SUCCESS);
  UINT8 data[32] = {7};
  try {
    recovery->StartRecovery(3, data);
    FAIL() << "the run ends in a reset";
  } catch (const host::ResetRequest& reset) {
    EXPECT_EQ(reset.type, EfiResetCold);
  }
  // Trigger accepted, run started, run finished without a source.
  std::vector<UINT8> commands;
  for (const host::SmmMessageRecord& message : host::CurrentSmm().Messages()) commands.push_back(message.request.at(12));
  EXPECT_EQ(commands, (std::vector<UINT8>{5, 6, 8}));
  ASSERT_EQ(boot.local->Calls().size(), 1u);
  EXPECT_EQ(boot.local->Calls()[0].trigger, 3u);
  EXPECT_EQ(boot.local->Calls()[0].requestData[0], 7);
  UINT32 status = 0xFFFFFFFF;
  UINTN size = sizeof(status);
  ASSERT_EQ(gRT->GetVariable(u"OsRecoveryStatus", &RECOVERY_STATUS_GUID, nullptr, &size, &status), EFI_SUCCESS);
  EXPECT_EQ(status, 0u) << "cleared before the local recovery";
}

}  // namespace
