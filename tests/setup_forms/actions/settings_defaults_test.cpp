// The host settings service's defaults: stores merged over the form sets that declare them,
// the variables of a new machine, factory defaults written over what is stored, and custom
// defaults kept across a boot.
#include <gtest/gtest.h>

#include "platform/host/platform.h"
#include "platform/host/setup_services/setup_defaults.h"
#include "platform/host/setup_services/setup_services.h"
#include "platform/host/variables/variable_store.h"
#include "velk/platform_variables.h"

namespace {

constexpr EFI_GUID kOtherGuid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

const host::VariableRecord* Find(host::Platform& platform, const std::u16string& name, const EFI_GUID& guid) {
  return platform.Variables().Find(name, guid);
}

EFI_STATUS Call(host::SettingsService& service, host::SettingsCall call) {
  SETTINGS_REQUEST_ITEM item{SETTINGS_REQUEST_ITEM_KIND, 0, nullptr, 0, 0};
  SETTINGS_REQUEST request{1, {}, &item};
  return service.Call(call, &request);
}

}  // namespace

TEST(SetupDefaultsTest, StoresMergeOverFormSetsAndLeaveOutPerBootFlagsAndFactoryData) {
  const UINT8 sharedBytesA[] = {5, 0, 0}, sharedGivenA[] = {1, 0, 0};
  const UINT8 sharedBytesB[] = {9, 7, 0}, sharedGivenB[] = {1, 1, 0};  // byte 0 already given by A
  const UINT8 mfgBytes[] = {3, 3, 3}, allGiven[] = {1, 1, 1}, noneGiven[] = {0, 0, 0}, zeros[] = {0, 0, 0};
  const VARSTORE_DEFAULT_IMAGE a[] = {
      {u"Shared", PLATFORM_VARIABLE_GUID, 0, 3, sharedBytesA, sharedGivenA},
      {u"Shared", PLATFORM_VARIABLE_GUID, 1, 3, mfgBytes, allGiven},  // manufacturing: not used
      {u"PlatformSupport", PLATFORM_VARIABLE_GUID, 0, 3, mfgBytes, allGiven},
  };
  const VARSTORE_DEFAULT_IMAGE b[] = {
      {u"Shared", PLATFORM_VARIABLE_GUID, 0, 3, sharedBytesB, sharedGivenB},
      {u"VELK_MUD", FACTORY_DATA_GUID, 0, 3, mfgBytes, allGiven},
      {u"Plain", kOtherGuid, 0, 3, zeros, noneGiven},
  };
  const host::SetupDefaults defaults = host::DefaultsFromForms({{std::size(a), a}, {std::size(b), b}});

  ASSERT_EQ(defaults.initialVariables.size(), 3u);
  EXPECT_EQ(defaults.initialVariables[0].name, u"Shared");
  EXPECT_EQ(defaults.initialVariables[0].data, (std::vector<UINT8>{5, 7, 0}));
  EXPECT_EQ(defaults.initialVariables[1].name, u"VELK_MUD");
  EXPECT_EQ(defaults.initialVariables[2].name, u"Plain");
  ASSERT_EQ(defaults.factoryDefaults.size(), 1u) << "factory data and stores without defaults are not reset";
  EXPECT_EQ(defaults.factoryDefaults[0].name, u"Shared");
  EXPECT_EQ(defaults.factoryDefaults[0].given, (std::vector<UINT8>{1, 1, 0}));
}

TEST(SettingsServiceTest, ANewMachineGetsMissingVariablesAndFactoryDefaultsWriteOnlyGivenBytes) {
  host::Platform platform;
  const std::vector<UINT8> kept = {0xAA, 0xBB, 0xCC};
  platform.Variables().Set(u"Kept", &PLATFORM_VARIABLE_GUID, 3, kept.size(), kept.data());  // NV|BS
  host::SettingsServiceOptions options;
  options.initialVariables = {{PLATFORM_VARIABLE_GUID, u"Kept", {1, 2, 3}, {}},
                              {PLATFORM_VARIABLE_GUID, u"Fresh", {4, 5}, {}}};
  options.factoryDefaults = {{PLATFORM_VARIABLE_GUID, u"Kept", {1, 2, 3}, {0, 1, 0}}};
  host::SettingsService service(options);
  service.StartBoot();
  EXPECT_EQ(Find(platform, u"Kept", PLATFORM_VARIABLE_GUID)->data, kept) << "an existing variable is never touched";
  const host::VariableRecord* fresh = Find(platform, u"Fresh", PLATFORM_VARIABLE_GUID);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->attributes, 7u);
  EXPECT_EQ(fresh->data, (std::vector<UINT8>{4, 5}));

  EXPECT_EQ(Call(service, host::SettingsCall::ApplyFactoryDefaults), EFI_SUCCESS);
  const host::VariableRecord* reset = Find(platform, u"Kept", PLATFORM_VARIABLE_GUID);
  EXPECT_EQ(reset->data, (std::vector<UINT8>{0xAA, 2, 0xCC}));
  EXPECT_EQ(reset->attributes, 3u) << "the variable keeps its attributes";
}

TEST(SettingsServiceTest, CustomDefaultsAreKeptForTheNextBootAndADamagedCopyIsIgnored) {
  host::Platform platform;
  host::VariableStore& variables = platform.Variables();
  const std::vector<UINT8> copy = {7, 8};
  variables.Set(u"Store_CUSTOM_BS", &kOtherGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, copy.size(), copy.data());
  host::SettingsService first({});
  EXPECT_EQ(Call(first, host::SettingsCall::CustomDefaultsSaved), EFI_SUCCESS);
  ASSERT_NE(Find(platform, host::CUSTOM_DEFAULTS_STORE_VARIABLE, host::CUSTOM_DEFAULTS_STORE_GUID), nullptr);

  variables.StartNewBoot();
  ASSERT_EQ(Find(platform, u"Store_CUSTOM_BS", kOtherGuid), nullptr);
  host::SettingsService next({});
  next.StartBoot();
  const host::VariableRecord* restored = Find(platform, u"Store_CUSTOM_BS", kOtherGuid);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->data, copy);
  EXPECT_EQ(restored->attributes, static_cast<UINT32>(EFI_VARIABLE_BOOTSERVICE_ACCESS));
  const host::VariableRecord* display = Find(platform, u"RestoreApplyDisplay", PLATFORM_VARIABLE_GUID);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->data, (std::vector<UINT8>{1, 0, 0, 0})) << "setup offers to apply them";
  EXPECT_EQ(display->attributes, 6u);
  EXPECT_EQ(Call(next, host::SettingsCall::ApplyCustomDefaults), EFI_SUCCESS);
  EXPECT_EQ(Find(platform, u"Store", kOtherGuid)->data, copy);

  // A kept copy cut short brings nothing back.
  variables.StartNewBoot();
  std::vector<UINT8> damaged = Find(platform, host::CUSTOM_DEFAULTS_STORE_VARIABLE, host::CUSTOM_DEFAULTS_STORE_GUID)->data;
  damaged.pop_back();
  variables.Set(host::CUSTOM_DEFAULTS_STORE_VARIABLE, &host::CUSTOM_DEFAULTS_STORE_GUID, 3, damaged.size(), damaged.data());
  host::SettingsService damagedBoot({});
  damagedBoot.StartBoot();
  EXPECT_EQ(Find(platform, u"Store_CUSTOM_BS", kOtherGuid), nullptr);
  EXPECT_EQ(Find(platform, u"RestoreApplyDisplay", PLATFORM_VARIABLE_GUID), nullptr);
}
