// Moving the keyboard focus: by the keys (with the view following), by a click, and for the
// screen controls' scrolling; activating the focused statement and showing its help.
#include "lib/globals.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/statement_classes.h"

namespace {

// WithSelected takes the taller of the two images, so a statement that grows when selected still
// counts in full: heights 20 and 32 give 32.
UINT32 HeightOf(const UI_STATEMENT* Statement, BOOLEAN WithSelected) {
  UINT32 height = Statement->NormalImage.Height;
  if (WithSelected && Statement->SelectedImage.Height > height) height = Statement->SelectedImage.Height;
  return height;
}

// Graphics: the focused statement's rows inside the view.
VOID ScrollIntoView(UI_STATEMENT* Statement, BOOLEAN WithSelected) {
  // Rows are pixels here, so text mode leaves this to MarkTextFocus. A negative PageRow means the
  // statement has no place on the page, and the cast below would turn it into a huge row.
  if (mTextMode || Statement->PageRow < 0) return;
  const UINT64 top = static_cast<UINT64>(Statement->PageRow);
  const UINT64 bottom = top + HeightOf(Statement, WithSelected);
  const UINT32 view = UiViewHeight();
  // Scrolls by the least amount that shows the statement. With offset 100 and a view of 400, rows
  // 480 to 520 move the offset to 120, and rows 60 to 100 move it to 60.
  if (top < mScrollOffset) mScrollOffset = top;
  else if (bottom > mScrollOffset + view) mScrollOffset = bottom - view;
}

UINT32 StatementIndex(const UI_FORM* Form, const UI_STATEMENT* Statement) {
  for (UINT32 i = 0; Form != nullptr && i < Form->StatementCount; ++i)
    if (Form->Statements[i] == Statement) return i;
  // Also the answer for a null form, which UiFocusClicked relies on.
  return UI_NAV_NO_FOCUS;
}

// The next selectable statement from Focus in the direction, wrapping around when Wrap;
// Focus itself when there is none.
UINT32 NextSelectable(UI_FORM* Form, UINT32 Focus, BOOLEAN Forward, BOOLEAN Wrap) {
  const UINT32 count = Form->StatementCount;
  if (count == 0) return Focus;
  const BOOLEAN none = Focus >= count;
  // Without a focus, a wrapping search starts one step before the statement to try first: forward
  // it begins at count - 1, so the first step lands on 0.
  UINT32 at = none ? (Forward ? count - 1 : 0) : Focus;
  for (UINT32 step = 0; step < count; ++step) {
    if (Forward) {
      if (at + 1 >= count && !Wrap) return Focus;
      at = at + 1 >= count ? 0 : at + 1;
    } else {
      if (at == 0 && !Wrap) return Focus;
      at = at == 0 ? count - 1 : at - 1;
    }
    // Coming back to the start means that no other statement can take the focus.
    if (!none && at == Focus) return Focus;
    if (UiIsSelectable(Form->Statements[at])) return at;
  }
  return Focus;
}

// FocusIndex and the IsSelected marks change together, because RenderInState picks the image by
// the mark while the loop finds the statement by the index. An index at or beyond StatementCount
// marks nothing.
VOID SetFocus(UI_FORM* Form, UI_NAV_ENTRY* Entry, UINT32 Index) {
  if (Entry->FocusIndex < Form->StatementCount) Form->Statements[Entry->FocusIndex]->IsSelected = 0;
  Entry->FocusIndex = Index;
  if (Index < Form->StatementCount) Form->Statements[Index]->IsSelected = 1;
}

// ---- The screen controls' view of the loop ---------------------------------------------
UINT32 NavPageHeight() { return UiPageHeight(); }

BOOLEAN NavFocusRows(UINT32* Top, UINT32* Bottom) {
  UI_STATEMENT* focused = UiFocusedStatement();
  if (focused == nullptr || focused->PageRow < 0) return FALSE;
  *Top = static_cast<UINT32>(focused->PageRow);
  *Bottom = *Top + HeightOf(focused, TRUE);
  return TRUE;
}

// Unlike the keys, the controls do not wrap around: at either end of the form this returns FALSE
// and changes nothing. It neither scrolls nor draws.
BOOLEAN NavMoveFocus(BOOLEAN Forward) {
  UI_FORM* form = UiCurrentForm();
  UI_NAV_ENTRY* entry = UiLoopEntry();
  if (form == nullptr || entry == nullptr) return FALSE;
  const UINT32 next = NextSelectable(form, entry->FocusIndex, Forward, FALSE);
  if (next == entry->FocusIndex) return FALSE;
  SetFocus(form, entry, next);
  return TRUE;
}

VOID NavShowHelp(const CHAR16* /*Text*/) { UiShowGeneralHelp(); }

INT32 NavDragDistance() { return UiPointerState()->DragDeltaY; }

}  // namespace

// The controls get the addresses of the loop's own depth, offset, scroll step and refresh flag, so
// they work on the live values. The entries are positional and must follow the order of the
// structure's fields.
const UI_SCREEN_NAVIGATION mMainLoopNavigation = {
    &mNavDepth, &mScrollOffset, &mLoop.ScrollStep, &mRefreshAllowed, NavPageHeight,
    NavFocusRows, NavMoveFocus, NavShowHelp, NavDragDistance};

UI_LOOP_STEP UiMoveFocusByKey(BOOLEAN Forward, UINT32 Step) {
  UI_FORM* form = UiCurrentForm();
  UI_NAV_ENTRY* entry = UiLoopEntry();
  if (form == nullptr || entry == nullptr) return UiStepWait;
  if (!mTextMode) {
    const UINT32 page = UiPageHeight();
    const UINT32 view = UiViewHeight();
    if (!Forward) {
      mScrollOffset = mScrollOffset > Step ? mScrollOffset - Step : 0;
    } else if (page > view) {
      mScrollOffset = view + Step + mScrollOffset < page ? mScrollOffset + Step : page - view;
    }
  }
  const UINT32 next = NextSelectable(form, entry->FocusIndex, Forward, TRUE);
  mLoop.FocusOnly = TRUE;
  mLoop.FocusLost = nullptr;
  if (next != entry->FocusIndex && next < form->StatementCount) {
    mLoop.FocusLost = entry->FocusIndex < form->StatementCount ? form->Statements[entry->FocusIndex] : nullptr;
    SetFocus(form, entry, next);
    ScrollIntoView(form->Statements[next], TRUE);
  }
  return UiStepRedraw;
}

UI_LOOP_STEP UiShowActivationOutcome(const UI_LOOP_PLACE& Before) {
  // An editor or the driver's callback may have shown a dialog over the screen. Another form
  // is laid out and shown by the form change that follows; this one is shown again now.
  const UI_LOOP_STEP step = UiStepAfter(Before);
  if (step == UiStepRedraw) UiRepaintSession();
  else UiRestoreSessionFrame();
  return step;
}

UI_LOOP_STEP UiActivateStatement(UI_STATEMENT* Statement) {
  const UI_STATEMENT_CLASS* statementClass = Statement != nullptr ? UiClassOf(Statement) : nullptr;
  if (statementClass == nullptr || statementClass->Activate == nullptr) return UiStepWait;
  const UI_LOOP_PLACE before = UiLoopPlace();
  mDriverCallbackHappened = FALSE;
  mRefreshAllowed = FALSE;
  statementClass->Activate(Statement);
  const UI_LOOP_STEP step = UiShowActivationOutcome(before);
  mRefreshAllowed = TRUE;
  mDriverCallbackHappened = FALSE;
  return step;
}

VOID UiShowStatementHelpOf(UI_STATEMENT* Statement) {
  const UI_STATEMENT_CLASS* statementClass = Statement != nullptr ? UiClassOf(Statement) : nullptr;
  if (statementClass == nullptr || statementClass->ShowHelp == nullptr) return;
  mRefreshAllowed = FALSE;
  statementClass->ShowHelp(Statement);
  UiPresentScreen(TRUE);
  mRefreshAllowed = TRUE;
}

// Focusing a clicked statement before it is activated: scrolled into view and shown.
VOID UiFocusClicked(UI_STATEMENT* Statement) {
  UI_FORM* form = UiCurrentForm();
  UI_NAV_ENTRY* entry = UiLoopEntry();
  const UINT32 index = StatementIndex(form, Statement);
  if (entry == nullptr || index == UI_NAV_NO_FOCUS) return;
  SetFocus(form, entry, index);
  ScrollIntoView(Statement, FALSE);
  // Laid out again, so that the statement that had the focus loses its bar before a pop-up
  // takes the screen as its backdrop.
  UiLoopRedraw();
}

