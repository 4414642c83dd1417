// Presenting composed pixels. Full-screen presents with the pointer image go through two
// alternating staging buffers so that the image is added without ever entering the back
// buffer.
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/blend.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"

BOOLEAN mPresentInProgress = FALSE;

namespace {

// Allocated on the first full-screen present and kept at that size.
UI_BITMAP mStaging[2] = {};
UINT32 mCurrentStaging = 0;

// Staging buffers are made once; a screen of another size (a new display mode) gets new
// ones, so that a copy never runs past either buffer.
BOOLEAN EnsureStaging(UINT32 Height, UINT32 Width) {
  for (UI_BITMAP& staging : mStaging) {
    if (staging.Pixels != nullptr && (staging.Height != Height || staging.Width != Width)) UiFreeBitmap(&staging);
    if (staging.Pixels == nullptr && EFI_ERROR(UiAllocateBitmap(&staging, Height, Width))) return FALSE;
  }
  return TRUE;
}

// Copies the Height x Width rectangle of Source at (SourceRow, SourceColumn), rows Delta
// bytes apart, into Staging.
VOID CopyToStaging(UI_BITMAP* Staging, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Source, UINTN SourceColumn,
                   UINTN SourceRow, UINTN Delta) {
  const UINT8* bytes = reinterpret_cast<const UINT8*>(Source);
  const UINTN rowBytes = Staging->Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  for (UINT32 r = 0; r < Staging->Height; ++r)
    CopyMem(Staging->Pixels + static_cast<UINTN>(r) * Staging->Width,
            bytes + (SourceRow + r) * Delta + SourceColumn * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL), rowBytes);
}

}  // namespace

VOID UiPresent(BOOLEAN ShowPointer, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Source, UINTN SourceColumn, UINTN SourceRow,
               UINTN DestinationColumn, UINTN DestinationRow, UINTN Width, UINTN Height, UINTN Delta) {
  if (mTextMode) {
    UiPresentText();
    return;
  }
  mPresentInProgress = TRUE;
  const BOOLEAN fullScreen = mScreen != nullptr && Width == mScreen->BackBuffer.Width &&
                             Height == mScreen->BackBuffer.Height && Source != nullptr;
  // Only a pointer image to add needs the staging copy; without one the source goes to the
  // display as it is.
  UINT64 x = 0, y = 0;
  const BOOLEAN withPointer = ShowPointer && UiPointerImagePosition(&x, &y);
  if (fullScreen && withPointer && EnsureStaging(mScreen->BackBuffer.Height, mScreen->BackBuffer.Width)) {
    UI_BITMAP& staging = mStaging[mCurrentStaging];
    if (Delta == 0) Delta = Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
    CopyToStaging(&staging, Source, SourceColumn, SourceRow, Delta);
    UiBlendBitmap(&staging, &mPointerImage, static_cast<UINT32>(y), static_cast<UINT32>(x));
    mCurrentStaging ^= 1;
    Source = staging.Pixels;
    SourceColumn = SourceRow = 0;
    Delta = staging.Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  }
  if (mGraphicsOutput != nullptr)
    mGraphicsOutput->Blt(mGraphicsOutput, Source, EfiBltBufferToVideo, SourceColumn, SourceRow, DestinationColumn,
                         DestinationRow, Width, Height, Delta);
  mPresentInProgress = FALSE;
}

VOID UiPresentScreen(BOOLEAN ShowPointer) {
  if (mTextMode) {
    UiPresentText();
    return;
  }
  if (mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return;
  const UI_BITMAP& back = mScreen->BackBuffer;
  UiPresent(ShowPointer, back.Pixels, 0, 0, 0, 0, back.Width, back.Height,
            back.Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
}

VOID UiPresentRows(BOOLEAN ShowPointer, UINT32 Row, UINT32 Rows) {
  if (mTextMode || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) {
    UiPresentScreen(ShowPointer);
    return;
  }
  const UI_BITMAP& back = mScreen->BackBuffer;
  if (Row >= back.Height) return;
  if (Rows > back.Height - Row) Rows = back.Height - Row;
  // The pointer image is added to full-screen presents only; one over these rows needs one.
  UINT64 x = 0, y = 0;
  if (ShowPointer && UiPointerImagePosition(&x, &y) && y < static_cast<UINT64>(Row) + Rows &&
      y + mPointerImage.Height > Row) {
    UiPresentScreen(ShowPointer);
    return;
  }
  if (Rows == 0) return;
  UiPresent(FALSE, back.Pixels, 0, Row, 0, Row, back.Width, Rows, back.Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
}

VOID UiClearRect(UI_BITMAP* Bitmap, UINT32 Column, UINT32 Row, UINT32 Width, UINT32 Height) {
  if (mTextMode || Bitmap == nullptr) return;
  UiFillRect(Bitmap, Row, Column, Height, Width, 0);
}

VOID UiFreeStagingBuffers() {
  for (UI_BITMAP& staging : mStaging) UiFreeBitmap(&staging);
  mCurrentStaging = 0;
}
