// The picture descriptor of the setup UI: every image, buffer, page and hit map. It also
// travels through the dialog protocol as a ready-made image.
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/graphics_pixel.h"

// Height x Width pixels, row after row; the row stride is always Width. Pixels is pool
// memory owned by whoever owns the descriptor. The fourth byte of a pixel is alpha
// (0 transparent, 255 opaque); in a hit map each 32-bit cell is a hit code instead.
struct UI_BITMAP {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Pixels;
  UINT32 Height;
  UINT32 Width;
};
static_assert(sizeof(UI_BITMAP) == 16);
