// What the main loop shows: the form set's tab, the form with its refresh timer, the
// hovered and focused statements, and the session's screen again after a dialog.
#include "lib/globals.h"
#include "lib/mem.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/core/session_frame.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/statement_classes.h"

UI_LOOP_STATE mLoop = {};
BOOLEAN mRefreshAllowed = TRUE;
UINT64 mScrollOffset = 0;

namespace {

// Console row of the form's first line; with 20 lines shown, the form takes rows 2 to 21.
constexpr UINT32 kFirstFormRow = 2;

VOID PlaceImage(UI_FORM* Form, UI_STATEMENT* Statement, const UI_BITMAP* Image) {
  if (mTextMode || Statement->PageRow < 0) return;
  UiCopyBitmap(&Form->VisualPage, Image, static_cast<UINT32>(Statement->PageRow), 0);
}

// Text mode: the focused line among the 20 shown, marked by ">" in column 0.
VOID MarkTextFocus(UI_STATEMENT* Statement) {
  if (Statement->PageRow < 0) return;
  const UINT64 line = static_cast<UINT64>(Statement->PageRow);
  if (line < mScrollOffset) mScrollOffset = line;
  else if (line >= mScrollOffset + UI_TEXT_VIEW_LINES) mScrollOffset = line - (UI_TEXT_VIEW_LINES - 1);
}

// Text mode: ">" in column 0 of the focused line's row (drawing the form rows clears it).
VOID ShowTextFocusMarker() {
  const UI_STATEMENT* focused = UiFocusedStatement();
  if (!mTextMode || focused == nullptr || focused->PageRow < 0) return;
  const UINT64 line = static_cast<UINT64>(focused->PageRow);
  if (line < mScrollOffset || line >= mScrollOffset + UI_TEXT_VIEW_LINES) return;
  mTextConsole.Rows[line - mScrollOffset + kFirstFormRow][0] = u'>';
}


// Renders Statement in its state and puts the image on the form's page.
VOID RenderInState(UI_FORM* Form, UI_STATEMENT* Statement) {
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(Statement);
  if (statementClass == nullptr) return;
  // The selected state wins over the hovered one. A class without a renderer for the state uses
  // its normal one, and a state image without pixels is likewise replaced by the normal image
  // below.
  UI_STATEMENT_OPERATION render = Statement->IsSelected ? statementClass->RenderSelected
                                  : Statement->IsHovered ? statementClass->RenderHover
                                                         : statementClass->RenderNormal;
  if (render == nullptr) render = statementClass->RenderNormal;
  if (render == nullptr) return;
  render(Statement);
  if (mTextMode) {
    UiShowStatementLine(Statement);
    return;
  }
  const UI_BITMAP* image = Statement->IsSelected ? &Statement->SelectedImage
                           : Statement->IsHovered ? &Statement->HoverImage
                                                  : &Statement->NormalImage;
  if (image->Pixels == nullptr) image = &Statement->NormalImage;
  PlaceImage(Form, Statement, image);
}

// Compares pointers without reading through Statement, so it can be asked about a pointer kept
// from a form that has since been rebuilt.
BOOLEAN IsStatementOf(const UI_FORM* Form, const UI_STATEMENT* Statement) {
  for (UINT32 i = 0; Form != nullptr && i < Form->StatementCount; ++i)
    if (Form->Statements[i] == Statement) return TRUE;
  return FALSE;
}

// Runs as a timer notification and can therefore interrupt the loop between two of its steps. The
// two flags keep it away from dialogs and half-finished redraws. It renders the visible statements
// of the list and then shows the page once for all of them.
VOID EFIAPI OnRefresh(EFI_EVENT /*Event*/, VOID* /*Context*/) {
  if (!mRefreshAllowed || mLoop.Drawing) return;
  UI_FORM* form = UiCurrentForm();
  // The list may belong to a form a driver has rebuilt since: only the form shown is drawn.
  if (form == nullptr || form->RefreshList != mLoop.RefreshList) return;
  for (UINT16 i = 0; i < mLoop.RefreshCount; ++i) {
    UI_STATEMENT* statement = mLoop.RefreshList[i].Statement;
    if (statement == nullptr || !IsStatementOf(form, statement)) continue;
    UI_FILTER_RESULT visibility = {};
    // A statement whose visibility cannot be determined is skipped like a hidden one.
    if (EFI_ERROR(UiGetStatementVisibility(statement, &visibility)) || visibility.Hidden) continue;
    RenderInState(form, statement);
  }
  if (mTextMode) {
    ShowTextFocusMarker();
    UiPresentText();
    return;
  }
  UiLoopDrawContent(form);
  UiPresentScreen(TRUE);
}

// A statement whose rows a focus move can redraw alone: shown, not greyed, on the form's
// pages, its selected picture no taller than its normal one (so it covers only its rows).
BOOLEAN RowsRedrawable(UI_FORM* Form, UI_STATEMENT* Statement) {
  if (Statement == nullptr || !IsStatementOf(Form, Statement) || Statement->PageRow < 0) return FALSE;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(Statement);
  if (statementClass == nullptr || statementClass->RenderNormal == nullptr) return FALSE;
  UI_FILTER_RESULT visibility = {};
  if (EFI_ERROR(UiGetStatementVisibility(Statement, &visibility)) || visibility.Hidden || visibility.Greyed) return FALSE;
  const UI_BITMAP& normal = Statement->NormalImage;
  return normal.Pixels != nullptr && Statement->SelectedImage.Height <= normal.Height &&
         static_cast<UINT64>(Statement->PageRow) + normal.Height <= Form->VisualPage.Height;
}

// Renders Statement normally and puts its rows on the pages as the layout does; FALSE when
// its height changed, so that the form must be laid out again.
BOOLEAN RedrawRows(UI_FORM* Form, UI_STATEMENT* Statement) {
  const UINT32 height = Statement->NormalImage.Height;
  UiClassOf(Statement)->RenderNormal(Statement);
  if (Statement->NormalImage.Pixels == nullptr || Statement->NormalImage.Height != height) return FALSE;
  const UINT32 row = static_cast<UINT32>(Statement->PageRow);
  UiFillRect(&Form->VisualPage, row, 0, height, Form->VisualPage.Width, 0);
  UiFillRect(&Form->HitPage, row, 0, height, Form->HitPage.Width, 0);
  UiCopyBitmap(&Form->VisualPage, &Statement->NormalImage, row, 0);
  UiCopyBitmap(&Form->HitPage, &Statement->HitMap, row, 0);
  return TRUE;
}

// After a focus move of the keys, the rows of the statement that lost the focus and of the
// focused one (normal; its selected picture follows) give the pages the layout would give
// them, as nothing else changed. FALSE when the form must be laid out as a whole.
BOOLEAN RedrawFocusRows(UI_FORM* Form, UI_STATEMENT* Lost, UI_STATEMENT* Focused) {
  if (mTextMode || Form->VisualPage.Pixels == nullptr || Form->HitPage.Pixels == nullptr) return FALSE;
  if (mLoop.HoverGroup == UI_HIT_GROUP_STATEMENT && mLoop.HoverObject != nullptr) return FALSE;
  if (!RowsRedrawable(Form, Focused) || (Lost != nullptr && Lost != Focused && !RowsRedrawable(Form, Lost))) return FALSE;
  if (Lost != nullptr && Lost != Focused && !RedrawRows(Form, Lost)) return FALSE;
  return RedrawRows(Form, Focused);
}

VOID TakeRefreshList(UI_FORM* Form) {
  // The same list keeps its running timer, so going through UiLoopFormChange again for an
  // unchanged form does not restart the interval.
  if (Form->RefreshList == mLoop.RefreshList && Form->RefreshCount == mLoop.RefreshCount) return;
  // Must come before the new list is stored, because it clears the list fields along with the old
  // timer.
  UiLoopDropRefresh();
  mLoop.RefreshList = Form->RefreshList;
  mLoop.RefreshCount = Form->RefreshCount;
  if (mLoop.RefreshList == nullptr || mLoop.RefreshCount == 0) return;
  EFI_EVENT event = nullptr;
  // Without a timer the form still works; its statements are just not refreshed periodically.
  if (EFI_ERROR(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRefresh, nullptr, &event))) return;
  if (EFI_ERROR(gBS->SetTimer(event, TimerPeriodic, UI_REFRESH_INTERVAL))) {
    // Nothing has recorded the event yet, so it has to be closed here.
    gBS->CloseEvent(event);
    return;
  }
  mLoop.RefreshEvent = event;
  mLoop.RefreshList[0].Event = event;
}

}  // namespace

VOID UiLoopDrawContent(UI_FORM* Form) {
  const UI_FORM_VIEW view = UiFormView(Form, mNavDepth);
  UiDrawContent(&view, &mScrollOffset);
  mLoop.DrawnForm = Form;
  mLoop.DrawnOffset = mScrollOffset;
}

UI_NAV_ENTRY* UiLoopEntry() {
  // The stack counts from 1: depth 1 is mNavStack[1], and depth 0 means that no form is open. The
  // highest index used is UI_NAV_MAX_DEPTH.
  if (mNavDepth == 0 || mNavDepth > UI_NAV_MAX_DEPTH) return nullptr;
  return &mNavStack[mNavDepth];
}

UI_FORM_SET* UiLoopFormSet() {
  const UI_NAV_ENTRY* entry = UiLoopEntry();
  return entry != nullptr ? UiFindFormSet(&entry->FormSetGuid) : nullptr;
}

UI_LOOP_PLACE UiLoopPlace() {
  // Zeroed so that two places taken without an entry have equal GUIDs and form ids.
  UI_LOOP_PLACE place = {};
  const UI_NAV_ENTRY* entry = UiLoopEntry();
  if (entry != nullptr) {
    place.FormSetGuid = entry->FormSetGuid;
    place.FormId = entry->FormId;
  }
  place.Depth = mNavDepth;
  place.Form = UiCurrentForm();
  return place;
}

UI_LOOP_STEP UiStepAfter(const UI_LOOP_PLACE& Before) {
  const UI_LOOP_PLACE now = UiLoopPlace();
  // The form set is tested first because its step includes the form change. Going back from depth
  // 3 to 2 within one form set gives UiStepFormChange.
  if (!CompareGuid(&now.FormSetGuid, &Before.FormSetGuid)) return UiStepFormSetChange;
  // The form pointer is compared as well, since a rebuilt form can keep its id and depth while
  // being a new object.
  if (now.FormId != Before.FormId || now.Depth != Before.Depth || now.Form != Before.Form) return UiStepFormChange;
  return UiStepRedraw;
}

UI_STATEMENT* UiFocusedStatement() {
  UI_FORM* form = UiCurrentForm();
  const UI_NAV_ENTRY* entry = UiLoopEntry();
  if (form == nullptr || entry == nullptr || entry->FocusIndex >= form->StatementCount) return nullptr;
  return form->Statements[entry->FocusIndex];
}

// A failed visibility query counts as not selectable, so the focus does not land on such a
// statement.
BOOLEAN UiIsSelectable(UI_STATEMENT* Statement) {
  UI_FILTER_RESULT visibility = {};
  return Statement != nullptr && !EFI_ERROR(UiGetStatementVisibility(Statement, &visibility)) &&
         !visibility.Hidden && visibility.Selectable;
}

UINT32 UiViewHeight() {
  if (mTextMode) return UI_TEXT_VIEW_LINES;
  // Until the screen has a content area of its own, the constant layout height is used, so the
  // result does not drop to 0 for lack of a screen.
  return mScreen != nullptr && mScreen->ContentRect.Height != 0 ? mScreen->ContentRect.Height : UI_CONTENT_RECT.Height;
}

UINT32 UiPageHeight() {
  const UI_FORM* form = UiCurrentForm();
  if (form == nullptr) return 0;
  // Lines in text mode and pixels otherwise, the same units as UiViewHeight and mScrollOffset,
  // which are compared with this value.
  return mTextMode ? form->TextLineCount : form->VisualPage.Height;
}

// The fields are reset with or without an event, so a second call finds nothing left to close. The
// list is only forgotten, not freed.
VOID UiLoopDropRefresh() {
  if (mLoop.RefreshEvent != nullptr) {
    gBS->SetTimer(mLoop.RefreshEvent, TimerCancel, 0);
    gBS->CloseEvent(mLoop.RefreshEvent);
  }
  mLoop.RefreshEvent = nullptr;
  mLoop.RefreshList = nullptr;
  mLoop.RefreshCount = 0;
}

VOID UiLoopFormSetChange() {
  UI_FORM_SET* formSet = UiLoopFormSet();
  if (formSet != nullptr && formSet->FormCount != 0) UiDrawTabBar(formSet, nullptr);
}

VOID UiLoopFormChange() {
  // Objects of the form shown before may be gone (a driver rebuilt its forms).
  mLoop.HoverObject = nullptr;
  mLoop.HoverGroup = 0;
  UI_FORM* form = UiCurrentForm();
  if (mTextMode) {
    for (UINT32 row = kFirstFormRow; row < kFirstFormRow + UI_TEXT_VIEW_LINES; ++row) mTextConsole.Rows[row][0] = u' ';
  }
  if (form == nullptr) {
    UiLoopDropRefresh();
    return;
  }
  TakeRefreshList(form);
  UiLayoutForm(form);
  mScrollOffset = 0;
  UI_NAV_ENTRY* entry = UiLoopEntry();
  for (UINT32 i = 0; i < form->StatementCount; ++i) form->Statements[i]->IsSelected = 0;
  if (entry->FocusIndex >= form->StatementCount) entry->FocusIndex = UI_NAV_NO_FOCUS;
  if (entry->FocusIndex == UI_NAV_NO_FOCUS) {
    for (UINT32 i = 0; i < form->StatementCount; ++i) {
      if (UiIsSelectable(form->Statements[i])) {
        entry->FocusIndex = i;
        break;
      }
    }
  }
  if (entry->FocusIndex != UI_NAV_NO_FOCUS) form->Statements[entry->FocusIndex]->IsSelected = 1;
  mLoop.LaidOut = form;
}

UI_LOOP_STEP UiLoopRedraw() {
  UI_FORM* form = UiCurrentForm();
  if (form == nullptr) return UiStepWait;
  mLoop.Drawing = TRUE;
  const BOOLEAN focusOnly = mLoop.FocusOnly;
  mLoop.FocusOnly = FALSE;
  const BOOLEAN laidOut = mLoop.LaidOut == form;
  mLoop.LaidOut = nullptr;
  UI_STATEMENT* const lost = mLoop.FocusLost;
  const BOOLEAN rowsOnly = !laidOut && focusOnly && RedrawFocusRows(form, lost, UiFocusedStatement());
  if (!laidOut && !rowsOnly) UiLayoutForm(form);
  mLoop.FocusLost = nullptr;
  // With nothing else drawn since, the content area shows only those rows anew, after moving
  // the rows shown when the view scrolled.
  const BOOLEAN intact = rowsOnly && mLoop.ContentIntact && mLoop.DrawnForm == form;
  if (!mTextMode && mLoop.HoverGroup == UI_HIT_GROUP_STATEMENT) {
    auto* hovered = static_cast<UI_STATEMENT*>(mLoop.HoverObject);
    const UI_STATEMENT_CLASS* statementClass = IsStatementOf(form, hovered) ? UiClassOf(hovered) : nullptr;
    if (statementClass != nullptr && statementClass->RenderHover != nullptr && UiIsSelectable(hovered)) {
      statementClass->RenderHover(hovered);
      hovered->IsHovered = 1;
      PlaceImage(form, hovered, &hovered->HoverImage);
    }
  }
  UI_NAV_ENTRY* entry = UiLoopEntry();
  UI_STATEMENT* focused = UiFocusedStatement();
  if (focused != nullptr) {
    if (!UiIsSelectable(focused)) {
      // Hidden or greyed by a callback: the first selectable statement takes the focus.
      focused->IsSelected = 0;
      entry->FocusIndex = UI_NAV_NO_FOCUS;
      mLoop.Drawing = FALSE;
      return UiStepFormChange;
    }
    const UI_STATEMENT_CLASS* statementClass = UiClassOf(focused);
    if (statementClass != nullptr && statementClass->RenderSelected != nullptr) statementClass->RenderSelected(focused);
    PlaceImage(form, focused, &focused->SelectedImage);
    focused->IsSelected = 1;
    if (mTextMode) MarkTextFocus(focused);
  }
  const UI_FORM_VIEW view = UiFormView(form, mNavDepth);
  // When only the content area changed, only its changed screen rows are presented.
  BOOLEAN partial = FALSE;
  UINT32 changedTop = 0, changedBottom = 0;
  const UINT64 drawnOffset = mLoop.DrawnOffset;
  if (intact && (drawnOffset == mScrollOffset || UiScrollContent(&view, drawnOffset, &mScrollOffset))) {
    mLoop.DrawnOffset = mScrollOffset;
    const UI_RECT& content = mScreen->ContentRect;
    const BOOLEAN scrolled = drawnOffset != mScrollOffset;
    partial = !mTextMode;
    changedTop = scrolled ? content.Row : ~0u;
    changedBottom = scrolled ? content.Row + content.Height : 0;
    UI_STATEMENT* const changedStatements[] = {lost != focused ? lost : nullptr, focused};
    for (UI_STATEMENT* changed : changedStatements) {
      if (changed == nullptr) continue;
      const UINT64 row = static_cast<UINT64>(changed->PageRow), rows = changed->NormalImage.Height;
      UiDrawContentRows(&view, mScrollOffset, static_cast<UINT32>(row), static_cast<UINT32>(rows));
      // Its rows within the view, on the screen.
      const UINT64 top = row > mScrollOffset ? row : mScrollOffset;
      const UINT64 viewEnd = mScrollOffset + content.Height;
      const UINT64 bottom = row + rows < viewEnd ? row + rows : viewEnd;
      if (scrolled || bottom <= top) continue;
      const UINT32 screenTop = content.Row + static_cast<UINT32>(top - mScrollOffset);
      const UINT32 screenBottom = content.Row + static_cast<UINT32>(bottom - mScrollOffset);
      if (screenTop < changedTop) changedTop = screenTop;
      if (screenBottom > changedBottom) changedBottom = screenBottom;
    }
    if (changedTop > changedBottom) changedTop = changedBottom;  // nothing in view changed
  } else {
    UiLoopDrawContent(form);
  }
  ShowTextFocusMarker();
  if (partial) UiPresentRows(TRUE, changedTop, changedBottom - changedTop);
  else UiPresentScreen(TRUE);
  UiPointerState()->PrimaryClick = UiPointerState()->SecondaryClick = 0;
  mLoop.ContentIntact = TRUE;
  mLoop.Drawing = FALSE;
  return UiStepWait;
}

VOID UiRestoreSessionFrame() {
  if (UiRestoreSetupFrame()) UiLoopFormSetChange();
}

VOID UiRepaintSession() {
  // If the frame cannot be restored, the tabs and the form are left out and the back buffer is
  // presented as it is.
  if (!UiRestoreSetupFrame()) {
    UiPresentScreen(FALSE);
    return;
  }
  // The tabs and the form are drawn onto the restored frame, so they come after it.
  UiLoopFormSetChange();
  UI_FORM* form = UiCurrentForm();
  if (form != nullptr) {
    UiLayoutForm(form);
    UiLoopDrawContent(form);
    ShowTextFocusMarker();
  }
  UiPresentScreen(TRUE);
}
