// StartRecovery's decision: policy, special mode, alternate mode, the code confirmation,
// the source prompt and what each answer leads to.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/start_recovery.h"
#include "recovery_boot.h"
#include "velk/platform_variables.h"

namespace {

std::vector<std::string> FetchOrder() {
  std::vector<std::string> fetches;
  for (const std::string& call : Fakes().calls)
    if (call.rfind("FetchAndVerifySource", 0) == 0) fetches.push_back(call);
  return fetches;
}

// Every source allowed: flags with the embedded bit, no local preference.
RecoveryBoot& Allow(RecoveryBoot& boot) {
  Fakes().configFlags = RECOVERY_FLAG_EMBEDDED_ALLOWED;
  return boot;
}

TEST(StartRecovery, DisabledPolicyDoesNothing) {
  RecoveryBootOptions options;
  options.policy = {0, 1, 1, 1};
  RecoveryBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  Fakes().calls.clear();
  EFI_STATUS status = EFI_NOT_READY;
  EXPECT_FALSE(boot.StartRecovery(RecoveryTriggerBootFailure, &status));
  EXPECT_EQ(status, EFI_SUCCESS);
  EXPECT_TRUE(Fakes().calls.empty()) << "no dialog";
  EXPECT_TRUE(boot.SmmCommands().empty()) << "no SMM exchange";
}

TEST(StartRecovery, RefusalsBeforeTheDecision) {
  {
    RecoveryBootOptions options;
    options.policy = {};
    RecoveryBoot boot(options);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    EFI_STATUS status = EFI_SUCCESS;
    EXPECT_FALSE(boot.StartRecovery(RecoveryTriggerUser, &status));
    EXPECT_EQ(status, EFI_NOT_FOUND) << "the GetVariable status of a missing policy";
  }
  {
    RecoveryBootOptions options;
    options.specialMode = false;
    RecoveryBoot boot(options);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    SetSpecialMode(true);
    EFI_STATUS status = EFI_SUCCESS;
    EXPECT_FALSE(boot.StartRecovery(RecoveryTriggerUser, &status));
    EXPECT_EQ(status, EFI_INVALID_PARAMETER);
    EXPECT_TRUE(boot.SmmCommands().empty());
  }
}

TEST(StartRecovery, AlternateModeForwardsOnlyUserRecoveries) {
  for (bool localPresent : {true, false}) {
    RecoveryBootOptions options;
    options.services.localRecovery = localPresent;
    options.services.local.result = EFI_DEVICE_ERROR;
    RecoveryBoot boot(options);
    std::vector<UINT8> flags(26, 0);
    flags[24] = 1;
    boot.SetVariable(u"FactoryConfigFlags", FACTORY_DATA_GUID, flags);
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    ASSERT_EQ(boot.Protocol(), nullptr);
    UINT8 data[32];
    std::memset(data, 0x42, sizeof(data));
    EXPECT_EQ(StartRecovery(RecoveryTriggerBootFailure, data), EFI_INVALID_PARAMETER);
    EXPECT_EQ(StartRecovery(RecoveryTriggerUser, data), localPresent ? EFI_DEVICE_ERROR : EFI_NOT_FOUND);
    if (localPresent) {
      ASSERT_EQ(boot.local->Calls().size(), 1u);
      EXPECT_EQ(boot.local->Calls()[0].trigger, 1u);
      EXPECT_EQ(boot.local->Calls()[0].requestData[31], 0x42);
    }
    EXPECT_TRUE(boot.SmmCommands().empty());
  }
}

TEST(StartRecovery, BootFailureCodeConfirmation) {
  struct Case {
    const char* name;
    std::vector<UINT8> policy;
    bool pending;
    bool confirmed;
    bool asked;
    bool runs;
  };
  const Case cases[] = {
      {"code bytes set, confirmed", {1, 1, 1, 1}, false, true, true, true},
      {"code bytes set, wrong or cancelled", {1, 1, 1, 1}, false, false, true, false},
      {"only byte 2", {1, 1, 1, 0}, false, false, false, true},
      {"pending trigger skips the code", {1, 1, 1, 1}, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.policy = c.policy;
    RecoveryBoot boot(options);
    if (c.pending) boot.SetVariable(u"OsRecoveryPendingTrigger", RECOVERY_STATUS_GUID, {2});
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    Fakes().codeConfirmed = c.confirmed;
    EFI_STATUS status = EFI_SUCCESS;
    auto reset = boot.StartRecovery(RecoveryTriggerBootFailure, &status);
    EXPECT_EQ(Fakes().Called("ConfirmRecoveryCode"), c.asked);
    EXPECT_EQ(reset.has_value(), c.runs);
    if (!c.runs) {
      EXPECT_EQ(status, EFI_ABORTED);
      EXPECT_TRUE(boot.SmmCommands().empty()) << "no command 5";
      continue;
    }
    EXPECT_EQ(boot.SmmCommands().at(0), RecoveryCommandTriggerAccepted);
    EXPECT_FALSE(Fakes().Called("ShowSourcePrompt(20)") || Fakes().Called("ShowSourcePrompt(21)"));
    EXPECT_EQ(FetchOrder().back(), "FetchAndVerifySource(0)") << "automatic selection ends with the network";
  }
}

TEST(StartRecovery, SourcePromptAnswers) {
  struct Case {
    const char* name;
    UINT32 trigger;
    EFI_STATUS promptStatus;
    UINT64 selection;
    std::optional<EFI_RESET_TYPE> resetWithoutRun;  // the prompt alone ended the boot
    std::vector<std::string> fetches;
  };
  const std::vector<std::string> automatic = {"FetchAndVerifySource(1)", "FetchAndVerifySource(3)",
                                              "FetchAndVerifySource(0)"};
  const Case cases[] = {
      {"user: network", 1, EFI_SUCCESS, 0, std::nullopt, {"FetchAndVerifySource(0)"}},
      {"user: local", 1, EFI_SUCCESS, 1, std::nullopt, {"FetchAndVerifySource(1)", "FetchAndVerifySource(3)"}},
      {"user: cancel", 1, EFI_SUCCESS, 2, EfiResetWarm, {}},
      {"user: no dialog service", 1, EFI_NOT_FOUND, 0, EfiResetWarm, {}},
      {"user: aborted prompt", 1, EFI_ABORTED, 1, EfiResetWarm, {}},
      {"runtime protection: network", 4, EFI_SUCCESS, 0, std::nullopt, {"FetchAndVerifySource(0)"}},
      {"runtime protection: automatic", 4, EFI_SUCCESS, 2, std::nullopt, automatic},
      {"runtime protection: no dialog service", 4, EFI_NOT_FOUND, 0, std::nullopt, automatic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBoot boot;
    ASSERT_EQ(boot.Start(), EFI_SUCCESS);
    Allow(boot);
    Fakes().promptStatus = c.promptStatus;
    Fakes().promptSelection = c.selection;
    auto reset = boot.StartRecovery(c.trigger);
    ASSERT_TRUE(reset);
    EXPECT_TRUE(Fakes().Called("ShowSourcePrompt(" + std::to_string(c.trigger * 10 + 1) + ")"));
    EXPECT_EQ(FetchOrder(), c.fetches);
    if (c.resetWithoutRun) {
      EXPECT_EQ(reset->type, *c.resetWithoutRun);
      EXPECT_EQ(boot.SmmCommands(), std::vector<UINT8>{RecoveryCommandTriggerAccepted});
    }
  }
}

TEST(StartRecovery, PromptIsToldWhetherNetworkRecoveryIsAllowed) {
  RecoveryBootOptions options;
  options.policy = {1, 0, 0, 0};
  RecoveryBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  Fakes().promptSelection = 1;
  boot.StartRecovery(RecoveryTriggerVigilor);
  EXPECT_TRUE(Fakes().Called("ShowSourcePrompt(40)"));
}

TEST(StartRecovery, UnknownTriggerIsDeclined) {
  RecoveryBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EFI_STATUS status = EFI_SUCCESS;
  EXPECT_FALSE(boot.StartRecovery(5, &status));
  EXPECT_EQ(status, EFI_ABORTED);
  EXPECT_EQ(boot.SmmCommands(), std::vector<UINT8>{RecoveryCommandTriggerAccepted});
}

TEST(StartRecovery, FailingTriggerReportStopsTheDecision) {
  RecoveryBootOptions options;
  options.services.smm.result = EFI_DEVICE_ERROR;
  RecoveryBoot boot(options);
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EFI_STATUS status = EFI_SUCCESS;
  EXPECT_FALSE(boot.StartRecovery(RecoveryTriggerApplication, &status));
  EXPECT_EQ(status, EFI_DEVICE_ERROR);
  EXPECT_FALSE(Fakes().Called("ReadRecoveryConfigRecord(1)"));
}

TEST(StartRecovery, RunWaitsAtApplicationLevelWhenCalledFromANotification) {
  RecoveryBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EFI_TPL tplInRun = 0;
  Fakes().record1 = EFI_NOT_FOUND;
  Fakes().onRecord1 = [&] { tplInRun = boot.platform->CurrentTpl(); };
  boot.UntilReset([&] {
    const EFI_TPL saved = gBS->RaiseTPL(TPL_CALLBACK);
    StartRecovery(RecoveryTriggerApplication, nullptr);
    gBS->RestoreTPL(saved);
  });
  EXPECT_EQ(tplInRun, TPL_APPLICATION);
}

TEST(StartRecovery, BootFailureNoticeIsShownByTheScreens) {
  RecoveryBoot boot;
  ASSERT_EQ(boot.Start(), EFI_SUCCESS);
  EXPECT_EQ(boot.Protocol()->ShowBootFailureNotice(1), EFI_SUCCESS);
  EXPECT_TRUE(Fakes().Called("ShowBootFailureNoticeScreen(1)"));
}

}  // namespace
