// The pages that show a message and return at once: ShowPage (slot 0), ShowLogPage (slot
// 16) and ShowTwoColumnPage (slot 6). A series of progress updates redraws only the lines
// and the bar.
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/frame_buffer_cache.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/dialogs/log_lines.h"
#include "setup_ui/dialogs/progress_bar.h"
#include "setup_ui/dialogs/text_page.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

// Draws message pages without waiting for input. UiShowPage and UiShowLogPage both go through
// ShowPageWithLines, which compares the new percentage with mPagePercent to choose between a full
// page and a partial redraw, then passes on to the text page or to ShowGraphicsPage. Because the
// two share mPagePercent, a bar begun by one can be continued by the other. UiShowTwoColumnPage
// has its own path, with no progress, key flush or USB step.
constexpr UINT32 kTextGap = 5;  // text-mode blanks between the two columns
constexpr UINT32 kTextRightLimit = 73;

// The percentage of the bar ShowPage and ShowLogPage left on screen (0 = none).
UINT8 mPagePercent = 0;

// Presents rows [Top, Top + Height) of the page.
VOID PresentRows(const UI_BITMAP* Page, UINT32 Top, UINT32 Height) {
  // The test on Top has to precede the unsigned subtraction, which would wrap otherwise. On a page
  // 600 rows high, Top 590 with Height 30 is cut to 10 rows.
  if (Height == 0 || Top >= Page->Height) return;
  Height = velk::min(Height, Page->Height - Top);
  // Source and target coordinates are the same, as the page maps one to one onto the screen; the
  // last argument is the length of a page row in bytes.
  UiPresent(FALSE, Page->Pixels, 0, Top, 0, Top, Page->Width, Height, Page->Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
}

// Puts the page background back under a rectangle before it is drawn again.
VOID RestoreBackground(UI_BITMAP* Page, UINT32 Row, UINT32 Column, const UI_BITMAP* Part) {
  // The background passes through a temporary bitmap of the part's size. An empty part needs
  // nothing, and if the allocation fails the old pixels stay.
  UI_BITMAP region = {};
  if (Part->Pixels == nullptr || EFI_ERROR(UiAllocateBitmap(&region, Part->Height, Part->Width))) return;
  UiGrabRegion(&region, &mScreen->PageBackground, Row, Column);
  UiCopyBitmap(Page, &region, Row, Column);
  UiFreeBitmap(&region);
}

VOID ShowGraphicsPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_PROGRESS_ITEM** Progress,
                      BOOLEAN UpdateOnly) {
  if (mScreen == nullptr) return;
  UI_BITMAP picture = {}, lines = {}, bar = {};
  UiLoadDialogImage(Image, &picture);
  // Needs the loaded picture, so it follows the load. An image on the left moves the lines and the
  // bar to the second column.
  const UINT32 placement = UiDialogImagePlacement(Image, &picture);
  UiRenderTextLines(Lines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &lines);
  UiBuildProgressStrip(Progress, &bar);
  const UINT32 column = placement == UI_DIALOG_IMAGE_LEFT ? UI_DIALOG_SECOND_COLUMN : UI_DIALOG_CONTENT_COLUMN;
  const UI_BITMAP empty = {};
  // The picture fills at most one of the outer entries; for other placements both are empty and
  // UiPlaceSideImage gets it. The update branch addresses the lines as parts[1] and the bar as
  // parts[2], so the order must stay.
  UI_STACK_PART parts[] = {
      {placement == UI_DIALOG_IMAGE_ABOVE ? &picture : &empty, column, 0, 0, 0},
      {&lines, column, 0, 0, 0},
      {&bar, column, 0, 0, 0},
      {placement == UI_DIALOG_IMAGE_BELOW ? &picture : &empty, column, 0, 0, 0},
  };
  // Also done for an update: with unchanged part heights the lines and the bar get the same rows
  // as on the full page before.
  UiStackParts(parts, sizeof(parts) / sizeof(parts[0]));
  UI_BITMAP* page = &mScreen->BackBuffer;
  if (UpdateOnly) {
    // The background goes back first, otherwise the new text would be drawn on top of the old.
    RestoreBackground(page, parts[1].Row, column, &lines);
    UiPlaceOnPage(page, &lines, parts[1].Row, column);
    RestoreBackground(page, parts[2].Row, column, &bar);
    UiPlaceOnPage(page, &bar, parts[2].Row, column);
    // Of the lines only their lower half changes between updates.
    PresentRows(page, parts[1].Row + lines.Height / 2, lines.Height - lines.Height / 2);
    // Without a labelled item the bar has height 0 and PresentRows returns at once.
    PresentRows(page, parts[2].Row, bar.Height);
  } else if ((page = UiBeginDialogPage()) != nullptr) {
    UiPlaceDialogTitle(page, Title);
    for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, part.Column);
    UiPlaceSideImage(page, &picture, placement);
    UiPresentDialogPage(FALSE);
  }
  UiFreeBitmap(&picture);
  UiFreeBitmap(&lines);
  UiFreeBitmap(&bar);
}

EFI_STATUS ShowPageWithLines(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                             UI_PROGRESS_ITEM** Progress) {
  UiFlushKeys();
  UiPrepareScreen(FALSE);
  UiConnectUsbForFastBoot();
  // Reads the old percentage and stores the new one, so it runs once per call and in text mode
  // too. For a single item at 0, 10, 20 and 100 percent in turn, starting with nothing remembered,
  // only the 20 gives an update; 100 draws the full page and clears the memory.
  const BOOLEAN updateOnly = UiProgressUpdateOnly(Progress, &mPagePercent);
  // Write combining gathers frame-buffer writes, which helps pages that are drawn again and again.
  if (Progress != nullptr) UiMarkFrameBufferWriteCombining();
  if (mTextMode) UiShowTextPage(Title, Lines, Progress);
  else ShowGraphicsPage(Title, Image, Lines, Progress, updateOnly);
  return EFI_SUCCESS;
}

UINT32 HeightOf(const UI_BITMAP& Bitmap) { return Bitmap.Height; }

VOID ShowTwoColumnsText(const CHAR16* Title, UI_TEXT_LINE** HeadLines, UI_TEXT_LINE** LeftLines,
                        UI_TEXT_LINE** RightLines, UI_TEXT_LINE** FootLines) {
  UI_TEXT_PAGE_SAVE* save = UiBeginTextPage();
  const UINT32 top = UiPutTitleAndLines(Title, HeadLines, UI_TEXT_PAGE_WIDTH, TRUE);
  UINT32 widest = 0;
  // The list ends at a null pointer; an entry without text is skipped. A text is measured by its
  // longest sub-line, not by its total length.
  for (UI_TEXT_LINE** line = LeftLines; line != nullptr && *line != nullptr; ++line)
    if ((*line)->Text != nullptr) widest = velk::max(widest, static_cast<UINT32>(UiLongestSubLine((*line)->Text)));
  // The cap keeps the width computed below from wrapping under zero. A widest line of 30 puts the
  // right column at 35 with 38 columns left; from 68 upward it starts at 73 with none left.
  const UINT32 rightColumn = velk::min(widest + kTextGap, kTextRightLimit);
  const UINT32 leftEnd = UiPutTextLines(LeftLines, top, 0, UI_TEXT_COLUMNS, FALSE);
  const UINT32 rightEnd = UiPutTextLines(RightLines, top, rightColumn, kTextRightLimit - rightColumn, FALSE);
  // The foot starts below whichever column ends lower.
  UiPutTextLines(FootLines, velk::max(leftEnd, rightEnd), 0, UI_TEXT_PAGE_WIDTH, TRUE);
  UiPresentTextPage();
  UiEndTextPage(save);
}

}  // namespace

EFI_STATUS EFIAPI UiShowPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                             UI_PROGRESS_ITEM** Progress) {
  return ShowPageWithLines(Title, Image, Lines, Progress);
}

EFI_STATUS EFIAPI UiShowLogPage(const CHAR16* Title, const CHAR16* Separator, UI_DIALOG_IMAGE* Image,
                                UI_TEXT_LINE** LogLines, UI_TEXT_LINE** TailLines, UI_PROGRESS_ITEM** Progress,
                                UINT64 FirstLine, UINT64 MaxLines) {
  UI_LOG_LINES log = {};
  // The page reads log.List, so the built lines are freed only after it has been drawn.
  UiBuildLogLines(&log, LogLines, Separator, TailLines, FirstLine, MaxLines);
  const EFI_STATUS status = ShowPageWithLines(Title, Image, log.List, Progress);
  UiFreeLogLines(&log);
  return status;
}

EFI_STATUS EFIAPI UiShowTwoColumnPage(const CHAR16* Title, UI_TEXT_LINE** HeadLines, UI_TEXT_LINE** LeftLines,
                                      UI_TEXT_LINE** RightLines, UI_TEXT_LINE** FootLines, UINT32 HeadAlign,
                                      UINT32 FootAlign, UINT16 ColumnGap) {
  UiPrepareScreen(FALSE);
  if (mTextMode) {
    // Text mode uses neither the two alignments nor ColumnGap; its gap is kTextGap.
    ShowTwoColumnsText(Title, HeadLines, LeftLines, RightLines, FootLines);
    return EFI_SUCCESS;
  }
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return EFI_SUCCESS;
  UI_BITMAP head = {}, left = {}, right = {}, foot = {};
  const UINT32 colour = UiDialogTextColour();
  UiRenderTextLines(HeadLines, colour, nullptr, UI_COLOUR_CLEAR_WHITE, &head);
  UiRenderTextLines(LeftLines, colour, nullptr, UI_COLOUR_CLEAR_WHITE, &left);
  UiRenderTextLines(RightLines, colour, nullptr, UI_COLOUR_CLEAR_WHITE, &right);
  UiRenderTextLines(FootLines, colour, nullptr, UI_COLOUR_CLEAR_WHITE, &foot);
  // The right column starts past the full width of the left block: with a width of 200 and a gap
  // of 30, it lies 230 pixels right of the content column.
  const UINT32 rightColumn = UI_DIALOG_CONTENT_COLUMN + left.Width + ColumnGap;
  // The columns stand side by side, so just the taller one adds to the page height. With head 40,
  // columns 100 and 70, and foot 20, the block is 160 high and the foot begins at top + 140.
  const UINT32 columnsHeight = velk::max(HeightOf(left), HeightOf(right));
  const UINT32 top = UiDialogContentTop(head.Height + columnsHeight + foot.Height);
  // Values 0 and 2 select the content column; other values select the right column.
  auto alignColumn = [&](UINT32 Align) {
    return (Align == 0 || Align == 2) ? UI_DIALOG_CONTENT_COLUMN : rightColumn;
  };
  UiPlaceDialogTitle(page, Title);
  UiPlaceOnPage(page, &head, top, alignColumn(HeadAlign));
  UiPlaceOnPage(page, &left, top + head.Height, UI_DIALOG_CONTENT_COLUMN);
  UiPlaceOnPage(page, &right, top + head.Height, rightColumn);
  UiPlaceOnPage(page, &foot, top + head.Height + columnsHeight, alignColumn(FootAlign));
  UiPresentDialogPage(FALSE);
  UiFreeBitmap(&head);
  UiFreeBitmap(&left);
  UiFreeBitmap(&right);
  UiFreeBitmap(&foot);
  return EFI_SUCCESS;
}
