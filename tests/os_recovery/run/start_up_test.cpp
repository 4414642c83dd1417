// What the recovery driver arms at load and what its ReadyToBoot and End-of-DXE handlers do.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/run/recovery_state.h"
#include "platform/host/components/extended_cmos_model.h"
#include "platform/host/components/pcd_service.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "recovery_boot.h"
#include "velk/fast_boot.h"
#include "velk/platform_variables.h"

namespace {

const std::vector<UINT8> kPolicy = {1, 1, 0, 0};

// "FactoryConfig": 250 characters; the pair 'q','V' put at Index.
std::vector<UINT8> FactoryConfig(size_t index, char16_t first = u'A') {
  std::vector<char16_t> chars(250, u'x');
  chars[0] = first;
  chars[index] = u'q';
  chars[index + 1] = u'V';
  std::vector<UINT8> bytes(500);
  std::memcpy(bytes.data(), chars.data(), bytes.size());
  return bytes;
}

TEST(RecoveryStartUp, InstallsTheProtocolAndRegistersTheLabels) {
  RecoveryBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  OS_RECOVERY_PROTOCOL* protocol = boot.Protocol();
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(host::CurrentLabelFilter().Count(), 2u);
  EXPECT_TRUE(host::CurrentLabelFilter().IsRegistered(u"VELK_AED"));
  EXPECT_TRUE(host::CurrentLabelFilter().IsRegistered(u"RK_AED"));
  EXPECT_TRUE(Fakes().Called("RegisterRecoveryStrings"));
  EXPECT_TRUE(boot.HandlesWith(FULL_BOOT_MARKER_GUID).empty());
}

TEST(RecoveryStartUp, AlternateModeSetsUpOnlyWhatAlwaysRuns) {
  struct Case {
    const char* name;
    std::optional<std::vector<UINT8>> factoryFlags;
    std::optional<UINT8> androidSupport;
    std::optional<std::vector<UINT8>> factoryConfig;
    bool alternate;
  };
  std::vector<UINT8> flags(26, 0);
  std::vector<UINT8> factoryMode = flags;
  factoryMode[24] = 1;
  std::vector<UINT8> shortConfig = FactoryConfig(0);
  shortConfig.pop_back();
  const Case cases[] = {
      {"factory mode byte", factoryMode, std::nullopt, std::nullopt, true},
      {"factory flags clear", flags, std::nullopt, std::nullopt, false},
      {"code at index 0", std::nullopt, 1, FactoryConfig(0), true},
      {"code at index 244", std::nullopt, 1, FactoryConfig(244), true},
      {"code at an odd index", std::nullopt, 1, FactoryConfig(3), false},
      {"code at index 246", std::nullopt, 1, FactoryConfig(246), false},
      {"first character zero", std::nullopt, 1, FactoryConfig(10, 0), false},
      {"not 500 bytes", std::nullopt, 1, shortConfig, false},
      {"support byte 2", std::nullopt, 2, FactoryConfig(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBoot boot;
    if (c.factoryFlags) boot.SetVariable(u"FactoryConfigFlags", FACTORY_DATA_GUID, *c.factoryFlags);
    if (c.androidSupport) boot.SetVariable(u"AndroidSupport", PLATFORM_VARIABLE_GUID, {*c.androidSupport});
    if (c.factoryConfig) boot.SetVariable(u"FactoryConfig", FACTORY_DATA_GUID, *c.factoryConfig);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    EXPECT_EQ(boot.Protocol() == nullptr, c.alternate);
    EXPECT_EQ(Fakes().Called("RegisterRecoveryStrings"), !c.alternate);
    EXPECT_EQ(host::CurrentLabelFilter().Count(), 2u) << "the labels are registered in every mode";
  }
}

TEST(RecoveryStartUp, LabelsWaitForTheFilter) {
  RecoveryBootOptions options;
  options.labelFilter = false;
  RecoveryBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  host::RecoveryDialogOptions dialogs;
  dialogs.dialogBracket = dialogs.codeConfirm = false;
  host::InstallRecoveryDialogs(*boot.platform, dialogs);
  EXPECT_EQ(host::CurrentLabelFilter().Count(), 2u);
  EXPECT_TRUE(host::CurrentLabelFilter().IsRegistered(u"RK_AED"));
}

TEST(RecoveryStartUp, RequestDataIsReadAtEndOfDxeOrAtOnceWhenTheHandlerIsReady) {
  for (bool readyAtEntry : {false, true}) {
    SCOPED_TRACE(readyAtEntry);
    RecoveryBootOptions options;
    for (size_t i = 0; i < 32; ++i) options.services.smm.requestData[i] = static_cast<UINT8>(i + 1);
    RecoveryBoot boot(options);
    static int marker;
    if (readyAtEntry) boot.InstallProtocol(RECOVERY_SMM_READY_PROTOCOL_GUID, &marker);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    EXPECT_EQ(boot.SmmCommands().size(), readyAtEntry ? 1u : 0u);
    boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
    EXPECT_EQ(boot.SmmCommands(), std::vector<UINT8>{RecoveryCommandRead});
    EXPECT_EQ(std::memcmp(mRecoveryRequestData, options.services.smm.requestData.data(), 32), 0);
  }
}

TEST(RecoveryStartUp, MarkerFlagRecordsWhetherTheMarkerWasAbsentAtEndOfDxe) {
  for (bool markerInstalled : {false, true}) {
    RecoveryBoot boot;
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    if (markerInstalled) boot.InstallProtocol(FULL_BOOT_MARKER_GUID, nullptr);
    boot.platform->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
    EXPECT_EQ(mRecoveryDriver.MarkerFlag, markerInstalled ? 0 : 1);
  }
}

TEST(RecoveryStartUp, PendingTriggerNeedsExactlyOneByteOfOneToFour) {
  struct Case {
    std::vector<UINT8> value;
    UINT32 trigger;  // 0: no pending handler
  };
  const Case cases[] = {{{2}, 2}, {{3}, 3}, {{4}, 4}, {{0}, 0}, {{5}, 0}, {{2, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.size() * 100 + c.value[0]);
    RecoveryBoot boot;
    boot.SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, c.value);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    auto reset = boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); });
    if (c.trigger == 0) {
      EXPECT_FALSE(reset);
      EXPECT_TRUE(boot.SmmCommands().empty());
      continue;
    }
    ASSERT_TRUE(reset) << "the pending recovery ran";
    ASSERT_FALSE(boot.smm->Exchanges().empty());
    EXPECT_EQ(boot.smm->Exchanges()[0].command, RecoveryCommandTriggerAccepted);
    EXPECT_EQ(boot.smm->Exchanges()[0].record.at(32), c.trigger);
    const size_t exchanges = boot.smm->Exchanges().size();
    boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); });
    EXPECT_EQ(boot.smm->Exchanges().size(), exchanges) << "the handler closed its own event";
  }
}

TEST(RecoveryStartUp, MarkerIsInstalledForAPendingRecoveryOnTheFastBootPath) {
  struct Case {
    const char* name;
    bool pending;
    bool needed;
    bool cmos;
    std::optional<bool> query;
    size_t markers;
  };
  const Case cases[] = {
      {"pending, fast boot", true, false, true, true, 1},
      {"needed, fast boot", false, true, true, true, 1},
      {"both: the first marker ends the fast-boot path", true, true, true, true, 1},
      {"no query service counts as fast boot", true, false, true, std::nullopt, 1},
      {"query denies", true, false, true, false, 0},
      {"Fast Boot off", true, false, false, true, 0},
      {"nothing pending", false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.fastBootCmos = c.cmos;
    options.fastBootQuery = c.query;
    RecoveryBoot boot(options);
    if (c.pending) boot.SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, {1});
    if (c.needed) boot.SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, {1});
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    EXPECT_EQ(boot.HandlesWith(FULL_BOOT_MARKER_GUID).size(), c.markers);
  }
}

TEST(RecoveryStartUp, FastBootResetEventTurnsFastBootOffAndResetsCold) {
  struct Case {
    const char* name;
    UINT8 policyByte2;
    UINT8 bootOrderByte77;
    bool armed;
  };
  const Case cases[] = {{"all conditions", 1, 1, true},
                        {"policy byte 2 clear", 0, 1, false},
                        {"boot-order byte 77 clear", 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.fastBootCmos = true;
    options.policy = {1, 1, c.policyByte2, 0};
    RecoveryBoot boot(options);
    std::vector<UINT8> bootOrder(80, 0);
    bootOrder[77] = c.bootOrderByte77;
    boot.SetVariable(u"VELK_UefiBootOrder", PLATFORM_VARIABLE_GUID, bootOrder);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    auto reset = boot.UntilReset([&] { boot.platform->SignalEventGroup(FAST_BOOT_RESET_EVENT_GROUP_GUID); });
    EXPECT_EQ(reset.has_value(), c.armed);
    if (reset) { EXPECT_EQ(reset->type, EfiResetCold); }
    EXPECT_EQ(host::CurrentExtendedCmos().Byte(CMOS_FAST_BOOT_INDEX) & 1, c.armed ? 0 : 1);
  }
}

TEST(RecoveryStartUp, EnabledPcdMirrorsPolicyByteZero) {
  for (UINT8 enabled : {0, 1}) {
    RecoveryBootOptions options;
    options.policy = {enabled, 1, 0, 0};
    RecoveryBoot boot(options);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    EXPECT_EQ(host::CurrentPcds().Get(&RECOVERY_PCD_TOKEN_SPACE_GUID, RECOVERY_ENABLED_PCD_TOKEN,
                                      host::PcdWidth::Boolean),
              std::optional<UINT64>(enabled));
  }
}

int gHookCalls[2];
VOID EFIAPI Hook1() { ++gHookCalls[0]; }
VOID EFIAPI Hook2() { ++gHookCalls[1]; }
RECOVERY_PENDING_HOOK_PROTOCOL gHook1 = {Hook1};
RECOVERY_PENDING_HOOK_PROTOCOL gHook2 = {Hook2};
RECOVERY_CONFIG_PROTOCOL gConfigService = {};

TEST(RecoveryStartUp, PendingHooksRunOnceTheConfigurationServiceIsThere) {
  struct Case {
    const char* name;
    bool pending;
    UINT32 flags;
    bool serviceLater;
    int calls;
  };
  const Case cases[] = {{"service present", true, RECOVERY_FLAG_PENDING_HOOKS, false, 1},
                        {"service installed later", true, RECOVERY_FLAG_PENDING_HOOKS, true, 1},
                        {"flag clear", true, 0, false, 0},
                        {"nothing pending", false, RECOVERY_FLAG_PENDING_HOOKS, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gHookCalls[0] = gHookCalls[1] = 0;
    RecoveryBoot boot;
    Fakes().configFlags = c.flags;
    boot.InstallProtocol(RECOVERY_PENDING_HOOK1_PROTOCOL_GUID, &gHook1);
    boot.InstallProtocol(RECOVERY_PENDING_HOOK2_PROTOCOL_GUID, &gHook2);
    if (!c.serviceLater) boot.InstallProtocol(RECOVERY_CONFIG_PROTOCOL_GUID, &gConfigService);
    if (c.pending) boot.SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, {3});
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    if (c.serviceLater) {
      EXPECT_EQ(gHookCalls[0], 0);
      boot.InstallProtocol(RECOVERY_CONFIG_PROTOCOL_GUID, &gConfigService);
    }
    EXPECT_EQ(gHookCalls[0], c.calls);
    EXPECT_EQ(gHookCalls[1], c.calls);
  }
}

TEST(RecoveryStartUp, SpecialModeArmsTheBootOrderCleanUp) {
  for (bool special : {false, true}) {
    RecoveryBootOptions options;
    options.specialMode = special;
    RecoveryBoot boot(options);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    Fakes().calls.clear();
    static int cleanUp;
    boot.InstallProtocol(BOOT_ORDER_CLEAN_UP_PROTOCOL_GUID, &cleanUp);
    EXPECT_EQ(Fakes().Called("BootOrderCleanUpNotify"), special);
  }
}

// ---- ReadyToBoot: the needed handler ---------------------------------------------------

struct NeededCase {
  const char* name;
  std::optional<UINT32> lastStatus;
  EFI_STATUS adminDialog;
  UINT64 adminSelection;
  bool recovers;   // StartRecovery(3) ran
  bool cancelled;  // the cancel path ran
};

TEST(RecoveryReadyToBoot, NeededHandlerRecoversOrOffersTheFailureAgain) {
  const NeededCase cases[] = {
      {"no status", std::nullopt, EFI_SUCCESS, 0, true, false},
      {"status 0", 0u, EFI_SUCCESS, 0, true, false},
      {"failed before, retry (or timeout)", 0x0Fu, EFI_SUCCESS, 0, true, false},
      {"failed before, cancel", 0x0Fu, EFI_SUCCESS, 1, false, true},
      {"failed before, dialog fails", 0x0Fu, EFI_NOT_FOUND, 0, false, false},
  };
  for (const NeededCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBoot boot;
    boot.SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, {1});
    if (c.lastStatus) {
      std::vector<UINT8> bytes(4);
      std::memcpy(bytes.data(), &*c.lastStatus, 4);
      boot.SetVariable(u"OsRecoveryStatus", RECOVERY_STATUS_GUID, bytes);
    }
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    Fakes().adminDialog = c.adminDialog;
    Fakes().adminSelection = c.adminSelection;
    auto reset = boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); });
    EXPECT_EQ(Fakes().Called("ShowAdministratorFailureDialog(15)"), c.lastStatus.value_or(0) != 0);
    EXPECT_EQ(Fakes().Called("ReadRecoveryConfigRecord(1)"), c.recovers) << "the run started";
    EXPECT_EQ(boot.cancel->Calls(), c.cancelled ? 1 : 0);
    if (c.recovers) {
      ASSERT_TRUE(reset);
      EXPECT_EQ(boot.smm->Exchanges().at(0).record.at(32), RecoveryTriggerApplication);
    }
    if (c.cancelled) {
      ASSERT_TRUE(reset);
      EXPECT_EQ(reset->type, EfiResetWarm);
      EXPECT_EQ(boot.SmmCommands(), std::vector<UINT8>{RecoveryCommandUserCancelled});
    }
    if (!c.recovers && !c.cancelled) { EXPECT_FALSE(reset); }
  }
}

TEST(RecoveryReadyToBoot, UpdateRequestRunsAnApplicationRecoveryOnce) {
  RecoveryBoot boot;
  boot.SetVariable(u"OsRecoveryUpdateAed", RECOVERY_STATUS_GUID, {0});
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  Fakes().launch = EFI_SUCCESS;
  auto reset = boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); });
  ASSERT_TRUE(reset);
  EXPECT_EQ(boot.smm->Exchanges().at(0).record.at(32), RecoveryTriggerApplication);
  const size_t exchanges = boot.smm->Exchanges().size();
  EXPECT_FALSE(boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); }))
      << "the handler closed its own event";
  EXPECT_EQ(boot.smm->Exchanges().size(), exchanges);
}

TEST(RecoveryReadyToBoot, NothingWantedDoesNothing) {
  RecoveryBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_FALSE(boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); }));
  EXPECT_TRUE(boot.SmmCommands().empty());
}

TEST(RecoveryReadyToBoot, NoHandlersBeforeUefi2) {
  RecoveryBootOptions options;
  options.platform.systemTableRevision = EFI_1_10_SYSTEM_TABLE_REVISION;
  RecoveryBoot boot(options);
  boot.SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, {1});
  boot.SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, {2});
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_FALSE(boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); }));
  EXPECT_NE(boot.Protocol(), nullptr);
}

TEST(RecoveryReadyToBoot, WithoutThePolicyVariableTheNeededHandlerIsNotArmed) {
  RecoveryBootOptions options;
  options.policy = {};
  RecoveryBoot boot(options);
  boot.SetVariable(u"OsRecoveryNeeded", RECOVERY_STATUS_GUID, {1});
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_FALSE(boot.UntilReset([&] { boot.platform->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT); }));
  EXPECT_FALSE(Fakes().Called("ShowAdministratorFailureDialog(15)"));
}

}  // namespace
