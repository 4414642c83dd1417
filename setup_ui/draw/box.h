// Boxes of the statement widgets: the face of a drop-down box and rounded bordered boxes.
#pragma once
#include "setup_ui/draw/bitmap.h"

// Draws over the whole bitmap either the face of a drop-down box (DropFace: the two caps
// and their inner shading stretched between them) or a box with a one-pixel Border, Inner
// inside and rounded corners. EFI_OUT_OF_RESOURCES draws nothing.
EFI_STATUS UiDrawBox(UI_BITMAP* Bitmap, BOOLEAN DropFace, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Inner,
                     const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Border);
// Redraws the lowest rows of a drop-down box so that its lower edge matches the caps,
// whatever the box's height.
EFI_STATUS UiDrawBoxBase(UI_BITMAP* Bitmap);
