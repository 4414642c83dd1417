// Pointer and touch input of the setup UI: every relative pointer (mouse, touch pad) and
// every absolute pointer (touch screen) merged into one pointer state that the interactive
// loops read after each keyboard poll, with the mouse pointer drawn over the screen without
// ever entering the back buffer.
#pragma once
#include <stddef.h>

#include "velk/setup_ui_flags.h"
#include "velk/ui_bitmap.h"

// The pointer state shared with the loops; their own fields follow it in their records.
struct UI_POINTER_STATE {
  UINT64 X;                // pointer column in screen pixels
  UINT64 Y;                // pointer row
  UINT8 PrimaryDown;       // left button held, or touch active
  UINT8 PrimaryClick;      // a left click or a tap since the loop last consumed one
  UINT8 SecondaryDown;     // right button held, or the alternate contact active
  UINT8 SecondaryClick;    // a right click or an alternate tap
  UINT8 Absolute;          // the last position came from a touch device: no pointer image
  UINT8 Moved;             // moved since the old pointer image was last erased
  UINT8 Dragging;          // PrimaryDown at the last update
  UINT8 Reserved;
  INT32 DragDeltaY;        // vertical movement of the last update while Dragging
  UINT32 Reserved2;
};
static_assert(sizeof(UI_POINTER_STATE) == 32);
static_assert(offsetof(UI_POINTER_STATE, PrimaryDown) == 16 && offsetof(UI_POINTER_STATE, DragDeltaY) == 24);

// Size of the pointer image, the rectangle repainted around it.
constexpr UINT32 UI_POINTER_WIDTH = 12;
constexpr UINT32 UI_POINTER_HEIGHT = 24;

// The driver's one pointer: the main loop, its pop-ups, editors and help balloons, and the
// dialogs all read and move this state, so the pointer keeps its place from one to the next.
UI_POINTER_STATE* UiPointerState();

// Called once per pass of every interactive loop, after the keyboard. Screen is the back
// buffer (its size is the screen's). EFI_NOT_READY when no device reported anything.
EFI_STATUS UiPollPointer(UI_POINTER_STATE* State, UI_BITMAP* Screen);
// Called when a loop starts or leaves: frees the input lock and forgets the mouse's
// buttons, pending clicks and unapplied movement. Nothing in text mode.
VOID UiResetPointer();
// The WaitForInput events of the pointer devices (at most Capacity), for a loop that waits
// for input; none in text mode or while the pointer is off.
UINTN UiPointerWaitEvents(EFI_EVENT* Events, UINTN Capacity);
// How many polls have reported pointer input so far.
UINTN UiPointerEventCount();
// Frees the device lists the polls keep between them (driver unload, tests).
VOID UiReleasePointerDevices();
// Called when a setup screen or dialog opens: reads every touch device once so that stale
// touch data is dropped (once per driver lifetime, and only while touch input is on).
VOID UiStartTouch();
// Draws the pointer image at the state's position for a screen just presented without it.
// EFI_INVALID_PARAMETER for a missing argument; EFI_NOT_READY in text mode.
EFI_STATUS UiDrawPointer(UI_POINTER_STATE* State, UI_BITMAP* Screen);

// Where the pointer was last put, and whether its image is shown there (FALSE after a touch
// or before any pointer input); used when a full screen is presented with the pointer.
BOOLEAN UiPointerImagePosition(UINT64* X, UINT64* Y);

// The record behind SETUP_UI_FLAGS_PROTOCOL.
extern SETUP_UI_FLAGS mSetupUiFlags;
