// The network retry policy of an administrator-requested recovery.
#include <gtest/gtest.h>

#include "os_recovery/run/recovery_steps.h"
#include "platform/host/network/recovery_config_service.h"
#include "recovery_fixture.h"
#include "velk/os_recovery.h"

namespace {

using recovery_test::Calls;
using recovery_test::RecoveryTest;

// A transfer that fails a given number of times, then succeeds.
struct FlakyTransfer {
  unsigned failuresLeft;
  unsigned calls = 0;
  static EFI_STATUS Run(VOID* context) {
    auto* self = static_cast<FlakyTransfer*>(context);
    ++self->calls;
    if (self->failuresLeft == 0) return EFI_SUCCESS;
    --self->failuresLeft;
    return EFI_TIMEOUT;
  }
};

class RetryPolicyTest : public RecoveryTest {
 protected:
  // Configuration flags with the given attempts (bits 12..14) and delay units (bits 8..11).
  void SetPolicy(UINT8 attempts, UINT8 delayUnits) {
    host::RecoveryConfigOptions options;
    options.configFlags = std::array<UINT8, 8>{0, static_cast<UINT8>(attempts << 4 | delayUnits), 0, 0, 0, 0, 0, 0};
    host::InstallRecoveryConfig(*platform, options);
  }
};

TEST_F(RetryPolicyTest, AttemptsAndDelayComeFromTheFlags) {
  struct Case {
    std::optional<std::pair<UINT8, UINT8>> policy;  // nullopt: the flags cannot be read
    unsigned failures;
    EFI_STATUS status;
    unsigned calls;
    std::vector<UINT32> dialogs;
  } const cases[] = {
      {std::nullopt, 5, RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, 3, {300, 300}},  // 3 attempts, 5 minutes
      {std::pair<UINT8, UINT8>{2, 1}, 1, EFI_SUCCESS, 2, {300}},
      {std::pair<UINT8, UINT8>{2, 15}, 9, RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, 2, {4500}},
      {std::pair<UINT8, UINT8>{7, 0}, 3, EFI_SUCCESS, 4, {}},  // no delay: again at once
      {std::pair<UINT8, UINT8>{1, 1}, 1, RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, 1, {}},
  };
  for (const Case& c : cases) {
    Restart();
    if (c.policy) SetPolicy(c.policy->first, c.policy->second);
    FlakyTransfer transfer{c.failures};
    EXPECT_EQ(FetchWithRetryPolicy(FlakyTransfer::Run, &transfer), c.status);
    EXPECT_EQ(transfer.calls, c.calls);
    EXPECT_EQ(Calls().retryDialogDelays, c.dialogs);
  }
}

TEST_F(RetryPolicyTest, UnlimitedAttemptsKeepTheDialogComing) {
  SetPolicy(0, 2);
  FlakyTransfer transfer{25};
  EXPECT_EQ(FetchWithRetryPolicy(FlakyTransfer::Run, &transfer), EFI_SUCCESS);
  EXPECT_EQ(transfer.calls, 26u);
  EXPECT_EQ(Calls().retryDialogDelays, std::vector<UINT32>(25, 600));
}

TEST_F(RetryPolicyTest, OneFailureCounterForTheWholeRun) {
  SetPolicy(3, 0);
  FlakyTransfer first{2};
  EXPECT_EQ(FetchWithRetryPolicy(FlakyTransfer::Run, &first), EFI_SUCCESS);
  EXPECT_EQ(mRecoveryRun.NetworkFailures, 2u);
  FlakyTransfer second{1};  // the next file's first failure reaches the limit
  EXPECT_EQ(FetchWithRetryPolicy(FlakyTransfer::Run, &second), RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED);
  EXPECT_EQ(second.calls, 1u);
  // Once the limit stands, even a transfer that succeeds fails the fetch.
  FlakyTransfer third{0};
  EXPECT_EQ(FetchWithRetryPolicy(FlakyTransfer::Run, &third), RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED);
}

}  // namespace
