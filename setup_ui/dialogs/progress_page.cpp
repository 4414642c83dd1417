// The progress pages (slots 17 and 18): with a progress list they go straight to the
// display, lines and bar centred in the lower part of the screen, so that a caller can
// update them while the screen shows anything else; without one they are an ordinary page.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/frame_buffer_cache.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/progress_bar.h"
#include "setup_ui/dialogs/text_page.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

// Draws progress either straight to the display or, without items, as a plain dialog page. Both
// entry points run ShowProgress, differing in AlwaysFull: it forces a complete redraw and decides
// what happens to mSetDisplayMode. DrawToDisplay bypasses the back buffer and, on an update,
// replaces just the bar. Both entry points also share mProgressPercent, which is separate from the
// percentage kept for the ordinary pages.
constexpr UINT32 kLinesRowPercent = 80;
constexpr UINT32 kGap = 10;
constexpr UINT32 kBarBackground = 0xFF606060;
constexpr UINT32 kLinesColour = 0xFFFFFFFF;
constexpr UINT32 kLinesBackground = 0xFF000000;

// The percentage of the bar slot 17 left on screen (0 = none).
UINT8 mProgressPercent = 0;

// Shows Bitmap at (Row, Column), cut at the display's right and bottom edges: a block that
// reaches past them shows its visible part instead of being refused as a whole.
VOID Blit(const UI_BITMAP* Bitmap, UINT32 Column, UINT32 Row, UINT32 ScreenWidth, UINT32 ScreenHeight) {
  if (Bitmap->Pixels == nullptr || Column >= ScreenWidth || Row >= ScreenHeight) return;
  const UINT32 width = velk::min(Bitmap->Width, ScreenWidth - Column);
  const UINT32 height = velk::min(Bitmap->Height, ScreenHeight - Row);
  if (width == 0 || height == 0) return;
  mGraphicsOutput->Blt(mGraphicsOutput, Bitmap->Pixels, EfiBltBufferToVideo, 0, 0, Column, Row, width, height,
                       Bitmap->Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
}

// A zeroed band across the whole width, as far down as the display goes.
VOID ClearBand(UINT32 Row, UINT32 Height, UINT32 ScreenWidth, UINT32 ScreenHeight) {
  if (Row >= ScreenHeight) return;
  UI_BITMAP band = {};
  if (Height == 0 || EFI_ERROR(UiAllocateBitmap(&band, velk::min(Height, ScreenHeight - Row), ScreenWidth))) return;
  Blit(&band, 0, Row, ScreenWidth, ScreenHeight);
  UiFreeBitmap(&band);
}

// Guards the unsigned subtraction: 600 in 1920 gives 660, while something wider than the screen
// starts at 0.
UINT32 Centred(UINT32 Total, UINT32 Width) { return Total > Width ? (Total - Width) / 2 : 0; }

VOID DrawToDisplay(UI_TEXT_LINE** Lines, UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines, BOOLEAN Full) {
  if (mGraphicsOutput == nullptr || mGraphicsOutput->Mode == nullptr || mGraphicsOutput->Mode->Info == nullptr) return;
  const UINT32 width = mGraphicsOutput->Mode->Info->HorizontalResolution;
  const UINT32 height = mGraphicsOutput->Mode->Info->VerticalResolution;
  const UINT32 linesRow = height * kLinesRowPercent / 100;
  UI_BITMAP lines = {}, bar = {}, barBox = {};
  UiRenderTextLines(Lines, kLinesColour, &kLinesColour, kLinesBackground, &lines);
  UiBuildProgressStrip(Progress, &bar);
  if (Full) {
    ClearBand(linesRow, lines.Height, width, height);
    Blit(&lines, Centred(width, lines.Width), linesRow, width, height);
  }
  const UINT32 barRow = linesRow + lines.Height + kGap;
  if (bar.Pixels != nullptr && !EFI_ERROR(UiAllocateBitmap(&barBox, bar.Height, bar.Width))) {
    UiFillRect(&barBox, 0, 0, bar.Height, bar.Width, kBarBackground);
    UiBlendBitmap(&barBox, &bar, 0, 0);
    Blit(&barBox, Centred(width, UI_PROGRESS_WIDTH), barRow, width, height);
  }
  if (Full && MoreLines != nullptr) {
    UI_BITMAP more = {};
    UiRenderTextLines(MoreLines, kLinesColour, &kLinesColour, kLinesBackground, &more);
    const UINT32 moreRow = barRow + bar.Height + kGap;
    ClearBand(moreRow, more.Height, width, height);
    Blit(&more, Centred(width, more.Width), moreRow, width, height);
    UiFreeBitmap(&more);
  }
  UiFreeBitmap(&lines);
  UiFreeBitmap(&bar);
  UiFreeBitmap(&barBox);
}

// Without progress: an ordinary page of the title, the image and the lines.
VOID ShowPlainPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UI_BITMAP picture = {}, lines = {};
  UiLoadDialogImage(Image, &picture);
  const UINT32 placement = UiDialogImagePlacement(Image, &picture);
  // Takes the fixed colours of the direct drawing, not UiDialogTextColour().
  UiRenderTextLines(Lines, kLinesColour, &kLinesColour, kLinesBackground, &lines);
  const UINT32 column = placement == UI_DIALOG_IMAGE_LEFT ? UI_DIALOG_SECOND_COLUMN : UI_DIALOG_CONTENT_COLUMN;
  const UI_BITMAP empty = {};
  // The picture is stacked above or below the lines; for other placements both outer entries are
  // empty and UiPlaceSideImage handles it.
  UI_STACK_PART parts[] = {
      {placement == UI_DIALOG_IMAGE_ABOVE ? &picture : &empty, column, 0, 0, 0},
      {&lines, column, 0, 0, 0},
      {placement == UI_DIALOG_IMAGE_BELOW ? &picture : &empty, column, 0, 0, 0},
  };
  UiStackParts(parts, sizeof(parts) / sizeof(parts[0]));
  UiPlaceDialogTitle(page, Title);
  for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, part.Column);
  UiPlaceSideImage(page, &picture, placement);
  UiPresentDialogPage(FALSE);
  UiFreeBitmap(&picture);
  UiFreeBitmap(&lines);
}

EFI_STATUS ShowProgress(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                        UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines, BOOLEAN AlwaysFull) {
  // Cleared before UiPrepareScreen and kept so until the page is drawn.
  const BOOLEAN savedDisplayMode = mSetDisplayMode;
  mSetDisplayMode = FALSE;
  // A progress call leaves typed keys alone, so that frequent updates do not swallow input; the
  // USB step below is skipped for the same calls.
  if (Progress == nullptr) UiFlushKeys();
  UiPrepareScreen(FALSE);
  if (Progress == nullptr) UiConnectUsbForFastBoot();
  const BOOLEAN updateOnly = UiProgressUpdateOnly(Progress, &mProgressPercent);
  if (Progress != nullptr) UiMarkFrameBufferWriteCombining();
  // An empty but non-null list also ends in the plain page, though without the key flush and the
  // USB step. MoreLines are drawn only by DrawToDisplay.
  if (mTextMode) UiShowTextPage(Title, Lines, Progress);
  else if (UiProgressCount(Progress) == 0) ShowPlainPage(Title, Image, Lines);
  else DrawToDisplay(Lines, Progress, MoreLines, AlwaysFull || !updateOnly);
  // The always-full variant puts the caller's value back; the other one leaves TRUE, whatever was
  // set before.
  mSetDisplayMode = AlwaysFull ? savedDisplayMode : TRUE;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI UiShowProgressPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                     UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines) {
  return ShowProgress(Title, Image, Lines, Progress, MoreLines, FALSE);
}

EFI_STATUS EFIAPI UiShowProgressPageFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                         UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines) {
  return ShowProgress(Title, Image, Lines, Progress, MoreLines, TRUE);
}
