// Stand-ins for the recovery run's other step groups (progress window, status log, network
// bring-up, retry policy), recording what the transfer steps asked of them.
#pragma once
#include <utility>
#include <vector>

#include "os_recovery/run/recovery_steps.h"

namespace fake_steps {

struct Record {
  std::vector<std::pair<UINTN, UINTN>> progress;           // ShowRecoveryProgress (total, done)
  std::vector<std::pair<UINT32, EFI_STATUS>> failures;      // ReportRecoveryFailure (source, status)
  std::vector<BOOLEAN> bringUps;                            // RecoveryNetworkBringUp (start)
  std::vector<UINT8> logErrors;                             // SetRecoveryLogError
  int logRefreshed = 0;                                     // SetRecoveryLogRefreshed
  int retryPolicyRuns = 0;                                  // FetchWithRetryPolicy
  EFI_STATUS bringUpResult = EFI_SUCCESS;
  int retryAttempts = 3;  // transfers the fake retry policy makes before giving up
};

// Clears the record and the run state.
void Reset();
Record& Steps();

}  // namespace fake_steps
