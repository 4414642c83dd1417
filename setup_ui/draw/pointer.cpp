// Merging the pointer devices into the loops' pointer state, and drawing the pointer image
// over the presented screen.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/device_handles.h"
#include "setup_ui/draw/pointer_devices.h"
#include "uefi/protocol/simple_pointer.h"
#include "velk/input_pump.h"

// Needs its explicit initial value: released is 1, so a zero-filled lock could never be acquired.
UI_SPIN_LOCK mInputLock = UI_SPIN_LOCK_RELEASED;
UI_MOUSE_DATA mMouseData = {};
UI_TOUCH_DATA mTouchData = {};

namespace {

UI_POINTER_STATE mPointerState = {};
UINTN mPointerEvents = 0;  // polls that reported something
// Last place passed to UiNotePointerImage, kept apart from any loop's UI_POINTER_STATE so that
// full-screen presents can read it.
UINT64 mImageX = 0;
UINT64 mImageY = 0;
BOOLEAN mImageShown = FALSE;

UI_HANDLE_CACHE mPumps = {&INPUT_PUMP_PROTOCOL_GUID};

// Lets every input device that needs driving deliver its input.
VOID PumpInputDevices() {
  UINTN count = 0;
  UiCachedHandles(&mPumps, &count);
  for (UINTN i = 0; i < count; ++i) {
    auto* pump = static_cast<INPUT_PUMP_PROTOCOL*>(UiCachedInterface(&mPumps, i));
    if (pump != nullptr && pump->Pump != nullptr) pump->Pump(pump);
  }
}

// Held buttons count as well as clicks, so a button kept down without movement still makes
// UiPollPointer report input on each pass.
BOOLEAN AnyHeldOrPending() {
  return mMouseData.LeftHeld || mMouseData.LeftClickPending || mMouseData.RightHeld || mMouseData.RightClickPending ||
         mTouchData.TouchActive || mTouchData.TapPending || mTouchData.AltActive || mTouchData.AltTapPending;
}

// Copies buttons and clicks into the state; the pending clicks are then consumed.
VOID PublishButtons(UI_POINTER_STATE* state) {
  UiAcquireSpinLock(&mInputLock);
  state->PrimaryDown = mMouseData.LeftHeld || mTouchData.TouchActive;
  state->PrimaryClick = mMouseData.LeftClickPending || mTouchData.TapPending;
  state->SecondaryDown = mMouseData.RightHeld || mTouchData.AltActive;
  state->SecondaryClick = mMouseData.RightClickPending || mTouchData.AltTapPending;
  // UiPollPointer applies movement before it calls this function, so movement in the pass that
  // first sees a press is not yet a drag; DragDeltaY follows the mouse from the next pass on.
  state->Dragging = state->PrimaryDown;
  UiReleaseSpinLock(&mInputLock);
  mMouseData.LeftClickPending = 0;
  mMouseData.RightClickPending = 0;
  mTouchData.TapPending = 0;
  mTouchData.AltTapPending = 0;
}

}  // namespace

UI_POINTER_STATE* UiPointerState() { return &mPointerState; }

EFI_STATUS UiPollPointer(UI_POINTER_STATE* State, UI_BITMAP* Screen) {
  if (State == nullptr || Screen == nullptr) return EFI_INVALID_PARAMETER;
  PumpInputDevices();
  UiPollRelativeDevices();
  UiPollTouchDevices();
  if (mMouseData.DeltaX == 0 && mMouseData.DeltaY == 0 && !AnyHeldOrPending()) return EFI_NOT_READY;
  ++mPointerEvents;
  UiApplyTouchPosition(State, Screen);
  if (!State->Absolute) UiApplyRelativeMovement(State, Screen);
  if (AnyHeldOrPending()) PublishButtons(State);
  return EFI_SUCCESS;
}

namespace {

// Adds the WaitForInput event of every device of Cache that has one.
UINTN AddWaitEvents(UI_HANDLE_CACHE* Cache, BOOLEAN Touch, EFI_EVENT* Events, UINTN Capacity) {
  UINTN count = 0, added = 0;
  UiCachedHandles(Cache, &count);
  for (UINTN i = 0; i < count && added < Capacity; ++i) {
    VOID* interface = UiCachedInterface(Cache, i);
    if (interface == nullptr) continue;
    EFI_EVENT event = Touch ? static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL*>(interface)->WaitForInput
                            : static_cast<EFI_SIMPLE_POINTER_PROTOCOL*>(interface)->WaitForInput;
    if (event != nullptr) Events[added++] = event;
  }
  return added;
}

}  // namespace

UINTN UiPointerEventCount() { return mPointerEvents; }

UINTN UiPointerWaitEvents(EFI_EVENT* Events, UINTN Capacity) {
  if (mTextMode || mSetupUiFlags.PointerEnabled == 0) return 0;
  const UINTN mice = AddWaitEvents(&mMice, FALSE, Events, Capacity);
  return mice + AddWaitEvents(&mTouchScreens, TRUE, Events + mice, Capacity - mice);
}

VOID UiReleasePointerDevices() {
  UiReleaseHandleCache(&mPumps);
  UiReleaseRelativeDevices();
  UiReleaseTouchDevices();
}

VOID UiResetPointer() {
  if (mTextMode) return;
  // Stores the released value without acquiring first, so the lock ends up free even if it was
  // held. Only the mouse record is cleared below; mTouchData keeps its contents.
  UiReleaseSpinLock(&mInputLock);
  mMouseData = {};
}

EFI_STATUS UiDrawPointer(UI_POINTER_STATE* State, UI_BITMAP* Screen) {
  if (State == nullptr || Screen == nullptr) return EFI_INVALID_PARAMETER;
  if (mTextMode) return EFI_NOT_READY;
  // The rectangle starts at the pointer itself, so the image lands at the patch's top-left corner.
  // The position recorded by UiNotePointerImage is not changed here.
  UiRepaintPointerRect(Screen, State->X, State->Y, UI_POINTER_WIDTH, UI_POINTER_HEIGHT, TRUE, State->X, State->Y);
  return EFI_SUCCESS;
}

// Both pointers must be valid; the position is written even when the result is FALSE.
BOOLEAN UiPointerImagePosition(UINT64* X, UINT64* Y) {
  *X = mImageX;
  *Y = mImageY;
  return mImageShown;
}

VOID UiNotePointerImage(UINT64 X, UINT64 Y, BOOLEAN Shown) {
  mImageX = X;
  mImageY = Y;
  mImageShown = Shown;
}

// Composes the rectangle in a temporary bitmap: back-buffer pixels first, the pointer image over
// them, then a single present. Screen is only read, and erasing an old image is the same operation
// with a rectangle that covers it. If the temporary bitmap cannot be allocated, nothing is
// presented.
VOID UiRepaintPointerRect(const UI_BITMAP* Screen, UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height,
                          BOOLEAN ShowImage, UINT64 PointerColumn, UINT64 PointerRow) {
  if (Screen->Pixels == nullptr || Column >= Screen->Width || Row >= Screen->Height) return;
  // The check above keeps these subtractions from wrapping. With a screen 800 pixels wide, a
  // 12-pixel rectangle at column 795 is cut to 5.
  const UINT32 width = static_cast<UINT32>(velk::min<UINT64>(Width, Screen->Width - Column));
  const UINT32 height = static_cast<UINT32>(velk::min<UINT64>(Height, Screen->Height - Row));
  UI_BITMAP patch = {};
  if (EFI_ERROR(UiAllocateBitmap(&patch, height, width)) || patch.Pixels == nullptr) return;
  // Only the part inside the screen is read from the back buffer.
  UiGrabRegion(&patch, Screen, static_cast<UINT32>(Row), static_cast<UINT32>(Column));
  // The offsets are unsigned, so the pointer must not lie left of or above the rectangle. For a
  // move from (100, 50) to (90, 60) the rectangle starts at (90, 50) and the image goes to column
  // 0, row 10 of the patch.
  if (ShowImage)
    UiBlendBitmap(&patch, &mPointerImage, static_cast<UINT32>(PointerRow - Row), static_cast<UINT32>(PointerColumn - Column));
  UiPresent(FALSE, patch.Pixels, 0, 0, Column, Row, width, height, width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  UiFreeBitmap(&patch);
}
