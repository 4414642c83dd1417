#include "setup_ui/dialogs/dialog_session.h"

#include "lib/globals.h"
#include "setup_ui/core/session.h"
#include "setup_ui/core/ui_active_pcd.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/draw/pointer_devices.h"

namespace {

constexpr UINT64 kOneSecond = 10000000;  // 100 ns units

BOOLEAN mPointerServiceRunning = FALSE;

VOID EFIAPI OnCountdownTick(EFI_EVENT /*Event*/, VOID* Context) {
  auto* countdown = static_cast<UI_COUNTDOWN*>(Context);
  // Remaining is unsigned: a further tick at 0 would wrap it to 65535 and hide the expiry.
  if (countdown->Remaining != 0) countdown->Remaining = countdown->Remaining - 1;
}

}  // namespace

VOID UiFlushKeys() {
  EFI_INPUT_KEY key;
  while (UiReadKey(&key)) {
  }
}

BOOLEAN UiReadKey(EFI_INPUT_KEY* Key) {
  if (gST->ConIn == nullptr) return FALSE;
  return !EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, Key));
}

EFI_STATUS UiStartCountdown(UI_COUNTDOWN* Countdown, UINT16 Seconds) {
  *Countdown = {};
  if (Seconds == 0) return EFI_SUCCESS;
  EFI_STATUS status =
      gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, OnCountdownTick, Countdown, &Countdown->Event);
  if (!EFI_ERROR(status)) status = gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &Countdown->Wake);
  if (!EFI_ERROR(status)) status = gBS->SetTimer(Countdown->Event, TimerPeriodic, kOneSecond);
  if (!EFI_ERROR(status)) status = gBS->SetTimer(Countdown->Wake, TimerPeriodic, kOneSecond);
  if (EFI_ERROR(status)) {
    UiStopCountdown(Countdown);
    return status;
  }
  Countdown->Remaining = Seconds;
  Countdown->Running = TRUE;
  Countdown->OuterWake = UiSetWaitDeadline(Countdown->Wake);
  return EFI_SUCCESS;
}

VOID UiStopCountdown(UI_COUNTDOWN* Countdown) {
  if (Countdown->Running) UiSetWaitDeadline(Countdown->OuterWake);
  if (Countdown->Event != nullptr) gBS->CloseEvent(Countdown->Event);
  if (Countdown->Wake != nullptr) gBS->CloseEvent(Countdown->Wake);
  Countdown->Event = nullptr;
  Countdown->Wake = nullptr;
  Countdown->OuterWake = nullptr;
  Countdown->Remaining = 0;
  Countdown->Running = FALSE;
}

VOID UiBeginDialog(UI_DIALOG_SESSION* Session, UINT16 Timeout, BOOLEAN FlushKeys) {
  UiRaiseActivePcd();
  if (FlushKeys) UiFlushKeys();
  UiPrepareScreen(FALSE);
  UiSoundAlert();
  // The caller's level is learnt by raising and restoring at once; the dialog then waits
  // for input at application level.
  Session->CallerTpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(Session->CallerTpl);
  // The countdown's notification runs at TPL_NOTIFY and would be held back if the caller's level
  // were that high.
  gBS->RestoreTPL(TPL_APPLICATION);
  UiStartCountdown(&Session->Countdown, Timeout);
  UiConnectUsbForFastBoot();
}

VOID UiEndDialog(UI_DIALOG_SESSION* Session) {
  UiStopCountdown(&Session->Countdown);
  UiRestoreActivePcd();
  // The dialog ran at TPL_APPLICATION, the lowest level, so going back to the caller's level is a
  // raise.
  gBS->RaiseTPL(Session->CallerTpl);
}

BOOLEAN UiClaimPointerService() {
  if (mTextMode || mPointerServiceRunning) return FALSE;
  mInputLock = UI_SPIN_LOCK_RELEASED;
  mPointerServiceRunning = TRUE;
  return TRUE;
}

VOID UiReleasePointerService() {
  UiResetPointer();
  mPointerServiceRunning = FALSE;
}

BOOLEAN UiPointerServiceRunning() { return mPointerServiceRunning; }

UI_POINTER_STATE* UiDialogPointer() { return UiPointerState(); }
