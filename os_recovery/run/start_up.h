// Start-up pieces other modules and tests reach.
#pragma once
#include "uefi/uefi.h"

// Registers "VELK_AED" and "RK_AED" with LABEL_FILTER_PROTOCOL, or arms a notification that
// does it once the protocol is installed.
VOID RegisterRecoveryLabels();
