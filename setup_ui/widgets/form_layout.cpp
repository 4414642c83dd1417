#include "setup_ui/widgets/form_layout.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

UINT32 ContentWidth() { return mScreen != nullptr ? mScreen->ContentRect.Width : UI_CONTENT_RECT.Width; }

UI_FILTER_RESULT VisibilityOf(UI_STATEMENT* Statement) {
  UI_FILTER_RESULT result = {};
  // Replaces whatever a failed evaluation left behind with one fixed result, so callers need no
  // error path.
  if (EFI_ERROR(UiGetStatementVisibility(Statement, &result))) result = {TRUE, FALSE, FALSE};
  return result;
}

// Rows the statement takes on the page as rendered now.
UINT32 RowsOf(const UI_STATEMENT* Statement) {
  if (mTextMode) return Statement->TextLine != nullptr ? 1 : 0;
  return Statement->NormalImage.Pixels != nullptr ? Statement->NormalImage.Height : 0;
}

// Renders the visible statements in stream order (conditions among them, so outer ones
// run before inner ones) and returns the total height.
UINT32 RenderStatements(UI_FORM* Form) {
  UINT32 total = 0;
  for (UINT32 i = 0; i < Form->StatementCount; ++i) {
    UI_STATEMENT* statement = Form->Statements[i];
    // Visibility is evaluated before the class is looked at, because conditions have to run even
    // when they have nothing to render.
    if (VisibilityOf(statement).Hidden) continue;
    const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
    if (statementClass == nullptr || statementClass->RenderNormal == nullptr) continue;
    statementClass->RenderNormal(statement);
    total += RowsOf(statement);
  }
  return total;
}

// Pages reused at their size are not cleared first: each statement's rows are overwritten
// whole (image, then zeros beside and below it), which gives the zeroed page's pixels.
EFI_STATUS PrepareGraphicsPages(UI_FORM* Form, UINT32 Height, BOOLEAN* Cleared) {
  *Cleared = FALSE;
  const UINT32 width = ContentWidth();
  const bool fits = Form->VisualPage.Pixels != nullptr && Form->HitPage.Pixels != nullptr &&
                    Form->VisualPage.Width == width && Form->VisualPage.Height == Height;
  if (!fits) {
    UiFreeBitmap(&Form->VisualPage);
    UiFreeBitmap(&Form->HitPage);
    if (Height == 0) return EFI_SUCCESS;
    if (EFI_ERROR(UiAllocateBitmap(&Form->VisualPage, Height, width)) ||
        EFI_ERROR(UiAllocateBitmap(&Form->HitPage, Height, width))) {
      UiFreeBitmap(&Form->VisualPage);
      UiFreeBitmap(&Form->HitPage);
      return EFI_OUT_OF_RESOURCES;
    }
    *Cleared = TRUE;  // zeroed when allocated
  }
  return EFI_SUCCESS;
}

// Image on Page at Row (column 0) for the Rows rows a statement takes; unless the page is
// still clear, the rest of those rows becomes zero. A null image leaves the rows zero.
VOID PlaceRows(UI_BITMAP* Page, const UI_BITMAP* Image, UINT32 Row, UINT32 Rows, BOOLEAN Cleared) {
  const UINT32 width = Image != nullptr && Image->Pixels != nullptr ? velk::min(Image->Width, Page->Width) : 0;
  const UINT32 height = width != 0 ? velk::min(Image->Height, Rows) : 0;
  if (width != 0) UiCopyBitmap(Page, Image, Row, 0);
  if (Cleared) return;
  if (width < Page->Width && height != 0) UiFillRect(Page, Row, width, height, Page->Width - width, 0);
  if (height < Rows) UiFillRect(Page, Row + height, 0, Rows - height, Page->Width, 0);
}

EFI_STATUS PrepareTextPage(UI_FORM* Form, UINT32 Lines) {
  if (Form->TextPage == nullptr || Form->TextLineCount != Lines) {
    FreePool(Form->TextPage);
    FreePool(Form->TextAttributes);
    // Zeroed before the allocations, so that an empty or failed page is left with a line count of
    // 0.
    Form->TextLineCount = 0;
    if (Lines == 0) return EFI_SUCCESS;
    Form->TextAttributes = static_cast<UINT64*>(AllocatePool(Lines * sizeof(UINT64)));
    Form->TextPage = static_cast<CHAR16*>(AllocatePool(Lines * UI_FORM_TEXT_WIDTH * sizeof(CHAR16)));
    if (Form->TextAttributes == nullptr || Form->TextPage == nullptr) {
      FreePool(Form->TextPage);
      FreePool(Form->TextAttributes);
      return EFI_OUT_OF_RESOURCES;
    }
    Form->TextLineCount = Lines;
  }
  // The length is in bytes, not characters: 3 lines take 3 * 78 * 2 = 468 bytes.
  SetMem16(Form->TextPage, Lines * UI_FORM_TEXT_WIDTH * sizeof(CHAR16), u' ');
  ZeroMem(Form->TextAttributes, Lines * sizeof(UINT64));
  return EFI_SUCCESS;
}

VOID PlaceGraphics(UI_FORM* Form, UI_STATEMENT* Statement, bool Greyed, UINT32 Row, UINT32 Rows, BOOLEAN Cleared) {
  if (Greyed) {
    if (Statement->GreyedImage.Pixels == nullptr) UiMakeGreyed(&Statement->NormalImage, &Statement->GreyedImage);
    PlaceRows(&Form->VisualPage, &Statement->GreyedImage, Row, Rows, Cleared);
    PlaceRows(&Form->HitPage, nullptr, Row, Rows, Cleared);  // a greyed statement reacts to nothing
    return;
  }
  PlaceRows(&Form->VisualPage, &Statement->NormalImage, Row, Rows, Cleared);
  PlaceRows(&Form->HitPage, &Statement->HitMap, Row, Rows, Cleared);
}

VOID PlaceText(UI_FORM* Form, const UI_STATEMENT* Statement, const UI_FILTER_RESULT& Visibility, UINT32 Line) {
  TextCopyCells(Form->TextPage + static_cast<UINTN>(Line) * UI_FORM_TEXT_WIDTH, Statement->TextLine, UI_FORM_TEXT_WIDTH);
  Form->TextAttributes[Line] = Visibility.Greyed       ? UI_FORM_ATTR_GREYED
                               : Visibility.Selectable ? UI_FORM_ATTR_SELECTABLE
                                                       : UI_FORM_ATTR_PLAIN;
}

}  // namespace

EFI_STATUS UiLayoutForm(UI_FORM* Form) {
  if (Form == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 total = RenderStatements(Form);
  BOOLEAN cleared = FALSE;
  const EFI_STATUS prepared = mTextMode ? PrepareTextPage(Form, total) : PrepareGraphicsPages(Form, total, &cleared);
  if (EFI_ERROR(prepared)) return prepared;
  UINT32 row = 0;
  for (UINT32 i = 0; i < Form->StatementCount && row < total; ++i) {
    UI_STATEMENT* statement = Form->Statements[i];
    const UI_FILTER_RESULT visibility = VisibilityOf(statement);
    if (visibility.Hidden) continue;
    const UINT32 rows = RowsOf(statement);
    if (rows == 0) continue;
    statement->PageRow = static_cast<INT32>(row);
    if (mTextMode) PlaceText(Form, statement, visibility, row);
    else PlaceGraphics(Form, statement, visibility.Greyed, row, velk::min(rows, total - row), cleared);
    row += rows;
  }
  return EFI_SUCCESS;
}

UI_FORM_VIEW UiFormView(const UI_FORM* Form, UINT64 Depth) {
  // Without a form the view has no pages but still carries the depth. Otherwise it points into the
  // form and copies nothing, so it must not outlive the form or its pages.
  if (Form == nullptr) return UI_FORM_VIEW{nullptr, nullptr, nullptr, nullptr, 0, Depth};
  return UI_FORM_VIEW{&Form->VisualPage, &Form->HitPage, Form->TextPage, Form->TextAttributes, Form->TextLineCount, Depth};
}
