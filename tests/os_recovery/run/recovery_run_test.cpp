// The recovery run: source order and allowed sources, the candidate loop, the recovery-copy
// refresh, the agent boot, the local fallback and the failure end.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/run/recovery_run.h"
#include "os_recovery/run/recovery_state.h"
#include "platform/host/components/pcd_service.h"
#include "recovery_boot.h"

namespace {

std::vector<UINT32> Order(UINT32 selector, bool localPreferred) {
  UINT32 order[3] = {};
  const UINTN count = RecoverySourceOrder(selector, localPreferred, order);
  return std::vector<UINT32>(order, order + count);
}

TEST(RecoverySources, OrderPerSelector) {
  EXPECT_EQ(Order(RecoverySelectNetwork, false), (std::vector<UINT32>{0}));
  EXPECT_EQ(Order(RecoverySelectNetwork, true), (std::vector<UINT32>{0}));
  EXPECT_EQ(Order(RecoverySelectLocal, false), (std::vector<UINT32>{1, 3}));
  EXPECT_EQ(Order(RecoverySelectLocal, true), (std::vector<UINT32>{3, 1}));
  EXPECT_EQ(Order(RecoverySelectAutomatic, false), (std::vector<UINT32>{1, 3, 0}));
  EXPECT_EQ(Order(RecoverySelectAutomatic, true), (std::vector<UINT32>{3, 1, 0}));
  EXPECT_EQ(Order(2, false), (std::vector<UINT32>{}));
}

TEST(RecoverySources, AllowedSources) {
  struct Case {
    const char* name;
    std::optional<UINT8> deviceFlag;     // "AEDFactoryConfigFlags" byte 0; nullopt: absent
    std::optional<UINT32> configFlags;   // nullopt: cannot be read
    std::vector<UINT8> policy;
    bool network, embedded, local;
  };
  const UINT32 embeddedBit = RECOVERY_FLAG_EMBEDDED_ALLOWED;
  const UINT32 localBit = RECOVERY_FLAG_LOCAL_PREFERRED;
  const Case cases[] = {
      {"device fitted, embedded bit", 1, embeddedBit, {1, 1, 0, 0}, true, true, true},
      {"device fitted, no bits", 1, 0, {1, 1, 0, 0}, true, false, true},
      {"no device, no bits", 0, 0, {1, 0, 0, 0}, false, false, false},
      {"no device, local bit", 0, localBit, {1, 1, 0, 0}, true, false, true},
      {"no device, embedded bit", 0, embeddedBit, {1, 1, 0, 0}, true, false, false},
      {"flags unreadable count as set", 0, std::nullopt, {1, 1, 0, 0}, true, false, true},
      {"flags unreadable, device absent-variable", std::nullopt, std::nullopt, {1, 1, 0, 0}, true, true, true},
      {"policy absent allows the network", 1, 0, {}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.policy = c.policy;
    RecoveryBoot boot(options);
    if (c.deviceFlag) boot.SetVariable(u"AEDFactoryConfigFlags", EMBEDDED_DEVICE_FLAGS_GUID, {*c.deviceFlag});
    Fakes().configFlags = c.configFlags;
    const RECOVERY_SOURCE_RULES rules = ReadRecoverySourceRules();
    EXPECT_EQ(RecoverySourceAllowed(rules, RecoverySourceNetwork), c.network);
    EXPECT_EQ(RecoverySourceAllowed(rules, RecoverySourceEmbedded), c.embedded);
    EXPECT_EQ(RecoverySourceAllowed(rules, RecoverySourceLocalDrive), c.local);
    EXPECT_FALSE(RecoverySourceAllowed(rules, 2));
  }
}

// A started driver and a run of the given selector.
struct RunFixture {
  explicit RunFixture(const RecoveryBootOptions& options = {}) : boot(options) {
    EXPECT_EQ(boot.Start(), EFI_SUCCESS);
    Fakes().calls.clear();
    Fakes().configFlags = RECOVERY_FLAG_EMBEDDED_ALLOWED;
  }
  std::optional<host::ResetRequest> Run(UINT32 selector, UINT32 trigger = RecoveryTriggerUser) {
    return boot.UntilReset([&] { result = RunRecovery(trigger, selector, mRecoveryRequestData); });
  }
  std::optional<UINT32> Status() {
    auto value = boot.Variable(u"OsRecoveryStatus", RECOVERY_STATUS_GUID);
    if (!value || value->size() != 4) return std::nullopt;
    UINT32 status;
    std::memcpy(&status, value->data(), 4);
    return status;
  }
  UINT32 FinishedSource() {
    for (const host::RecoverySmmExchange& e : boot.smm->Exchanges())
      if (e.command == RecoveryCommandRunFinished) {
        UINT32 source;
        std::memcpy(&source, &e.record.at(33), 4);
        return source;
      }
    ADD_FAILURE() << "no command 8";
    return 99;
  }
  bool Before(const std::string& a, const std::string& b) {
    return Fakes().Called(a) && Fakes().Called(b) && Fakes().IndexOf(a) < Fakes().IndexOf(b);
  }
  RecoveryBoot boot;
  EFI_STATUS result = EFI_NOT_READY;
};

TEST(RecoveryRun, SuccessfulRunBootsTheAgentAndResetsCold) {
  RunFixture run;
  Fakes().verifies = {{RecoverySourceEmbedded, 7}, {RecoverySourceNetwork, 9}};
  auto reset = run.Run(RecoverySelectAutomatic);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->type, EfiResetCold);
  EXPECT_EQ(run.boot.embedded->PrepareCalls(), 1) << "the embedded source is allowed";
  EXPECT_EQ(host::CurrentPcds().Get(nullptr, RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN, host::PcdWidth::Boolean),
            std::optional<UINT64>(0));
  EXPECT_EQ(run.boot.SmmCommands(), (std::vector<UINT8>{RecoveryCommandRunStarts, RecoveryCommandRunFinished}));
  EXPECT_EQ(run.FinishedSource(), RecoverySourceNetwork) << "the highest agent version is installed first";
  const std::vector<std::string> expected = {
      "ReadRecoveryConfigRecord(1)", "FetchAndVerifySource(1)", "FetchAndVerifySource(3)", "FetchAndVerifySource(0)",
      "CreateRamDiskVolume", "InstallRecoveryCandidate(0)", "RefreshEmbeddedCopy", "FreeRecoveryCandidates",
      "ReadRecoveryConfigRecord(2)", "WriteAgentVariables(1)", "LaunchRecoveryAgent"};
  EXPECT_EQ(Fakes().calls, expected);
  EXPECT_EQ(run.boot.Variable(u"OsRecoveryAgentVer", RECOVERY_STATUS_GUID), (std::vector<UINT8>{9, 0}));
  EXPECT_FALSE(run.Status()) << "a successful run leaves no status";
}

TEST(RecoveryRun, BaseUrlAndSigningKeyComeFromRecordOne) {
  for (const char* url : {"http://server/agent/", static_cast<const char*>(nullptr)}) {
    RunFixture run;
    Fakes().url = url;
    std::u16string seen;
    Fakes().onRecord1 = [] {};
    Fakes().verifies = {{RecoverySourceNetwork, 1}};
    bool checked = false;
    Fakes().onFetch = [&] {
      if (checked) return;
      checked = true;
      if (url == nullptr) {
        EXPECT_EQ(mRecoveryRun.NetworkBaseUrl, nullptr) << "no usable scheme: the run goes on without a base URL";
      } else {
        ASSERT_NE(mRecoveryRun.NetworkBaseUrl, nullptr);
        EXPECT_EQ(std::u16string(mRecoveryRun.NetworkBaseUrl), u"http://server/agent/");
      }
      EXPECT_TRUE(mRecoveryRun.SigningKeyPresent);
      EXPECT_EQ(mRecoveryRun.SigningKey[255], 0x5A);
    };
    run.Run(RecoverySelectNetwork);
    EXPECT_TRUE(checked);
  }
}

TEST(RecoveryRun, FailedCandidateIsReportedAndTheVolumeEmptiedForTheNext) {
  RunFixture run;
  Fakes().verifies = {{RecoverySourceEmbedded, 5}, {RecoverySourceLocalDrive, 4}};
  Fakes().installs = {{RecoverySourceEmbedded, RECOVERY_FILE_DIGEST_BAD}};
  ASSERT_TRUE(run.Run(RecoverySelectLocal));
  EXPECT_TRUE(run.Before("InstallRecoveryCandidate(1)", "EmptyRecoveryVolume"));
  EXPECT_TRUE(run.Before("EmptyRecoveryVolume", "InstallRecoveryCandidate(3)"));
  EXPECT_TRUE(Fakes().Called("LaunchRecoveryAgent"));
  ASSERT_EQ(run.boot.statusCodes->Reports().size(), 1u);
  EXPECT_EQ(run.boot.statusCodes->Reports()[0].data.at(11), RecoverySourceEmbedded);
  EXPECT_EQ(run.boot.statusCodes->Reports()[0].data.at(12), 8);
  EXPECT_EQ(run.FinishedSource(), RecoverySourceLocalDrive);
}

struct FailureCase {
  const char* name;
  UINT32 selector;
  std::function<void()> script;
  UINT32 finishedSource;
  bool fallback;        // the local recovery was asked
  UINT32 status;        // "OsRecoveryStatus" after the failure screen
};

TEST(RecoveryRun, FailuresEndOnTheFailureScreenOrInTheLocalFallback) {
  const FailureCase cases[] = {
      {"no verified manifest", RecoverySelectAutomatic, [] {}, RecoverySourceNone, true, 0x10},
      {"every candidate failed", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceNetwork, 1}};
         Fakes().installs = {{RecoverySourceNetwork, RECOVERY_FILE_WRITE_FAILED}};
       },
       RecoverySourceNetwork, true, 0x10},
      {"network attempts exhausted: no fallback", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceNetwork, 1}};
         Fakes().installs = {{RecoverySourceNetwork, RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED}};
       },
       RecoverySourceNetwork, false, 0x12},
      {"volume cannot be emptied", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceEmbedded, 2}, {RecoverySourceNetwork, 1}};
         Fakes().installs = {{RecoverySourceEmbedded, RECOVERY_FILE_READ_FAILED}};
         Fakes().emptyVolume = EFI_DEVICE_ERROR;
       },
       RecoverySourceEmbedded, true, 0x10},
      {"RAM disk fails", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceNetwork, 1}};
         Fakes().ramDisk = EFI_OUT_OF_RESOURCES;
       },
       RecoverySourceNone, true, 0x10},
      {"record 1 unreadable", RecoverySelectAutomatic, [] { Fakes().record1 = EFI_NOT_FOUND; }, RecoverySourceNone,
       true, 0x10},
      {"network selector: no fallback", RecoverySelectNetwork, [] {}, RecoverySourceNone, false, 0x0F},
      {"launch fails: no fallback", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceNetwork, 1}};
         Fakes().launch = EFI_LOAD_ERROR;
       },
       RecoverySourceNetwork, false, static_cast<UINT32>(EFI_LOAD_ERROR)},
      {"agent variables fail: no fallback", RecoverySelectAutomatic,
       [] {
         Fakes().verifies = {{RecoverySourceNetwork, 1}};
         Fakes().agentVariables = EFI_WRITE_PROTECTED;
       },
       RecoverySourceNetwork, false, static_cast<UINT32>(EFI_WRITE_PROTECTED)},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.services.localRecovery = false;
    options.embedded->mayUpdate = false;
    RunFixture run(options);
    c.script();
    auto reset = run.Run(c.selector);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->type, EfiResetCold);
    EXPECT_EQ(run.FinishedSource(), c.finishedSource);
    EXPECT_EQ(run.Status(), std::optional<UINT32>(c.status));
    EXPECT_TRUE(Fakes().Called("ShowRecoveryFailureScreen(" + std::to_string(c.status & 0xFF) + ")"));
    EXPECT_FALSE(Fakes().Called("LaunchRecoveryAgent") && c.fallback);
  }
}

TEST(RecoveryRun, NoManifestLogsErrorOne) {
  RunFixture run;
  std::vector<UINT8> log(48, 0);
  run.boot.SetVariable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID, log);
  run.Run(RecoverySelectAutomatic);
  EXPECT_EQ(run.boot.Variable(u"OsRecoveryInfoLog", RECOVERY_INFO_LOG_GUID)->at(44), 1);
  EXPECT_FALSE(Fakes().Called("CreateRamDiskVolume"));
}

TEST(RecoveryRun, LocalFallback) {
  struct Case {
    const char* name;
    UINT32 selector;
    UINT32 flags;
    bool mayUpdate;
    EFI_STATUS localResult;
    bool asked;
    std::optional<UINT32> status;  // nullopt: the fallback succeeded (status 0, cold reset)
  };
  const Case cases[] = {
      {"automatic, local succeeds", RecoverySelectAutomatic, 0, false, EFI_SUCCESS, true, std::nullopt},
      {"automatic, local fails", RecoverySelectAutomatic, 0, false, EFI_DEVICE_ERROR, true, 0x11},
      {"local selector", RecoverySelectLocal, 0, false, EFI_SUCCESS, true, std::nullopt},
      {"local selector with local preference", RecoverySelectLocal, RECOVERY_FLAG_LOCAL_PREFERRED, false, EFI_SUCCESS,
       false, 0x0F},
      {"embedded device may be updated", RecoverySelectAutomatic, 0, true, EFI_SUCCESS, false, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.services.local.result = c.localResult;
    options.embedded->mayUpdate = c.mayUpdate;
    RunFixture run(options);
    Fakes().configFlags = c.flags;
    auto reset = run.Run(c.selector, RecoveryTriggerVigilor);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->type, EfiResetCold);
    EXPECT_EQ(run.boot.local->Calls().size(), c.asked ? 1u : 0u);
    if (c.asked) { EXPECT_EQ(run.boot.local->Calls()[0].trigger, RecoveryTriggerVigilor); }
    EXPECT_EQ(run.Status(), std::optional<UINT32>(c.status.value_or(0)));
    EXPECT_EQ(Fakes().Called("ShowRecoveryFailureScreen(" + std::to_string(c.status.value_or(0)) + ")"),
              c.status.has_value());
  }
}

TEST(RecoveryRun, CancelOnTheExhaustedNetworkScreenRunsTheCancelPath) {
  for (UINT64 selection : {0u, 2u}) {
    RunFixture run;
    Fakes().verifies = {{RecoverySourceNetwork, 1}};
    Fakes().installs = {{RecoverySourceNetwork, RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED}};
    Fakes().failureSelection = selection;
    auto reset = run.Run(RecoverySelectNetwork, RecoveryTriggerBootFailure);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->type, selection == 2 ? EfiResetWarm : EfiResetCold);
    EXPECT_EQ(run.boot.cancel->Calls(), selection == 2 ? 1 : 0);
    if (selection == 2) {
      EXPECT_EQ(run.boot.smm->Exchanges().back().command, RecoveryCommandUserCancelled);
      EXPECT_EQ(run.boot.smm->Exchanges().back().record.at(32), RecoveryTriggerBootFailure);
    }
  }
}

TEST(RecoveryRun, ResetAskedForByTheRunFinishedReplyComesBeforeTheFailureScreen) {
  RecoveryBootOptions options;
  options.services.smm.resetOnCommands = {RecoveryCommandRunFinished};
  RunFixture run(options);
  auto reset = run.Run(RecoverySelectNetwork);
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->type, EfiResetCold);
  EXPECT_FALSE(Fakes().Called("ShowRecoveryFailureScreen(15)"));
  EXPECT_FALSE(run.Status());
}

TEST(RecoveryRun, RecoveryCopyRefresh) {
  struct Case {
    const char* name;
    UINT32 installedSource;
    UINT8 deviceFlag;
    bool mayUpdate;
    UINT32 flags;
    bool embeddedRefresh, localRefresh, agentVersion;
  };
  const UINT32 local = RECOVERY_FLAG_LOCAL_PREFERRED | RECOVERY_FLAG_EMBEDDED_ALLOWED;
  const Case cases[] = {
      {"network, device may update", 0, 1, true, 0, true, false, true},
      {"embedded source is not copied onto itself", 1, 1, true, RECOVERY_FLAG_EMBEDDED_ALLOWED, false, false, true},
      {"device may not update", 0, 1, false, 0, false, false, false},
      {"no device, local preference", 0, 0, true, local, false, true, false},
      {"local source is not copied onto itself", 3, 0, true, local, false, false, false},
      {"device fitted: no local copy", 0, 1, false, local, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryBootOptions options;
    options.embedded->mayUpdate = c.mayUpdate;
    RunFixture run(options);
    run.boot.SetVariable(u"AEDFactoryConfigFlags", EMBEDDED_DEVICE_FLAGS_GUID, {c.deviceFlag});
    Fakes().configFlags = c.flags;
    Fakes().verifies = {{c.installedSource, 3}};
    const UINT32 selector = c.installedSource == 0 ? RecoverySelectNetwork : RecoverySelectLocal;
    ASSERT_TRUE(run.Run(selector));
    ASSERT_TRUE(Fakes().Called("LaunchRecoveryAgent"));
    EXPECT_EQ(Fakes().Called("RefreshEmbeddedCopy"), c.embeddedRefresh);
    EXPECT_EQ(Fakes().Called("RefreshLocalCopy"), c.localRefresh);
    EXPECT_EQ(run.boot.Variable(u"OsRecoveryAgentVer", RECOVERY_STATUS_GUID).has_value(), c.agentVersion);
  }
}

TEST(RecoveryRun, EmbeddedDeviceIsPreparedOnlyWhenItsSourceIsAllowed) {
  for (UINT32 flags : {0u, RECOVERY_FLAG_EMBEDDED_ALLOWED}) {
    RunFixture run;
    Fakes().configFlags = flags;
    run.Run(RecoverySelectNetwork);
    EXPECT_EQ(run.boot.embedded->PrepareCalls(), flags != 0 ? 1 : 0);
  }
}

}  // namespace
