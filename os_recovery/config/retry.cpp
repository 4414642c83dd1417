// The network retry policy of an administrator-requested recovery: how many failed
// transfers a run may have and how long the retry dialog waits between them.
#include "os_recovery/config/service.h"
#include "os_recovery/run/recovery_steps.h"

namespace {

constexpr UINT32 kSecondsPerDelayUnit = 5 * 60;
// Used when the configuration flags cannot be read.
constexpr UINT32 kDefaultAttempts = 3;
constexpr UINT32 kDefaultDelaySeconds = kSecondsPerDelayUnit;

struct RetryPolicy {
  UINT32 attempts;  // 0 = unlimited
  UINT32 delaySeconds;
};

RetryPolicy ReadRetryPolicy() {
  UINT32 flags = 0;
  if (EFI_ERROR(ReadRecoveryConfigFlags(&flags))) return {kDefaultAttempts, kDefaultDelaySeconds};
  return {(flags >> RECOVERY_FLAG_ATTEMPTS_SHIFT) & RECOVERY_FLAG_ATTEMPTS_MASK,
          ((flags >> RECOVERY_FLAG_RETRY_DELAY_SHIFT) & RECOVERY_FLAG_RETRY_DELAY_MASK) * kSecondsPerDelayUnit};
}

bool AttemptsUsedUp(const RetryPolicy& Policy) {
  return Policy.attempts != 0 && mRecoveryRun.NetworkFailures >= Policy.attempts;
}

}  // namespace

EFI_STATUS FetchWithRetryPolicy(EFI_STATUS (*Transfer)(VOID* Context), VOID* Context) {
  if (Transfer == nullptr) return EFI_INVALID_PARAMETER;
  const RetryPolicy policy = ReadRetryPolicy();
  for (;;) {
    const EFI_STATUS status = Transfer(Context);
    if (!EFI_ERROR(status)) return AttemptsUsedUp(policy) ? RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED : status;
    ++mRecoveryRun.NetworkFailures;
    if (AttemptsUsedUp(policy)) return RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED;
    if (policy.delaySeconds != 0) ShowDownloadRetryDialog(policy.delaySeconds);
  }
}
