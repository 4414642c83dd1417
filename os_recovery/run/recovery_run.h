// The recovery run: collect the candidates of the allowed sources in order, install the best
// one onto the RAM disk, refresh the recovery copies, boot the agent, and reset.
#pragma once
#include "os_recovery/run/recovery_steps.h"

// What the user or the trigger asks for.
enum RECOVERY_SOURCE_SELECTOR : UINT32 {
  RecoverySelectNetwork = 0,
  RecoverySelectLocal = 1,  // embedded device and "RK_AED" volume
  RecoverySelectAutomatic = 4,
};

// The sources of Selector in the order they are tried; returns their count (at most 3).
UINTN RecoverySourceOrder(UINT32 Selector, BOOLEAN LocalPreferred, UINT32 Order[3]);

// What the run may touch, decided once at its start.
struct RECOVERY_SOURCE_RULES {
  UINT32 ConfigFlags;        // 0 when they could not be read
  BOOLEAN ConfigFlagsRead;
  BOOLEAN DeviceFitted;      // "AEDFactoryConfigFlags" byte 0 (absent counts as fitted)
  BOOLEAN NetworkAllowed;    // "VelkCpr" byte 1 (absent counts as allowed)
};
RECOVERY_SOURCE_RULES ReadRecoverySourceRules();
BOOLEAN RecoverySourceAllowed(const RECOVERY_SOURCE_RULES& Rules, UINT32 Source);
// The device is fitted and EMBEDDED_DEVICE_PROTOCOL (slot 0) lets its recovery copy be refreshed.
BOOLEAN EmbeddedDeviceMayBeUpdated(const RECOVERY_SOURCE_RULES& Rules);

// Normally ends in a reset; returns only when the reset does.
EFI_STATUS RunRecovery(UINT32 Trigger, UINT32 Selector, UINT8* RequestData);
