#include "setup_ui/widgets/statement_screen.h"

#include "lib/mem.h"
#include "lib/text_columns.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement_classes.h"

UI_HELP_BALLOON_FUNCTION mStatementHelpBalloon = nullptr;
// Null counts as not scrolled.
const UINT64* mStatementScrollOffset = nullptr;

VOID UiStatementScreenPoint(const UI_STATEMENT* Statement, UINT32 Column, UINT32 Row, UINT32* ScreenColumn,
                            UINT32* ScreenRow) {
  const UI_RECT content = mScreen != nullptr ? mScreen->ContentRect : UI_CONTENT_RECT;
  const INT64 scroll = mStatementScrollOffset != nullptr ? static_cast<INT64>(*mStatementScrollOffset) : 0;
  // Signed 64-bit arithmetic keeps a point scrolled off the top from wrapping to a huge row. With
  // content row 100, page row 50, Row 10 and scroll 200 the result is -40, which is clamped to 0.
  const INT64 row = static_cast<INT64>(content.Row) + Statement->PageRow + Row - scroll;
  *ScreenColumn = content.Column + Column;
  *ScreenRow = row > 0 ? static_cast<UINT32>(row) : 0;
}

EFI_STATUS UiShowStatementHelp(UI_STATEMENT* Statement, CHAR16* HelpText, UINT32 HelpColumn, UINT32 HelpRow) {
  if (UiIsBlank(HelpText)) return EFI_NOT_FOUND;
  if (mStatementHelpBalloon == nullptr) return EFI_NOT_READY;
  UINT32 column = 0;
  UINT32 row = 0;
  UiStatementScreenPoint(Statement, HelpColumn, HelpRow, &column, &row);
  // A non-null title selects the balloon form anchored at column and row.
  CHAR16 noTitle[] = u"";
  mStatementHelpBalloon(noTitle, HelpText, column, row);
  return EFI_SUCCESS;
}

VOID UiShowStatementImage(UI_STATEMENT* Statement, const UI_BITMAP* Image) {
  if (mTextMode || Image == nullptr || Image->Pixels == nullptr) return;
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  // The page copy needs no screen, so it is made before the screen check below. A negative PageRow
  // would wrap in the cast.
  if (form != nullptr && Statement->PageRow >= 0) {
    UiCopyBitmap(&form->VisualPage, Image, static_cast<UINT32>(Statement->PageRow), 0);
  }
  if (mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return;
  const UI_RECT content = mScreen->ContentRect;
  const INT64 scroll = mStatementScrollOffset != nullptr ? static_cast<INT64>(*mStatementScrollOffset) : 0;
  const INT64 top = static_cast<INT64>(content.Row) + Statement->PageRow - scroll;
  // Only the rows inside the content area are drawn.
  const INT64 firstRow = top < content.Row ? content.Row - top : 0;
  // Both bounds count rows of the image. With content row 100 and height 400, a top of 70 skips
  // the first 30 rows, and a top of 450 leaves room for 50.
  const INT64 lastRow = static_cast<INT64>(content.Row) + content.Height - top;
  const UINT32 width = Image->Width < content.Width ? Image->Width : content.Width;
  for (INT64 row = firstRow; row < Image->Height && row < lastRow; ++row) {
    const UINT32 screenRow = static_cast<UINT32>(top + row);
    const UI_BITMAP& background = mScreen->ContentBackground;
    if (background.Pixels != nullptr && screenRow - content.Row < background.Height) {
      // The background row is put back first, because blending over the old picture would let it
      // show through. This is a one-row view into the background's pixels; it owns nothing and
      // must not be freed.
      UI_BITMAP under = {background.Pixels + static_cast<UINTN>(screenRow - content.Row) * background.Width, 1,
                         background.Width};
      UiCopyBitmap(&mScreen->BackBuffer, &under, screenRow, content.Column);
    }
    // The row offset uses the full image width while the view may be narrower, so an image wider
    // than the content area is cut on the right without skewing its rows.
    UI_BITMAP line = {Image->Pixels + static_cast<UINTN>(row) * Image->Width, 1, width};
    UiBlendBitmap(&mScreen->BackBuffer, &line, screenRow, content.Column);
  }
  UiPresentScreen(TRUE);
}

namespace {

constexpr UINT32 kFirstFormRow = 2;

// The console row of Statement's line among the form rows shown from line First; FALSE
// when the line is not shown.
BOOLEAN ConsoleRow(const UI_STATEMENT* Statement, UINT64 First, UINT32* Row) {
  if (Statement->PageRow < 0) return FALSE;
  const UINT64 line = static_cast<UINT64>(Statement->PageRow);
  if (line < First || line >= First + UI_TEXT_VIEW_LINES) return FALSE;
  *Row = static_cast<UINT32>(line - First) + kFirstFormRow;
  return TRUE;
}

}  // namespace

VOID UiShowStatementLine(UI_STATEMENT* Statement) {
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  if (!mTextMode || form == nullptr || form->TextPage == nullptr || Statement->TextLine == nullptr ||
      Statement->PageRow < 0 || static_cast<UINT32>(Statement->PageRow) >= form->TextLineCount) {
    return;
  }
  TextCopyCells(form->TextPage + static_cast<UINTN>(Statement->PageRow) * UI_FORM_TEXT_WIDTH, Statement->TextLine, UI_FORM_TEXT_WIDTH);
  UINT64 first = mStatementScrollOffset != nullptr ? *mStatementScrollOffset : 0;
  const UI_FORM_VIEW view = {nullptr, nullptr, form->TextPage, form->TextAttributes, form->TextLineCount, 0};
  UiFillTextContent(&view, &first);
  // Filling the rows cleared the focus marker; the focused line keeps it.
  for (UINT32 i = 0; i < form->StatementCount; ++i) {
    UINT32 row = 0;
    const UI_STATEMENT* statement = form->Statements[i];
    if (statement != nullptr && statement->IsSelected && ConsoleRow(statement, first, &row))
      mTextConsole.Rows[row][0] = u'>';
  }
  UiPresentText();
}

VOID UiShowTextEditCursor(const UI_STATEMENT* Statement, UINT32 LineColumn) {
  UINT32 row = 0;
  const UINT64 first = mStatementScrollOffset != nullptr ? *mStatementScrollOffset : 0;
  if (!mTextMode || LineColumn >= UI_TEXT_PAGE_WIDTH || !ConsoleRow(Statement, first, &row)) return;
  // The line's text starts in column 1, after the focus marker.
  UiShowTextCursor(LineColumn + 1, row);
}

VOID UiHideTextEditCursor() {
  if (mTextMode) UiHideTextCursor();
}
