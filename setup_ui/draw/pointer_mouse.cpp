// Relative pointer devices (mice, touch pads): buttons become clicks on release, movement
// is scaled to screen pixels and moves the pointer image.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/device_handles.h"
#include "setup_ui/draw/pointer_devices.h"
#include "uefi/protocol/simple_pointer.h"

SETUP_UI_FLAGS mSetupUiFlags = {1, 1};
UI_HANDLE_CACHE mMice = {&EFI_SIMPLE_POINTER_PROTOCOL_GUID};

namespace {

constexpr INT64 kPixelsPerMillimetre = 8;

BOOLEAN mFlagsInstalled = FALSE;

VOID InstallFlagsProtocol() {
  if (mFlagsInstalled) return;
  mFlagsInstalled = TRUE;
  EFI_HANDLE handle = nullptr;
  gBS->InstallMultipleProtocolInterfaces(&handle, &SETUP_UI_FLAGS_PROTOCOL_GUID, &mSetupUiFlags, nullptr);
}

// A press sets Held; a release after a press makes a click pending.
VOID TrackButton(BOOLEAN pressed, UINT8& held, UINT8& clickPending) {
  if (pressed) {
    held = 1;
    return;
  }
  if (held) clickPending = 1;
  held = 0;
}

INT32 Scale(INT32 movement, UINT64 resolution) {
  if (resolution == 0) return 0;
  return static_cast<INT32>(static_cast<INT64>(movement) * kPixelsPerMillimetre / static_cast<INT64>(resolution));
}

// Reads every relative device until one has a button held.
VOID ReadDevices() {
  UINTN count = 0;
  UiCachedHandles(&mMice, &count);
  for (UINTN i = 0; i < count; ++i) {
    auto* device = static_cast<EFI_SIMPLE_POINTER_PROTOCOL*>(UiCachedInterface(&mMice, i));
    if (device == nullptr || device->Mode == nullptr || device->GetState == nullptr) continue;
    EFI_SIMPLE_POINTER_STATE state = {};
    if (EFI_ERROR(device->GetState(device, &state))) continue;
    TrackButton(state.LeftButton, mMouseData.LeftHeld, mMouseData.LeftClickPending);
    TrackButton(state.RightButton, mMouseData.RightHeld, mMouseData.RightClickPending);
    mMouseData.DeltaX += Scale(state.RelativeMovementX, device->Mode->ResolutionX);
    mMouseData.DeltaY += Scale(state.RelativeMovementY, device->Mode->ResolutionY);
    if (state.LeftButton || state.RightButton) break;
  }
}

UINT64 Distance(UINT64 a, UINT64 b) { return a > b ? a - b : b - a; }

UINT64 MoveClamped(UINT64 position, INT32 delta, UINT32 size) {
  const INT64 moved = static_cast<INT64>(position) + delta;
  if (moved < 0 || size == 0) return 0;
  return velk::min<UINT64>(static_cast<UINT64>(moved), size - 1);
}

}  // namespace

VOID UiReleaseRelativeDevices() { UiReleaseHandleCache(&mMice); }

VOID UiPollRelativeDevices() {
  InstallFlagsProtocol();
  if (mSetupUiFlags.PointerEnabled == 0 || mTextMode || mPresentInProgress) return;
  if (!UiAcquireSpinLockOrFail(&mInputLock)) return;
  // A click not yet published holds back further reading, so that it is not lost.
  if (!mMouseData.LeftClickPending && !mMouseData.RightClickPending) ReadDevices();
  UiReleaseSpinLock(&mInputLock);
}

VOID UiApplyRelativeMovement(UI_POINTER_STATE* State, UI_BITMAP* Screen) {
  if (mMouseData.DeltaX == 0 && mMouseData.DeltaY == 0) return;
  UiAcquireSpinLock(&mInputLock);
  const INT32 deltaX = mMouseData.DeltaX;
  const INT32 deltaY = mMouseData.DeltaY;
  mMouseData.DeltaX = 0;
  mMouseData.DeltaY = 0;
  UiReleaseSpinLock(&mInputLock);

  State->Absolute = 0;
  State->Moved = 1;
  const UINT64 oldX = State->X, oldY = State->Y;
  State->Y = MoveClamped(oldY, deltaY, Screen->Height);
  if (State->Dragging) State->DragDeltaY = deltaY;
  State->X = MoveClamped(oldX, deltaX, Screen->Width);

  // One rectangle covers the old image (erased) and the new one.
  const UINT64 top = velk::min(oldY, State->Y);
  const UINT64 left = velk::min(oldX, State->X);
  UiRepaintPointerRect(Screen, left, top, Distance(State->X, oldX) + UI_POINTER_WIDTH,
                       Distance(State->Y, oldY) + UI_POINTER_HEIGHT, TRUE, State->X, State->Y);
  UiNotePointerImage(State->X, State->Y, TRUE);
}
