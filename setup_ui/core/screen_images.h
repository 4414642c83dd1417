// The platform's pictures as the screen uses them: loading, cutting strips into frames,
// shaping by a mask, and stretching.
#pragma once
#include "setup_ui/core/screen.h"

// Cuts Strip into Count equal frames stacked vertically (Vertical) or side by side.
// Frames that cannot be allocated stay empty.
VOID UiCutFrames(const UI_BITMAP* Strip, UI_BITMAP* Frames, UINT32 Count, BOOLEAN Vertical);
// Gives every pixel of Bitmap the red channel of the same pixel of Mask as its alpha
// (nothing when the sizes differ).
VOID UiApplyAlphaMask(UI_BITMAP* Bitmap, const UI_BITMAP* Mask);
// Moves the picture down by Rows inside a bitmap taller by Rows (transparent on top).
EFI_STATUS UiLowerImage(UI_BITMAP* Bitmap, UINT32 Rows);
// Makes *Result (new pixels) Source stretched or shrunk to Width columns: the outer
// columns of both ends are kept and the centre column fills the middle.
EFI_STATUS UiStretchWidth(UI_BITMAP* Result, const UI_BITMAP* Source, UINT32 Width);
// Makes *Result (new pixels) Height x Width pixels of one colour.
EFI_STATUS UiSolidBitmap(UI_BITMAP* Result, UINT32 Height, UINT32 Width, UINT32 Argb);
