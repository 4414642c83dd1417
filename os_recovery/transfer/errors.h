// Status and log codes the manifest and transfer steps produce.
#pragma once
#include "velk/os_recovery.h"

// Log error codes ("OsRecoveryInfoLog").
constexpr UINT8 RECOVERY_LOG_ERROR_INSTALL = 2;  // installing a candidate onto the RAM disk failed
constexpr UINT8 RECOVERY_LOG_ERROR_REFRESH = 3;  // refreshing a recovery copy failed
