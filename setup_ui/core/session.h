// The setup session and the main loop's shared machinery that the dialogs use too.
#pragma once
#include "uefi/uefi.h"

// SETUP_UI_LAUNCH_PROTOCOL.PrepareScreen: builds the screen context when it does not exist
// yet; EnterSetup TRUE also arms a setup session.
EFI_STATUS EFIAPI UiPrepareScreen(BOOLEAN EnterSetup);

// The 15 Hz tick of the main loop: a periodic timer whose notification only counts.
EFI_STATUS UiStartTickTimer();
VOID UiStopTickTimer();
// Ticks counted since the timer started (written at TPL_NOTIFY, read without locking).
UINTN UiTickCount();
