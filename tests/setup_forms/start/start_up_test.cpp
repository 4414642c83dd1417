// What the start-up publishes: four form-set handles with device path and configuration
// access, their package lists, the strings-only list, the two lookup protocols; and what
// a failed publication still leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "forms_boot.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "setup_forms/actions/config_access.h"
#include "setup_forms/services/platform_queries.h"
#include "uefi/protocol/device_path.h"
#include "velk/platform_mode.h"
#include "velk/setup_forms_platform.h"

namespace {

const EFI_GUID* const kRegistrationOrder[] = {&SETUP_UEFI_DRIVERS_FORMSET_GUID, &SETUP_ADVANCED_FORMSET_GUID,
                                              &SETUP_SECURITY_FORMSET_GUID, &SETUP_MAIN_FORMSET_GUID};

std::vector<UINT8> FormSetDevicePath(const EFI_GUID& guid) {
  std::vector<UINT8> path = {0x01, 0x04, 0x14, 0x00};
  const auto* bytes = reinterpret_cast<const UINT8*>(&guid);
  path.insert(path.end(), bytes, bytes + sizeof(EFI_GUID));
  path.insert(path.end(), {0x7F, 0xFF, 0x04, 0x00});
  return path;
}

TEST(SetupFormsStartUp, PublishesFourFormSetsInOrderWithTheirHandles) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  ASSERT_NE(mFormSetContexts, nullptr);

  const std::vector<host::HiiPackageListInfo> lists = host::ListHiiPackageLists(*boot.platform);
  for (UINTN i = 0; i < SetupFormSetCount; ++i) {
    SCOPED_TRACE(i);
    const SETUP_FORMSET_CONTEXT& context = mFormSetContexts[i];
    EXPECT_EQ(context.Signature, 0x49534D53u);
    EXPECT_EQ(context.FormSetGuid, *kRegistrationOrder[i]);
    EXPECT_EQ(context.ConfigAccess.ExtractConfig, &SetupFormsExtractConfig);
    EXPECT_EQ(context.ConfigAccess.RouteConfig, &SetupFormsRouteConfig);
    EXPECT_EQ(context.ConfigAccess.Callback, &SetupFormsCallback);

    VOID* path = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(context.DriverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path), EFI_SUCCESS);
    const std::vector<UINT8> expected = FormSetDevicePath(*kRegistrationOrder[i]);
    EXPECT_EQ(std::memcmp(path, expected.data(), expected.size()), 0);
    VOID* access = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(context.DriverHandle, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access), EFI_SUCCESS);
    EXPECT_EQ(access, &context.ConfigAccess);

    // The list carries strings and the form set, and belongs to the form set's handle.
    auto list = std::find_if(lists.begin(), lists.end(),
                             [&](const host::HiiPackageListInfo& l) { return l.handle == context.HiiHandle; });
    ASSERT_NE(list, lists.end());
    EXPECT_EQ(list->guid, *kRegistrationOrder[i]);
    EXPECT_EQ(list->driverHandle, context.DriverHandle);
    EXPECT_EQ(list->languages.size(), 15u);
    EXPECT_NE(std::find(list->packageTypes.begin(), list->packageTypes.end(), EFI_HII_PACKAGE_FORMS),
              list->packageTypes.end());
  }

  ASSERT_NE(mSetupFormsStringsHandle, nullptr);
  auto strings = std::find_if(lists.begin(), lists.end(),
                              [](const host::HiiPackageListInfo& l) { return l.handle == mSetupFormsStringsHandle; });
  ASSERT_NE(strings, lists.end());
  EXPECT_EQ(strings->guid, SETUP_FORMS_STRINGS_GUID);
  EXPECT_EQ(strings->driverHandle, nullptr);
  EXPECT_EQ(strings->languages.front(), "en-US");
  for (UINT8 type : strings->packageTypes) EXPECT_EQ(type, EFI_HII_PACKAGE_STRINGS);

  // Both lookup protocols on one further handle.
  const std::vector<EFI_HANDLE> lookup = boot.HandlesWith(SETUP_FORMSET_HANDLE_PROTOCOL_GUID);
  ASSERT_EQ(lookup.size(), 1u);
  EXPECT_EQ(boot.HandlesWith(SETUP_STRING_KEY_PROTOCOL_GUID), lookup);
}

// What stays allocated is what lives as long as the driver: the contexts and the four
// device paths.
TEST(SetupFormsStartUp, KeepsOnlyTheContextsAndDevicePaths) {
  FormsBoot boot;
  const size_t before = boot.platform->OutstandingPoolAllocations();
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_EQ(boot.platform->OutstandingPoolAllocations() - before, 5u);
}

TEST(SetupFormsStartUp, FormSetHandleProtocolFindsEachFormSetAndNothingElse) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  auto* protocol = boot.Locate<SETUP_FORMSET_HANDLE_PROTOCOL>(SETUP_FORMSET_HANDLE_PROTOCOL_GUID);
  ASSERT_NE(protocol, nullptr);
  for (UINTN i = 0; i < SetupFormSetCount; ++i)
    EXPECT_EQ(protocol->GetFormSetHiiHandle(kRegistrationOrder[i]), mFormSetContexts[i].HiiHandle);
  EXPECT_EQ(protocol->GetFormSetHiiHandle(&SETUP_FORMS_STRINGS_GUID), nullptr);
  EXPECT_EQ(protocol->GetFormSetHiiHandle(nullptr), nullptr);
}

TEST(SetupFormsStartUp, StringKeyLookupChecksItsArgumentsAndResolvesRows) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  auto* keys = boot.Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
  ASSERT_NE(keys, nullptr);
  EFI_HII_HANDLE handle = nullptr;
  UINT16 id = 0;
  EXPECT_EQ(keys->LookupStringKey(139, &handle, &id), EFI_INVALID_PARAMETER);
  EXPECT_EQ(keys->LookupStringKey(3, nullptr, &id), EFI_INVALID_PARAMETER);
  EXPECT_EQ(keys->LookupStringKey(3, &handle, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(keys->LookupStringKey(135, &handle, &id), EFI_NOT_FOUND);

  // Key 23 names string 156 of whichever list is first in the database.
  EFI_HII_HANDLE* all = HiiGetHiiHandles(nullptr);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(keys->LookupStringKey(23, &handle, &id), EFI_SUCCESS);
  EXPECT_EQ(handle, all[0]);
  EXPECT_EQ(id, 156);
  FreePool(all);

  // "Product Name" is a placeholder of "Main".
  ASSERT_EQ(keys->LookupStringKey(3, &handle, &id), EFI_SUCCESS);
  EXPECT_EQ(handle, mFormSetContexts[SetupFormSetMain].HiiHandle);
  EXPECT_NE(id, 0);
}

TEST(SetupFormsStartUp, EveryKeyNamesAStringOfThePublishedForms) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  auto* keys = boot.Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
  ASSERT_NE(keys, nullptr);
  for (UINT32 key = 0; key <= 131; ++key) {
    SCOPED_TRACE(key);
    EFI_HII_HANDLE handle = nullptr;
    UINT16 id = 0;
    ASSERT_EQ(keys->LookupStringKey(key, &handle, &id), EFI_SUCCESS);
    EXPECT_TRUE(host::GetHiiString(*boot.platform, handle, id, "en-US").has_value());
  }
  for (UINT32 key = 132; key <= 138; ++key) {
    EFI_HII_HANDLE handle = nullptr;
    UINT16 id = 0;
    EXPECT_EQ(keys->LookupStringKey(key, &handle, &id), EFI_NOT_FOUND) << key;
  }
}

TEST(SetupFormsStartUp, StringKeyOfAFormSetNotInTheDatabaseIsNotFound) {
  FormsBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  auto* keys = boot.Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
  ASSERT_NE(keys, nullptr);
  HiiRemovePackages(mFormSetContexts[SetupFormSetMain].HiiHandle);
  EFI_HII_HANDLE handle = reinterpret_cast<EFI_HII_HANDLE>(1);
  UINT16 id = 0;
  EXPECT_EQ(keys->LookupStringKey(3, &handle, &id), EFI_NOT_FOUND);
  EXPECT_EQ(handle, nullptr);
}

// A device path already installed makes InstallMultipleProtocolInterfaces fail for that
// form set: the rest are not published, but strings, protocols and flags are.
TEST(SetupFormsStartUp, FailedPublicationStopsTheLoopButKeepsTheRest) {
  FormsBoot boot;
  std::vector<UINT8> taken = FormSetDevicePath(SETUP_ADVANCED_FORMSET_GUID);
  EFI_HANDLE other = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&other, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, taken.data()),
            EFI_SUCCESS);
  const EFI_STATUS status = boot.Start();
  EXPECT_TRUE(EFI_ERROR(status));
  EXPECT_NE(mFormSetContexts[SetupFormSetUefiDrivers].HiiHandle, nullptr);
  EXPECT_EQ(mFormSetContexts[SetupFormSetAdvanced].HiiHandle, nullptr);
  EXPECT_EQ(mFormSetContexts[SetupFormSetSecurity].DriverHandle, nullptr);
  EXPECT_EQ(mFormSetContexts[SetupFormSetMain].DriverHandle, nullptr);
  EXPECT_NE(mSetupFormsStringsHandle, nullptr);
  EXPECT_EQ(boot.HandlesWith(SETUP_STRING_KEY_PROTOCOL_GUID).size(), 1u);
  EXPECT_TRUE(boot.Variable(u"PlatformSupport").has_value());
  EXPECT_TRUE(boot.Variable(u"SecurityMemFlags").has_value());

  // No event was armed: neither the trigger nor end of DXE does anything.
  host::InstallSmbios(*boot.platform, {{1, 1, std::vector<UINT8>(0x17, 0), {"Name"}}});
  host::InstallSysInfoTrigger(*boot.platform);
  EXPECT_TRUE(boot.stringUpdate->Texts().empty());
  EXPECT_FALSE(boot.Variable(u"VelkCpuFlags").has_value());
}

TEST(SetupFormsStartUp, ReportGateIsTakenWhenItArrivesLater) {
  FormsBootOptions options;
  options.reportGate = false;
  FormsBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_EQ(mReportGate, nullptr);
  host::InstallReportGate(*boot.platform, true);
  ASSERT_NE(mReportGate, nullptr);
  EXPECT_TRUE(mReportGate->MayReport(REPORT_GATE_RECOVERY_PROGRESS, 0, 0));
}

}  // namespace
