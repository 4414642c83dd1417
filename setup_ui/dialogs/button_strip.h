// A row or column of equally wide buttons, each the button face stretched to the widest
// label plus the face's end caps, labels centred, 5 pixels apart.
#pragma once
#include "setup_ui/core/screen.h"
#include "velk/setup_ui_dialog.h"

constexpr UINT32 UI_BUTTON_GAP = 5;

struct UI_BUTTON_STRIP {
  UI_BITMAP Bitmap;
  UINT32* Offsets;  // start of every button along the strip
  UINTN Count;
  BOOLEAN Vertical;
};

// Builds the strip with button Highlighted in the selected face; rebuilding frees the old one.
EFI_STATUS UiBuildButtonStrip(UI_BUTTON_STRIP* Strip, UI_CHOICE** Buttons, UINTN Count, UINTN Highlighted,
                              BOOLEAN Vertical);
VOID UiFreeButtonStrip(UI_BUTTON_STRIP* Strip);
// The button under a point Distance pixels along the strip from its start: the last one
// whose offset is not beyond it.
UINTN UiButtonAt(const UI_BUTTON_STRIP* Strip, UINT32 Distance);
// The number of entries of a NULL-terminated choice list.
UINTN UiChoiceCount(UI_CHOICE** Choices);
