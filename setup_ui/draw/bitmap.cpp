#include "setup_ui/draw/bitmap.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/blend.h"

namespace {

// The part of Source that lands inside Destination at (Row, Column); empty when either
// descriptor is missing or the origin lies outside Destination.
struct Placement {
  UINT32 Rows = 0;
  UINT32 Columns = 0;
};

Placement Place(const UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column) {
  if (Destination == nullptr || Source == nullptr || Destination->Pixels == nullptr || Source->Pixels == nullptr)
    return {};
  if (Row >= Destination->Height || Column >= Destination->Width) return {};
  // In a destination 100 wide, a source 30 wide at column 80 keeps 20 columns. The origin check
  // above makes both differences at least 1.
  return {velk::min(Source->Height, Destination->Height - Row), velk::min(Source->Width, Destination->Width - Column)};
}

inline UI_PIXEL_WORD* At(const UI_BITMAP* Bitmap, UINT32 Row, UINT32 Column) {
  // Rows follow each other without padding, so Width is also the stride; the cast makes the
  // multiplication run in UINTN.
  return UiPixelWords(Bitmap) + static_cast<UINTN>(Row) * Bitmap->Width + Column;
}

}  // namespace

VOID UiCopyBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column) {
  const Placement area = Place(Destination, Source, Row, Column);
  for (UINT32 r = 0; r < area.Rows; ++r)
    CopyMem(At(Destination, Row + r, Column), At(Source, r, 0), area.Columns * sizeof(UINT32));
}

VOID UiBlendBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column) {
  const Placement area = Place(Destination, Source, Row, Column);
  for (UINT32 r = 0; r < area.Rows; ++r) UiBlendRow(At(Destination, Row + r, Column), At(Source, r, 0), area.Columns);
}

VOID UiComposeBitmap(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column) {
  const Placement area = Place(Destination, Source, Row, Column);
  for (UINT32 r = 0; r < area.Rows; ++r) {
    UI_PIXEL_WORD* target = At(Destination, Row + r, Column);
    const UI_PIXEL_WORD* source = At(Source, r, 0);
    // Runs of clear and of other destination pixels, each handled as a whole.
    for (UINT32 c = 0; c < area.Columns;) {
      const BOOLEAN clear = (target[c] >> 24) == 0;
      UINT32 end = c + 1;
      while (end < area.Columns && ((target[end] >> 24) == 0) == clear) ++end;
      if (clear) {
        CopyMem(target + c, source + c, (end - c) * sizeof(UINT32));
      } else {
        UiBlendRow(target + c, source + c, end - c);
      }
      c = end;
    }
  }
}

VOID UiGrabRegion(UI_BITMAP* Destination, const UI_BITMAP* Source, UINT32 Row, UINT32 Column) {
  if (Destination == nullptr || Source == nullptr || Destination->Pixels == nullptr || Source->Pixels == nullptr) return;
  if (Row >= Source->Height || Column >= Source->Width) return;
  // Here the room left is measured in Source: grabbing 50 rows from row 90 of a 100-row source
  // copies 10 and leaves the other 40 destination rows alone.
  const UINT32 rows = velk::min(Destination->Height, Source->Height - Row);
  const UINT32 columns = velk::min(Destination->Width, Source->Width - Column);
  for (UINT32 r = 0; r < rows; ++r) CopyMem(At(Destination, r, 0), At(Source, Row + r, Column), columns * sizeof(UINT32));
}

EFI_STATUS UiFillPixels(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Pixels, UINTN Count, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Colour) {
  if (Pixels == nullptr || Colour == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 blue = Colour->Blue;
  // When all four bytes match, as in 0xFFFFFFFF, a byte fill gives the same pixels as the 32-bit
  // fill. Both take their length in bytes.
  if (Colour->Green == blue && Colour->Red == blue && Colour->Reserved == blue) {
    SetMem(Pixels, Count * sizeof(UINT32), blue);
  } else {
    SetMem32(Pixels, Count * sizeof(UINT32), UiPixelValue(*Colour));
  }
  return EFI_SUCCESS;
}

VOID UiFillRect(UI_BITMAP* Bitmap, UINT32 Row, UINT32 Column, UINT32 Height, UINT32 Width, UINT32 Value) {
  if (Bitmap == nullptr || Bitmap->Pixels == nullptr || Row >= Bitmap->Height || Column >= Bitmap->Width) return;
  const UINT32 rows = velk::min(Height, Bitmap->Height - Row);
  const UINT32 columns = velk::min(Width, Bitmap->Width - Column);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL colour = UiPixel(Value);
  for (UINT32 r = 0; r < rows; ++r)
    UiFillPixels(reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(At(Bitmap, Row + r, Column)), columns, &colour);
}

EFI_STATUS UiAllocateBitmap(UI_BITMAP* Bitmap, UINT32 Height, UINT32 Width) {
  *Bitmap = {};
  const UINTN bytes = static_cast<UINTN>(Height) * Width * sizeof(UINT32);
  // Zero bytes is a valid size: the allocation is skipped and Pixels stays null, which the
  // rectangle functions treat as nothing to draw.
  if (bytes != 0) {
    Bitmap->Pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(AllocateZeroPool(bytes));
    if (Bitmap->Pixels == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  // An empty bitmap keeps its size (a blank line still has a height) but has no pixels.
  Bitmap->Height = Height;
  Bitmap->Width = Width;
  return EFI_SUCCESS;
}

VOID UiFreeBitmap(UI_BITMAP* Bitmap) {
  if (Bitmap == nullptr) return;
  FreePool(Bitmap->Pixels);
  Bitmap->Height = 0;
  Bitmap->Width = 0;
}
