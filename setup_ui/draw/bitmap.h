// Raster operations on UI_BITMAP: placement with clipping, opaque copy, alpha blend,
// region grab and pixel fills. Positions are (row, column) from the destination's
// top-left corner. Every bitmap belongs to its caller; nothing here allocates except the
// helpers that say so.
#pragma once
#include "lib/cxx.h"
#include "velk/ui_bitmap.h"

// Part bytes of hit codes written by the statement drawing code: (target id << 8) | part.
constexpr UINT32 UI_HIT_PART_BODY = 38;  // statement group 0x20, clickable 0x04, hoverable 0x02
constexpr UINT32 UI_HIT_PART_HELP = 46;  // the same with the help-icon bit 0x08

// Pixel <-> 0xAARRGGBB value (the pixel's bytes are Blue, Green, Red, alpha).
constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL UiPixel(UINT32 Argb) {
  return __builtin_bit_cast(EFI_GRAPHICS_OUTPUT_BLT_PIXEL, Argb);
}
constexpr UINT32 UiPixelValue(EFI_GRAPHICS_OUTPUT_BLT_PIXEL Pixel) { return __builtin_bit_cast(UINT32, Pixel); }

// A 32-bit view of pixel and hit-map memory.
typedef UINT32 __attribute__((may_alias)) UI_PIXEL_WORD;
inline UI_PIXEL_WORD* UiPixelWords(const UI_BITMAP* Bitmap) {
  return reinterpret_cast<UI_PIXEL_WORD*>(Bitmap->Pixels);
}

// Opaque copy of Source with its top-left corner at (Row, Column), clipped to Destination.
// Nothing happens when a descriptor is missing or the origin lies outside Destination.
VOID UiCopyBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column);
// Same placement; each source pixel is blended in by its alpha. Alpha-0 pixels leave the
// destination as it is and the destination's alpha bytes never change.
VOID UiBlendBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column);
// Same placement, drawn so that Source shows however Destination is later shown: where a
// destination pixel is clear (alpha 0) the source pixel is taken as it is, alpha included;
// elsewhere it is blended in as by UiBlendBitmap. Text and pictures drawn onto a statement
// image with a clear background thus keep their opacity, as on an opaque one.
VOID UiComposeBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column);
// Fills all of Destination with the rectangle of Source whose top-left corner is
// (Row, Column). Parts of the rectangle outside Source leave Destination untouched.
VOID UiGrabRegion(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column);
// Writes Colour into Count consecutive pixels. EFI_INVALID_PARAMETER without Pixels or Colour.
EFI_STATUS UiFillPixels(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Pixels, UINTN Count, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Colour);

// Fills the rectangle (Row, Column, Height, Width) of Bitmap with Value, clipped to it.
VOID UiFillRect(UI_BITMAP* Bitmap, UINT32 Row, UINT32 Column, UINT32 Height, UINT32 Width, UINT32 Value);

// Allocates Height x Width zeroed pixels into *Bitmap (whose old pixels the caller has
// released); a size of 0 gives no pixels. EFI_OUT_OF_RESOURCES leaves an empty descriptor.
EFI_STATUS UiAllocateBitmap(UI_BITMAP* Bitmap, UINT32 Height, UINT32 Width);
// Frees the pixels and clears the descriptor.
VOID UiFreeBitmap(UI_BITMAP* Bitmap);
