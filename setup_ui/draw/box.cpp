/*
 * Paints boxes into a bitmap the caller has allocated, either from the two drop cap pictures or as
 * an inner colour within a one-pixel border. The caps supply both ends, and one column of the left
 * cap is repeated for the stretch between them. UiDrawBoxBase paints only the bottom rows, built
 * in a temporary strip that it frees before returning.
 */
#include "setup_ui/draw/box.h"

#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/builtin_images.h"

namespace {

constexpr UINT32 kCapInnerColumn = UI_DROP_CAP_WIDTH - 1;
constexpr UINT32 kBaseRows = UI_DROP_CAP_HEIGHT - 4;  // the cap rows below its rounded top

inline UINT32 CapPixel(const UI_BITMAP& cap, UINT32 row, UINT32 column) {
  return UiPixelWords(&cap)[row * cap.Width + column];
}

VOID DrawDropFace(UI_BITMAP* bitmap) {
  UiCopyBitmap(bitmap, &mDropCapLeftImage, 0, 0);
  if (bitmap->Width >= UI_DROP_CAP_WIDTH) UiCopyBitmap(bitmap, &mDropCapRightImage, 0, bitmap->Width - UI_DROP_CAP_WIDTH);
  if (bitmap->Width <= 2 * UI_DROP_CAP_WIDTH) return;
  for (UINT32 row = 0; row < bitmap->Height; ++row) {
    // Below the cap's height the middle stretch goes on with the colour of the last cap row.
    const UINT32 capRow = velk::min(row, UI_DROP_CAP_HEIGHT - 1);
    UiFillRect(bitmap, row, UI_DROP_CAP_WIDTH, 1, bitmap->Width - 2 * UI_DROP_CAP_WIDTH,
               CapPixel(mDropCapLeftImage, capRow, kCapInnerColumn));
  }
}

EFI_STATUS DrawBorderedBox(UI_BITMAP* bitmap, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* inner,
                           const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* border) {
  // A size below 2 would wrap in the subtractions below; exactly 2 gives an inside without pixels,
  // which the null test skips.
  if (bitmap->Height < 2 || bitmap->Width < 2) return EFI_INVALID_PARAMETER;
  UI_BITMAP inside;
  const EFI_STATUS status = UiAllocateBitmap(&inside, bitmap->Height - 2, bitmap->Width - 2);
  if (EFI_ERROR(status)) return status;
  UiFillPixels(bitmap->Pixels, static_cast<UINTN>(bitmap->Height) * bitmap->Width, border);
  if (inside.Pixels != nullptr) {
    UiFillPixels(inside.Pixels, static_cast<UINTN>(inside.Height) * inside.Width, inner);
    UiRoundCorners(&inside, TRUE, TRUE, TRUE, TRUE, nullptr);
    UiCopyBitmap(bitmap, &inside, 1, 1);
    UiFreeBitmap(&inside);
  }
  // The opaque copy put the cleared corners of inside over the border fill. This call clears the
  // outer corners and sets (1, 1) and its three counterparts back to border.
  UiRoundCorners(bitmap, TRUE, TRUE, TRUE, TRUE, border);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS UiDrawBox(UI_BITMAP* Bitmap, BOOLEAN DropFace, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Inner,
                     const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Border) {
  if (Bitmap == nullptr || Bitmap->Pixels == nullptr) return EFI_INVALID_PARAMETER;
  // The drop face takes its colours from the caps, so Inner and Border may be null here.
  if (DropFace) {
    DrawDropFace(Bitmap);
    return EFI_SUCCESS;
  }
  if (Inner == nullptr || Border == nullptr) return EFI_INVALID_PARAMETER;
  return DrawBorderedBox(Bitmap, Inner, Border);
}

EFI_STATUS UiDrawBoxBase(UI_BITMAP* Bitmap) {
  if (Bitmap == nullptr || Bitmap->Pixels == nullptr) return EFI_INVALID_PARAMETER;
  if (Bitmap->Width < 7) return EFI_INVALID_PARAMETER;  // three left and four right cap columns
  UI_BITMAP strip;
  const EFI_STATUS status = UiAllocateBitmap(&strip, kBaseRows, Bitmap->Width);
  if (EFI_ERROR(status)) return status;
  UI_PIXEL_WORD* pixels = UiPixelWords(&strip);
  for (UINT32 i = 0; i < kBaseRows; ++i) {
    const UINT32 capRow = i + 4;
    UI_PIXEL_WORD* row = pixels + static_cast<UINTN>(i) * strip.Width;
    // The whole row is filled first and the ends are written over it: at width 10 the fill remains
    // in columns 3 to 5, at width 7 nowhere.
    for (UINT32 c = 0; c < strip.Width; ++c) row[c] = CapPixel(mDropCapLeftImage, capRow, kCapInnerColumn);
    for (UINT32 c = 0; c < 3; ++c) row[c] = CapPixel(mDropCapLeftImage, capRow, c);
    for (UINT32 c = 0; c < 4; ++c) row[strip.Width - 4 + c] = CapPixel(mDropCapRightImage, capRow, c + 1);
  }
  // A box lower than the strip gets the strip's lower rows.
  if (Bitmap->Height >= kBaseRows) {
    UiCopyBitmap(Bitmap, &strip, Bitmap->Height - kBaseRows, 0);
  } else {
    // Skipping the strip's top rows keeps its last row on the last row of Bitmap.
    UiGrabRegion(Bitmap, &strip, kBaseRows - Bitmap->Height, 0);
  }
  UiFreeBitmap(&strip);
  return EFI_SUCCESS;
}
