// The traces a recovery leaves (beyond the contract's status/log group): the report gate
// that decides whether failures go to the status-code service, and the agent version.
#pragma once
#include "uefi/uefi.h"

// Locates REPORT_GATE_PROTOCOL now, or arms a notification that takes it once installed.
VOID LocateReportGate();
// "OsRecoveryAgentVer" (UINT16, NV+BS+RT).
EFI_STATUS SetRecoveryAgentVersion(UINT16 Version);
