// Hand-over to the runner for a screen capture: the application announces the screen,
// the runner captures it over QMP and then presses a key to let the application go on.
#pragma once
#include "uefi/uefi.h"

// Logs "SCREENSHOT <Name>" and waits for a key (at most TimeoutSeconds). EFI_TIMEOUT when
// no key came.
EFI_STATUS AwaitScreenshot(const CHAR8* Name, UINTN TimeoutSeconds);
