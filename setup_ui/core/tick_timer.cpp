// The 15 Hz tick shared by the main loop and the dialogs that follow the pointer. Nested
// users (a dialog opened from the main loop) share one timer: it is created by the first
// start and closed by the matching last stop.
#include "lib/globals.h"
#include "setup_ui/core/session.h"
#include "setup_ui/core/tick_timer.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"

namespace {

constexpr UINT64 kTickPeriod = 663333;  // 100 ns units: about 66.3 ms
constexpr UINTN kMaxPointerWaits = 8;  // pointer devices whose input ends a wait at once
constexpr UINT64 kTextModeLook = 10000000;  // 1 s: the clock's minute is all a text loop looks at

EFI_EVENT mTickEvent = nullptr;
UINT32 mTickUsers = 0;
volatile UINTN mTicks = 0;
EFI_EVENT mLookEvent = nullptr;  // the interactive loops' wait timer
EFI_BOOT_SERVICES* mLookServices = nullptr;  // the table it belongs to
EFI_EVENT mDeadlineEvent = nullptr;  // see UiSetWaitDeadline
BOOLEAN mPointerWoke = FALSE;  // a pointer device ended the last wait
UINTN mPointerEventsAtWake = 0;

VOID EFIAPI OnTick(EFI_EVENT /*Event*/, VOID* /*Context*/) {
  if (mTickCounter != 0) --mTickCounter;
  mTicks = mTicks + 1;
}

}  // namespace

EFI_STATUS UiStartTickTimer() {
  if (mTextMode) return EFI_SUCCESS;
  if (mTickUsers++ != 0) return EFI_SUCCESS;
  mTicks = 0;
  EFI_STATUS status = gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, OnTick, nullptr, &mTickEvent);
  if (!EFI_ERROR(status)) status = gBS->SetTimer(mTickEvent, TimerPeriodic, kTickPeriod);
  if (EFI_ERROR(status)) {
    if (mTickEvent != nullptr) gBS->CloseEvent(mTickEvent);
    mTickEvent = nullptr;
    mTickUsers = 0;
  }
  return status;
}

VOID UiStopTickTimer() {
  if (mTickUsers == 0 || --mTickUsers != 0) return;
  if (mTickEvent != nullptr) gBS->CloseEvent(mTickEvent);
  mTickEvent = nullptr;
}

UINTN UiTickCount() { return mTicks; }

VOID UiWaitForInput(BOOLEAN WithKeys) {
  // A timer of its own, kept for the next waits: the tick's event has a notify function and
  // cannot be waited on. It is periodic while armed, which tells the firmware that no
  // timeout is pending, and cancelled after each wait, so that none runs between waits.
  if (mLookServices != gBS) {
    mLookEvent = nullptr;  // of another table
    mLookServices = gBS;
  }
  if (mLookEvent == nullptr && EFI_ERROR(gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &mLookEvent))) {
    mLookEvent = nullptr;
    return;
  }
  EFI_EVENT events[3 + kMaxPointerWaits] = {mLookEvent};
  UINTN count = 1;
  if (WithKeys && gST->ConIn != nullptr && gST->ConIn->WaitForKey != nullptr) events[count++] = gST->ConIn->WaitForKey;
  if (mDeadlineEvent != nullptr) events[count++] = mDeadlineEvent;
  // A device that ended the last wait but gave the polls nothing (its input is held back,
  // or it is not read now) would end every wait at once: this wait is then the tick's alone.
  const UINTN firstPointer = count;
  if (!mPointerWoke || UiPointerEventCount() != mPointerEventsAtWake)
    count += UiPointerWaitEvents(events + count, kMaxPointerWaits);
  mPointerWoke = FALSE;
  if (!EFI_ERROR(gBS->SetTimer(mLookEvent, TimerPeriodic, mTextMode ? kTextModeLook : kTickPeriod))) {
    UINTN index = 0;
    if (!EFI_ERROR(gBS->WaitForEvent(count, events, &index)) && index >= firstPointer) {
      mPointerWoke = TRUE;
      mPointerEventsAtWake = UiPointerEventCount();
    }
  }
  gBS->SetTimer(mLookEvent, TimerCancel, 0);
  gBS->CheckEvent(mLookEvent);  // a period that ended with another event is forgotten
}

EFI_EVENT UiSetWaitDeadline(EFI_EVENT Timer) {
  EFI_EVENT previous = mDeadlineEvent;
  mDeadlineEvent = Timer;
  return previous;
}

VOID UiResetTickTimer() {
  mDeadlineEvent = nullptr;
  if (mLookEvent != nullptr && mLookServices == gBS) gBS->CloseEvent(mLookEvent);
  mLookEvent = nullptr;
  mLookServices = nullptr;
  if (mTickEvent != nullptr) gBS->CloseEvent(mTickEvent);
  mTickEvent = nullptr;
  mTickUsers = 0;
  mTicks = 0;
}
