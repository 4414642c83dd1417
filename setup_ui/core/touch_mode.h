// The touch-input mode other drivers steer through SETUP_UI_MODE_PROTOCOL: 1 = touch is
// used, 2 = touch is ignored. A stored 0 (the state at load) reads as 1.
#pragma once
#include "uefi/base.h"

extern INT32 mTouchMode;

EFI_STATUS EFIAPI UiGetTouchMode(INT32* Mode);
// Stores *Mode as given.
EFI_STATUS EFIAPI UiSetTouchMode(INT32* Mode);
