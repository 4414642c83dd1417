// The touch-input mode behind SETUP_UI_MODE_PROTOCOL: 1 reads touch devices, any other
// value ignores them; 0 (the value at load) reads as 1.
#pragma once
#include "velk/setup_ui_mode.h"

EFI_STATUS EFIAPI UiGetMode(INT32* Mode);
EFI_STATUS EFIAPI UiSetMode(INT32* Mode);

// The interface the driver installs.
extern SETUP_UI_MODE_PROTOCOL mSetupUiModeProtocol;

// TRUE when touch devices are to be read: the mode read through the installed protocol
// (located once) is 1.
BOOLEAN UiTouchInputEnabled();
