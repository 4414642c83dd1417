#include "setup_ui/dialogs/progress_bar.h"

#include "setup_ui/core/screen_images.h"

namespace {

// Draws Image widened to Width from the strip's top-left corner, cut off at the strip. The
// track is copied (the strip takes its alpha), the fill blended over it.
VOID DrawWidened(UI_BITMAP* Strip, const UI_BITMAP* Image, UINT32 Width, BOOLEAN Copy) {
  if (Image->Pixels == nullptr || Width == 0) return;
  UI_BITMAP widened = {};
  if (EFI_ERROR(UiStretchWidth(&widened, Image, Width))) return;
  if (Copy) UiCopyBitmap(Strip, &widened, 0, 0);
  else UiBlendBitmap(Strip, &widened, 0, 0);
  UiFreeBitmap(&widened);
}

}  // namespace

UINTN UiProgressCount(UI_PROGRESS_ITEM** Progress) {
  UINTN count = 0;
  if (Progress != nullptr)
    while (Progress[count] != nullptr) ++count;
  return count;
}

VOID UiClampProgress(UI_PROGRESS_ITEM** Progress) {
  for (UINTN i = 0; i < UiProgressCount(Progress); ++i)
    if (Progress[i]->Percent > 100) Progress[i]->Percent = 100;
}

VOID UiBuildProgressStrip(UI_PROGRESS_ITEM** Progress, UI_BITMAP* Result) {
  *Result = {};
  UiClampProgress(Progress);
  const UINTN count = UiProgressCount(Progress);
  BOOLEAN labelled = FALSE;
  for (UINTN i = 0; i < count; ++i) labelled = labelled || Progress[i]->Label != nullptr;
  if (!labelled || mScreen == nullptr) return;
  if (EFI_ERROR(UiAllocateBitmap(Result, UI_PROGRESS_HEIGHT, UI_PROGRESS_WIDTH))) return;
  // Every item is drawn at the strip's corner in list order: the last one is what shows.
  for (UINTN i = 0; i < count; ++i) {
    DrawWidened(Result, &mScreen->ProgressTrack, UI_PROGRESS_WIDTH, TRUE);
    DrawWidened(Result, &mScreen->ProgressFill, 6u * Progress[i]->Percent, FALSE);
  }
}

BOOLEAN UiProgressUpdateOnly(UI_PROGRESS_ITEM** Progress, UINT8* Remembered) {
  if (Progress == nullptr) return FALSE;
  UiClampProgress(Progress);
  const UINTN count = UiProgressCount(Progress);
  const BOOLEAN update = count == 1 && Progress[0]->Percent >= 1 && Progress[0]->Percent <= 99 && *Remembered != 0;
  const UINT8 last = count != 0 ? Progress[count - 1]->Percent : 0;
  *Remembered = (last == 0 || last == 100) ? 0 : last;
  return update;
}
