#include "tests/os_recovery/transfer/fake_run_steps.h"

#include <cstring>

#include "velk/os_recovery.h"

RECOVERY_RUN_STATE mRecoveryRun;

namespace fake_steps {
namespace {
Record gRecord;
}  // namespace

void Reset() {
  gRecord = Record{};
  std::memset(&mRecoveryRun, 0, sizeof(mRecoveryRun));
}

Record& Steps() { return gRecord; }

}  // namespace fake_steps

using fake_steps::Steps;

VOID ShowRecoveryProgress(UINTN Total, UINTN Done) { Steps().progress.emplace_back(Total, Done); }

EFI_STATUS ReportRecoveryFailure(UINT32 Source, EFI_STATUS Status) {
  Steps().failures.emplace_back(Source, Status);
  return EFI_SUCCESS;
}

EFI_STATUS RecoveryNetworkBringUp(BOOLEAN Start) {
  Steps().bringUps.push_back(Start);
  return Start ? Steps().bringUpResult : EFI_SUCCESS;
}

VOID SetRecoveryLogError(UINT8 Code) { Steps().logErrors.push_back(Code); }
VOID SetRecoveryLogRefreshed() { ++Steps().logRefreshed; }

EFI_STATUS FetchWithRetryPolicy(EFI_STATUS (*Transfer)(VOID* Context), VOID* Context) {
  ++Steps().retryPolicyRuns;
  EFI_STATUS status = EFI_SUCCESS;
  for (int attempt = 0; attempt < Steps().retryAttempts; ++attempt) {
    status = Transfer(Context);
    if (!EFI_ERROR(status)) return status;
  }
  return RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED;
}
