// The Esc button that the choice dialog and the page that waits show at the left of the
// page: drawn exactly over its click area, columns 40 to 80 and rows 200 to 220.
#pragma once
#include "setup_ui/core/screen.h"

constexpr UINT32 UI_ESC_BUTTON_ROW = 200;
constexpr UINT32 UI_ESC_BUTTON_COLUMN = 40;
constexpr UINT32 UI_ESC_BUTTON_WIDTH = 41;
constexpr UINT32 UI_ESC_BUTTON_HEIGHT = 21;

// The button face fitted to the click area with the label (string 2 of the driver's
// package, "Esc" without it) centred in the button colours. Empty without a screen context.
VOID UiBuildEscButton(UI_BITMAP* Result);
// Blends the button at its place.
VOID UiPlaceEscButton(UI_BITMAP* Page, const UI_BITMAP* Button);
// TRUE when (X, Y) lies on the button.
BOOLEAN UiOnEscButton(UINT64 X, UINT64 Y);
