// Rasterising runs of characters with the loaded font, and reducing rasters to colour
// images; shared by the text object and the wrapping code.
#pragma once
#include "setup_ui/draw/text.h"

// One-bit raster of a run of characters: LineHeight rows of ceil(Width / 8) bytes.
struct UI_RASTER {
  UINT8* Bits;  // pool; NULL when Width is 0
  UINT32 Height;
  UINT32 Width;
};

// The raster width of Length characters of Chars: twice the negative margin plus every
// character's advance (the default advance for characters without glyph). 0 without a font.
UINT32 UiMeasureRun(const CHAR16* Chars, UINTN Length);
// The advance of one character (the default advance without glyph); 0 without a font.
UINT32 UiCharAdvance(CHAR16 Char);
// Rasterises Length characters of Chars into *Raster. Fails as UiLoadFont does when no font
// can be loaded (EFI_NOT_FOUND without the font protocol).
EFI_STATUS UiRasterizeRun(const CHAR16* Chars, UINTN Length, UI_RASTER* Raster);
// Reduces Raster by Factor into *Image in the two colours; the pixels of *Image are reused
// when its size already fits, otherwise replaced.
EFI_STATUS UiReduceRaster(const UI_RASTER* Raster, UINT32 Foreground, UINT32 Background, UINT32 Factor,
                          UI_BITMAP* Image);
// Output size of a reduction: ceil(Size / Factor).
constexpr UINT32 UiReducedSize(UINT32 Size, UINT32 Factor) { return (Size + Factor - 1) / Factor; }
