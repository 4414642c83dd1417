// What the interactive dialogs share around their own loop: the common start and end
// (UI-active PCD, stale keys, screen, alert tone, TPL, countdown, USB keyboards) and the
// pointer service they may start.
#pragma once
#include "setup_ui/draw/pointer.h"
#include "uefi/uefi.h"

// The 1 s countdown of a dialog with a timeout. Its notification only decrements.
struct UI_COUNTDOWN {
  EFI_EVENT Event;
  EFI_EVENT Wake;  // signalled with each second, so that a waiting dialog sees it when it falls
  EFI_EVENT OuterWake;  // the wait deadline of the dialog this one is nested in
  volatile UINT16 Remaining;
  BOOLEAN Running;
};

struct UI_DIALOG_SESSION {
  EFI_TPL CallerTpl;
  UI_COUNTDOWN Countdown;
};

// Start of a choice or string-input dialog; Timeout 0 starts no countdown. FlushKeys FALSE
// keeps keys typed ahead (the password prompt).
VOID UiBeginDialog(UI_DIALOG_SESSION* Session, UINT16 Timeout, BOOLEAN FlushKeys = TRUE);
// Stops the countdown, restores the UI-active PCD and the caller's TPL.
VOID UiEndDialog(UI_DIALOG_SESSION* Session);

// Reads keystrokes until the queue is empty, so that no earlier key answers a dialog.
VOID UiFlushKeys();
// TRUE with *Key filled when a keystroke was waiting.
BOOLEAN UiReadKey(EFI_INPUT_KEY* Key);
// Sounds the alert tone when the platform has one and "VELK_AudioAlert" enables it.
VOID UiSoundAlert();
// Connects the USB host controllers once per boot when the fast-boot path is in force.
VOID UiConnectUsbForFastBoot();

EFI_STATUS UiStartCountdown(UI_COUNTDOWN* Countdown, UINT16 Seconds);
VOID UiStopCountdown(UI_COUNTDOWN* Countdown);
inline BOOLEAN UiCountdownExpired(const UI_COUNTDOWN* Countdown) {
  return Countdown->Running && Countdown->Remaining == 0;
}

// Marks the pointer service running when it is not; TRUE when this call did it (and so
// the caller stops it at its end). Nothing in text mode.
BOOLEAN UiClaimPointerService();
// Stops the pointer service (UiResetPointer) and clears its running flag.
VOID UiReleasePointerService();
BOOLEAN UiPointerServiceRunning();
// The pointer state the dialogs read: the driver's one pointer (UiPointerState), so that the
// pointer keeps its place from the setup screen to a dialog and from one dialog to the next.
UI_POINTER_STATE* UiDialogPointer();
