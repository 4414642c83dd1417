// The 15 Hz tick's lifetime beyond its users (session.h has the start and stop).
#pragma once
#include "uefi/base.h"

// Closes the timer whatever its users and forgets them (driver unload, tests).
VOID UiResetTickTimer();
