// The parts of the string-input pages: the input field and the drop-down box with its
// pop-up list.
#pragma once
#include "setup_ui/core/screen.h"
#include "velk/setup_ui_dialog.h"

constexpr UINT32 UI_FIELD_MIN_WIDTH = 100;
constexpr UINT32 UI_DROPDOWN_BOX_COLUMN = 303;
constexpr UINT32 UI_POPUP_COLUMN = 310;  // the box's column + 7
constexpr UINT32 UI_POPUP_MAX_ROWS = 20;

// The field image stretched to the text plus its end caps (at least 100 pixels), the text
// centred in it.
VOID UiBuildInputField(const CHAR16* Text, UI_BITMAP* Result);
// The box that shows the drop-down's current entry.
VOID UiBuildDropdownBox(const UI_DROPDOWN* Dropdown, UI_BITMAP* Result);
// Where the pop-up of Dropdown stands when its box is at BoxRow, and its size.
UI_RECT UiDropdownPopupRect(const UI_DROPDOWN* Dropdown, UINT32 BoxRow);
// Runs the pop-up list over the page; returns the chosen index, or the index it opened
// with when it was cancelled.
UINTN UiRunDropdownPopup(const UI_DROPDOWN* Dropdown, UINT32 BoxRow);
