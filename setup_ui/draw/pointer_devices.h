// The pointer module's own data, shared by its relative-device, touch-device and
// position-update halves. One instance, guarded by its input lock.
#pragma once
#include "setup_ui/draw/device_handles.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/draw/pointer_lock.h"
#include "uefi/protocol/absolute_pointer.h"

struct UI_TOUCH_DIMENSIONS {
  UINT64 Width;   // AbsoluteMaxX - AbsoluteMinX of the device last read
  UINT64 Height;  // AbsoluteMaxY - AbsoluteMinY
};

struct UI_TOUCH_DATA {
  UINT8 TouchActive;
  UINT8 TapPending;
  UINT8 AltActive;
  UINT8 AltTapPending;
  UINT8 TouchStarted;
  UINT64 CurrentX;  // last raw position
  UINT64 CurrentY;
  UI_TOUCH_DIMENSIONS Dimensions;
  INT32 TouchDeltaX;  // raw movement of the last sample
  INT32 TouchDeltaY;
  UINTN DeviceCount;  // touch devices read when touch input started
};

struct UI_MOUSE_DATA {
  UINT8 LeftHeld;
  UINT8 LeftClickPending;
  UINT8 RightHeld;
  UINT8 RightClickPending;
  INT32 DeltaX;  // accumulated movement, screen pixels
  INT32 DeltaY;
};

extern UI_SPIN_LOCK mInputLock;
extern UI_MOUSE_DATA mMouseData;
extern UI_TOUCH_DATA mTouchData;
// The relative and the touch devices' handles, kept between polls.
extern UI_HANDLE_CACHE mMice;
extern UI_HANDLE_CACHE mTouchScreens;

// Forget the kept device lists (pointer.h has the whole of it).
VOID UiReleaseRelativeDevices();
VOID UiReleaseTouchDevices();
// One pass over the relative devices (mouse buttons and movement).
VOID UiPollRelativeDevices();
// One pass over the touch devices.
VOID UiPollTouchDevices();
// Moves State to the touch position and erases the pointer image (touch hides it).
VOID UiApplyTouchPosition(UI_POINTER_STATE* State, UI_BITMAP* Screen);
// Moves State by the mouse movement and repaints the pointer's rectangle.
VOID UiApplyRelativeMovement(UI_POINTER_STATE* State, UI_BITMAP* Screen);
// Presents the back-buffer rectangle (Column, Row, Width, Height) with the pointer image
// blended at (PointerColumn, PointerRow) when ShowImage; clipped to the screen.
VOID UiRepaintPointerRect(const UI_BITMAP* Screen, UINT64 Column, UINT64 Row, UINT64 Width, UINT64 Height,
                          BOOLEAN ShowImage, UINT64 PointerColumn, UINT64 PointerRow);
// Records the pointer's place for full-screen presents.
VOID UiNotePointerImage(UINT64 X, UINT64 Y, BOOLEAN Shown);
