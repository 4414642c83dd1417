// The progress bar strip of the pages: 600 x 8 pixels, the track image widened to the whole
// strip and the fill image to 6 pixels per percent.
#pragma once
#include "setup_ui/core/screen.h"
#include "velk/setup_ui_dialog.h"

constexpr UINT32 UI_PROGRESS_WIDTH = 600;
constexpr UINT32 UI_PROGRESS_HEIGHT = 8;

// Percent values above 100 are stored back into the items as 100.
VOID UiClampProgress(UI_PROGRESS_ITEM** Progress);
UINTN UiProgressCount(UI_PROGRESS_ITEM** Progress);
// The strip; empty (height 0) when no item has a label.
VOID UiBuildProgressStrip(UI_PROGRESS_ITEM** Progress, UI_BITMAP* Result);
// Applies the remembered-percentage rule to *Remembered and tells whether only the lines
// and the bar need redrawing: one item at 1 to 99 percent while a bar is on screen.
BOOLEAN UiProgressUpdateOnly(UI_PROGRESS_ITEM** Progress, UINT8* Remembered);
