// Absolute pointer devices (touch screens): the raw position is mapped onto the screen,
// contact and release become taps, and the mouse pointer image is hidden while touch is used.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/device_handles.h"
#include "setup_ui/draw/pointer_devices.h"
#include "setup_ui/draw/pointer_mode.h"

UI_HANDLE_CACHE mTouchScreens = {&EFI_ABSOLUTE_POINTER_PROTOCOL_GUID};

namespace {

// Set by the first erase and never cleared; from then on only State->Moved causes another one.
BOOLEAN mPointerErased = FALSE;

BOOLEAN TouchPollingAllowed() {
  return UiTouchInputEnabled() && mSetupUiFlags.PointerEnabled == 1 && !mPresentInProgress;
}

// The touch device on the Index-th kept handle, or NULL.
EFI_ABSOLUTE_POINTER_PROTOCOL* Device(UINTN Index) {
  auto* device = static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL*>(UiCachedInterface(&mTouchScreens, Index));
  return device != nullptr && device->Mode != nullptr ? device : nullptr;
}

// A tap is recorded on release: an active read sets held, the next inactive one sets tapPending
// and clears held. Further inactive reads change nothing, and tapPending is not cleared here.
VOID TrackContact(BOOLEAN active, UINT8& held, UINT8& tapPending) {
  if (active) {
    held = 1;
    return;
  }
  if (held) tapPending = 1;
  held = 0;
}

// Reads the kept devices until one reports a contact.
VOID ReadDevices() {
  UINTN count = 0;
  UiCachedHandles(&mTouchScreens, &count);
  for (UINTN i = 0; i < count; ++i) {
    EFI_ABSOLUTE_POINTER_PROTOCOL* device = Device(i);
    if (device == nullptr || device->GetState == nullptr) continue;
    EFI_ABSOLUTE_POINTER_STATE state = {};
    if (EFI_ERROR(device->GetState(device, &state))) continue;
    if (state.CurrentX != 0) {
      mTouchData.TouchDeltaX = static_cast<INT32>(state.CurrentX - mTouchData.CurrentX);
      mTouchData.CurrentX = state.CurrentX;
      mTouchData.Dimensions.Width = device->Mode->AbsoluteMaxX - device->Mode->AbsoluteMinX;
    }
    if (state.CurrentY != 0) {
      mTouchData.TouchDeltaY = static_cast<INT32>(state.CurrentY - mTouchData.CurrentY);
      mTouchData.CurrentY = state.CurrentY;
      mTouchData.Dimensions.Height = device->Mode->AbsoluteMaxY - device->Mode->AbsoluteMinY;
    }
    const BOOLEAN touch = (state.ActiveButtons & EFI_ABSP_TouchActive) != 0;
    const BOOLEAN alt = (state.ActiveButtons & EFI_ABS_AltActive) != 0;
    TrackContact(touch, mTouchData.TouchActive, mTouchData.TapPending);
    TrackContact(alt, mTouchData.AltActive, mTouchData.AltTapPending);
    if (touch || alt) break;
  }
}

}  // namespace

VOID UiReleaseTouchDevices() {
  UiReleaseHandleCache(&mTouchScreens);
  mTouchData.DeviceCount = 0;
}

VOID UiPollTouchDevices() {
  if (!TouchPollingAllowed()) return;
  if (UiAcquireSpinLockOrFail(&mInputLock)) {
    if (!mTouchData.TapPending && !mTouchData.AltTapPending) ReadDevices();
    UiReleaseSpinLock(&mInputLock);
  }
}

VOID UiStartTouch() {
  if (!UiTouchInputEnabled() || mTouchData.TouchStarted) return;
  mTouchData.CurrentX = 0;
  mTouchData.CurrentY = 0;
  // Every device is read once now, so that what it held from before is dropped.
  UINTN count = 0;
  if (UiCachedHandles(&mTouchScreens, &count) == nullptr) return;
  mTouchData.DeviceCount = 0;
  for (UINTN i = 0; i < count; ++i) {
    EFI_ABSOLUTE_POINTER_PROTOCOL* device = Device(i);
    if (device == nullptr) continue;
    if (device->GetState != nullptr) {
      EFI_ABSOLUTE_POINTER_STATE stale;
      device->GetState(device, &stale);
    }
    ++mTouchData.DeviceCount;
  }
  if (mTouchData.DeviceCount > 0) mTouchData.TouchStarted = 1;
}

VOID UiApplyTouchPosition(UI_POINTER_STATE* State, UI_BITMAP* Screen) {
  if (!mTouchData.TouchActive && !mTouchData.AltActive) {
    State->Absolute = 0;
    return;
  }
  const UINT64 oldX = State->X, oldY = State->Y;
  State->Absolute = 1;
  // Position, delta and range are copied under one lock so that they belong together; the scaling
  // needs no lock.
  UiAcquireSpinLock(&mInputLock);
  const INT32 deltaY = mTouchData.TouchDeltaY;
  const UINT64 currentX = mTouchData.CurrentX, currentY = mTouchData.CurrentY;
  const UI_TOUCH_DIMENSIONS range = mTouchData.Dimensions;
  UiReleaseSpinLock(&mInputLock);

  // Multiplying before dividing keeps the precision: 2048 of a range of 4096 on a screen 1920 wide
  // gives 960. A range of 0 leaves X unchanged.
  if (range.Width != 0) State->X = static_cast<UINT32>(currentX * Screen->Width / range.Width);
  if (range.Height != 0) State->Y = static_cast<UINT32>(currentY * Screen->Height / range.Height);
  // The signed casts keep negative moves negative: a delta of -100 on a screen 1080 high with a
  // range of 4000 gives -27.
  if (State->Dragging && range.Height != 0)
    State->DragDeltaY = static_cast<INT32>(static_cast<INT64>(deltaY) * Screen->Height / static_cast<INT64>(range.Height));
  // State already holds the new position, so the erase uses oldX and oldY. The rectangle is cut at
  // the screen edge: at oldX = Width - 5 it is at most 5 pixels wide.
  if (State->Moved || !mPointerErased) {
    // The back buffer under the old image goes straight to the screen; no image is drawn
    // again while touch is used.
    if (Screen->Pixels != nullptr && oldX < Screen->Width && oldY < Screen->Height)
      UiPresent(FALSE, Screen->Pixels, oldX, oldY, oldX, oldY, velk::min<UINT64>(UI_POINTER_WIDTH, Screen->Width - oldX),
                velk::min<UINT64>(UI_POINTER_HEIGHT, Screen->Height - oldY),
                Screen->Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
    State->Moved = 0;
    mPointerErased = TRUE;
  }
  UiNotePointerImage(State->X, State->Y, FALSE);
}
