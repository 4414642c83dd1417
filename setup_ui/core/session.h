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
// The interactive loops' wait when a pass found nothing to do: returns when a key may be
// there (only when WithKeys) or when the next look at the pointer and the clock is due, one
// tick later (a second in text mode, where no pointer is read). Timer notifications (the
// tick, a form's refresh, a dialog's countdown) run meanwhile; the firmware may halt the CPU.
VOID UiWaitForInput(BOOLEAN WithKeys);

// A timer (no notification) whose signal ends UiWaitForInput too, so that a loop acts on a
// deadline when it falls, not at its next look; nullptr for none. Returns the one it replaces.
EFI_EVENT UiSetWaitDeadline(EFI_EVENT Timer);
