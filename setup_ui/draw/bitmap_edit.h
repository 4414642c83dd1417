// Derived bitmaps and in-place edits of statement pictures: greyed copies, trimming of
// empty columns, cut corners.
#pragma once
#include "setup_ui/draw/bitmap.h"

// Makes *Greyed the greyed-out form of *Bitmap that a disabled statement shows: alpha-0
// pixels become 0x00000000, others take grey (R + G + B) / 3 with half their alpha. The
// greyed pixels are kept between calls and reallocated only when Bitmap's size changed
// (Greyed's own size records the size it was made for). EFI_OUT_OF_RESOURCES draws nothing.
EFI_STATUS UiMakeGreyed(const UI_BITMAP* Bitmap, UI_BITMAP* Greyed);
// Cuts the leading and trailing columns whose every pixel equals *Colour and replaces the
// bitmap's pixels by the narrower copy; a bitmap with nothing to cut, or nothing but
// Colour, stays as it is.
EFI_STATUS UiTrimColumns(UI_BITMAP* Bitmap, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Colour);
// Clears each selected corner pixel and its two edge neighbours; when EdgeColour is given
// the diagonal neighbour one step inwards takes it.
VOID UiRoundCorners(UI_BITMAP* Bitmap, BOOLEAN TopLeft, BOOLEAN TopRight, BOOLEAN BottomLeft, BOOLEAN BottomRight,
                    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* EdgeColour);
