// Absolute pointer devices (touch screens): the raw position is mapped onto the screen,
// contact and release become taps, and the mouse pointer image is hidden while touch is used.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer_devices.h"
#include "setup_ui/draw/pointer_mode.h"

namespace {

// Set by the first erase and never cleared; from then on only State->Moved causes another one.
BOOLEAN mPointerErased = FALSE;

BOOLEAN TouchPollingAllowed() {
  return UiTouchInputEnabled() && mSetupUiFlags.PointerEnabled == 1 && !mPresentInProgress;
}

// Replaces the kept interface list by the touch devices present now. FALSE when none can
// be listed.
BOOLEAN CollectDevices(BOOLEAN dropStaleState, EFI_HANDLE** handles, UINTN* count, EFI_STATUS* lastStatus) {
  // The old list goes before the lookup, so a failed lookup leaves an empty list, not a stale one.
  FreePool(mTouchData.Devices);
  mTouchData.DeviceCount = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID, nullptr, count, handles)))
    return FALSE;
  mTouchData.Devices =
      static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL**>(AllocateZeroPool(*count * sizeof(EFI_ABSOLUTE_POINTER_PROTOCOL*)));
  // On FALSE the caller has no handle buffer to free; on TRUE it must free *handles.
  if (mTouchData.Devices == nullptr) {
    FreePool(*handles);
    return FALSE;
  }
  for (UINTN i = 0; i < *count; ++i) {
    VOID* interface = nullptr;
    *lastStatus = gBS->HandleProtocol((*handles)[i], &EFI_ABSOLUTE_POINTER_PROTOCOL_GUID, &interface);
    if (EFI_ERROR(*lastStatus) || interface == nullptr) continue;
    auto* device = static_cast<EFI_ABSOLUTE_POINTER_PROTOCOL*>(interface);
    // One state is read and thrown away, so that input from before the start is not taken for a
    // new contact.
    if (dropStaleState && device->GetState != nullptr) {
      EFI_ABSOLUTE_POINTER_STATE stale;
      device->GetState(device, &stale);
    }
    // ReadDevices uses Mode unchecked, so devices without one are left out and DeviceCount can be
    // below *count.
    if (device->Mode != nullptr) mTouchData.Devices[mTouchData.DeviceCount++] = device;
  }
  return TRUE;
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
  for (UINTN i = 0; i < mTouchData.DeviceCount; ++i) {
    EFI_ABSOLUTE_POINTER_PROTOCOL* device = mTouchData.Devices[i];
    if (device->GetState == nullptr) continue;
    EFI_ABSOLUTE_POINTER_STATE state = {};
    if (EFI_ERROR(device->GetState(device, &state))) continue;
    // A coordinate of 0 leaves this axis's position, delta and range as they were.
    if (state.CurrentX != 0) {
      // The delta must be taken before CurrentX is overwritten. Moving from 500 to 480 wraps the
      // unsigned difference, and the cast to INT32 turns it into -20.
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
    // Later devices are not read, because an idle one would end this contact in TrackContact and
    // turn it into a tap.
    if (touch || alt) break;
  }
}

}  // namespace

VOID UiPollTouchDevices() {
  if (!TouchPollingAllowed()) return;
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  EFI_STATUS lastStatus = EFI_SUCCESS;
  if (!CollectDevices(FALSE, &handles, &count, &lastStatus)) return;
  // When the lock is taken, this poll reads nothing instead of waiting.
  if (UiAcquireSpinLockOrFail(&mInputLock)) {
    // While a tap is pending no state is read, so the position stays that of the tap.
    if (!mTouchData.TapPending && !mTouchData.AltTapPending) ReadDevices();
    UiReleaseSpinLock(&mInputLock);
  }
  FreePool(handles);
}

VOID UiStartTouch() {
  // Calling again after a successful start does nothing; after a failed one it tries again.
  if (!UiTouchInputEnabled() || mTouchData.TouchStarted) return;
  mTouchData.CurrentX = 0;
  mTouchData.CurrentY = 0;
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  EFI_STATUS lastStatus = EFI_NOT_FOUND;
  if (!CollectDevices(TRUE, &handles, &count, &lastStatus)) return;
  FreePool(handles);
  if (mTouchData.DeviceCount > 0 && !EFI_ERROR(lastStatus)) mTouchData.TouchStarted = 1;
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
