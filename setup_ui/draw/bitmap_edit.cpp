/*
 * Changes finished pictures: greys them into a second bitmap, cuts uniform side columns and clears
 * corners. Greying writes to a bitmap the caller keeps and passes in again, and corner cutting
 * works in place. Trimming swaps the caller's pixel memory for a new block, so pointers to the old
 * pixels do not survive a trim that cuts something.
 */
#include "setup_ui/draw/bitmap_edit.h"

#include "lib/pool.h"

namespace {

// 0xFF306090 becomes 0x7F606060: (48 + 96 + 144) / 3 is 96, and alpha 255 halves to 127.
inline UINT32 GreyPixel(UINT32 pixel) {
  const UINT32 alpha = pixel >> 24;
  if (alpha == 0) return 0;
  const UINT32 grey = ((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF)) / 3;
  return ((alpha >> 1) << 24) | (grey << 16) | (grey << 8) | grey;
}

bool ColumnIs(const UI_BITMAP* bitmap, UINT32 column, UINT32 value) {
  const UI_PIXEL_WORD* pixels = UiPixelWords(bitmap);
  for (UINT32 row = 0; row < bitmap->Height; ++row)
    if (pixels[static_cast<UINTN>(row) * bitmap->Width + column] != value) return false;
  return true;
}

// The bounds test also catches steps off the top or left edge: column 0 plus -1 wraps to
// 0xFFFFFFFF, which is not below Width.
VOID SetPixel(UI_BITMAP* bitmap, UINT32 row, UINT32 column, UINT32 value) {
  if (row < bitmap->Height && column < bitmap->Width) UiPixelWords(bitmap)[static_cast<UINTN>(row) * bitmap->Width + column] = value;
}

// Cuts one corner: (row, column) is the corner pixel, rowStep and columnStep point inwards.
VOID CutCorner(UI_BITMAP* bitmap, UINT32 row, UINT32 column, INT32 rowStep, INT32 columnStep,
               const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* edge) {
  SetPixel(bitmap, row, column, 0);
  SetPixel(bitmap, row, column + columnStep, 0);
  SetPixel(bitmap, row + rowStep, column, 0);
  if (edge != nullptr) SetPixel(bitmap, row + rowStep, column + columnStep, UiPixelValue(*edge));
}

}  // namespace

EFI_STATUS UiMakeGreyed(const UI_BITMAP* Bitmap, UI_BITMAP* Greyed) {
  if (Bitmap == nullptr || Greyed == nullptr || Bitmap->Pixels == nullptr) return EFI_INVALID_PARAMETER;
  if (Greyed->Pixels != nullptr && (Greyed->Height != Bitmap->Height || Greyed->Width != Bitmap->Width))
    UiFreeBitmap(Greyed);
  if (Greyed->Pixels == nullptr) {
    const EFI_STATUS status = UiAllocateBitmap(Greyed, Bitmap->Height, Bitmap->Width);
    if (EFI_ERROR(status)) return status;
  }
  const UI_PIXEL_WORD* source = UiPixelWords(Bitmap);
  UI_PIXEL_WORD* target = UiPixelWords(Greyed);
  const UINTN count = static_cast<UINTN>(Bitmap->Height) * Bitmap->Width;
  for (UINTN i = 0; i < count; ++i) target[i] = GreyPixel(source[i]);
  return EFI_SUCCESS;
}

EFI_STATUS UiTrimColumns(UI_BITMAP* Bitmap, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Colour) {
  if (Bitmap == nullptr || Colour == nullptr) return EFI_INVALID_PARAMETER;
  if (Bitmap->Pixels == nullptr || Bitmap->Width == 0) return EFI_SUCCESS;
  const UINT32 value = UiPixelValue(*Colour);
  UINT32 first = 0;
  while (first < Bitmap->Width && ColumnIs(Bitmap, first, value)) ++first;
  if (first == Bitmap->Width) return EFI_SUCCESS;  // nothing but Colour
  // Column first holds some other colour, so last stops there at the latest and at least one
  // column is kept.
  UINT32 last = Bitmap->Width - 1;
  while (last > first && ColumnIs(Bitmap, last, value)) --last;
  if (first == 0 && last == Bitmap->Width - 1) return EFI_SUCCESS;

  // The copy is made before the old pixels are released, so a failed allocation leaves Bitmap
  // intact. Width 10 with first 2 and last 6 keeps 5 columns.
  UI_BITMAP kept;
  const EFI_STATUS status = UiAllocateBitmap(&kept, Bitmap->Height, last - first + 1);
  if (EFI_ERROR(status)) return status;
  UiGrabRegion(&kept, Bitmap, 0, first);
  // Bitmap takes over the pixels of kept through the descriptor copy below, so kept must not be
  // freed.
  UiFreeBitmap(Bitmap);
  *Bitmap = kept;
  return EFI_SUCCESS;
}

VOID UiRoundCorners(UI_BITMAP* Bitmap, BOOLEAN TopLeft, BOOLEAN TopRight, BOOLEAN BottomLeft, BOOLEAN BottomRight,
                    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* EdgeColour) {
  if (Bitmap == nullptr || Bitmap->Pixels == nullptr || Bitmap->Height == 0 || Bitmap->Width == 0) return;
  const UINT32 bottom = Bitmap->Height - 1;
  const UINT32 right = Bitmap->Width - 1;
  if (TopLeft) CutCorner(Bitmap, 0, 0, 1, 1, EdgeColour);
  if (TopRight) CutCorner(Bitmap, 0, right, 1, -1, EdgeColour);
  if (BottomLeft) CutCorner(Bitmap, bottom, 0, -1, 1, EdgeColour);
  if (BottomRight) CutCorner(Bitmap, bottom, right, -1, -1, EdgeColour);
}
