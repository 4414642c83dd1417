// Pieces of the main loop shared by its step, view and pointer files.
#pragma once
#include "setup_ui/core/main_loop.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_navigation.h"

// Hit-code bits (low byte of a hit buffer cell).
constexpr UINT32 UI_HIT_GROUP_MASK = 0xE0;
constexpr UINT32 UI_HIT_GROUP_STATEMENT = 0x20;
constexpr UINT32 UI_HIT_GROUP_TAB = 0x40;
constexpr UINT32 UI_HIT_GROUP_CONTROL = 0x80;
constexpr UINT32 UI_HIT_FLAG_HOVER = 0x02;
constexpr UINT32 UI_HIT_FLAG_CLICK = 0x04;
constexpr UINT32 UI_HIT_FLAG_HELP = 0x08;
constexpr UINT32 UI_HIT_FLAG_DRAG = 0x10;

// Pointer events make the loop leave the keyboard alone for this many ticks.
constexpr UINT8 UI_POINTER_TICKS = 3;

// What the loop does next.
enum UI_LOOP_STEP {
  UiStepFormSetChange,  // the top entry's form set changed: tab bar, then form change
  UiStepFormChange,     // another form: refresh timer, layout, first focus
  UiStepRedraw,         // same form, new state
  UiStepWait,           // nothing changed: go on waiting
  UiStepEnd,            // the user confirmed leaving
};

struct UI_LOOP_STATE {
  VOID* HoverObject;  // drawn hovered; NULL for none
  UINT32 HoverGroup;
  UINT32 DragCode;  // captured while the primary button is held
  BOOLEAN DragCaptured;
  UI_REFRESH_ENTRY* RefreshList;  // of the form shown
  UINT16 RefreshCount;
  EFI_EVENT RefreshEvent;  // also kept in the list's first entry
  UINT8 LastMinute;
  UINT32 ScrollStep;  // of the scroll controls
  BOOLEAN Drawing;    // a redraw is under way: the refresh timer keeps off
  // Set by a focus move of the keys for the redraw that follows: only the statement that lost
  // the focus (FocusLost, NULL for none) and the focused one need their rows drawn again.
  BOOLEAN FocusOnly;
  UI_STATEMENT* FocusLost;
  UI_FORM* LaidOut;  // laid out by the form change just made: the redraw that follows keeps it
  // The content area as the last redraw left it: the form and scroll offset drawn, and
  // whether nothing has touched the screen since (any input other than a focus key may have).
  UI_FORM* DrawnForm;
  UINT64 DrawnOffset;
  BOOLEAN ContentIntact;
};
extern UI_LOOP_STATE mLoop;

// Where the top navigation entry points.
struct UI_LOOP_PLACE {
  EFI_GUID FormSetGuid;
  UINT16 FormId;
  UINT64 Depth;
  UI_FORM* Form;
};
UI_LOOP_PLACE UiLoopPlace();
// The step that shows the change from Before to now.
UI_LOOP_STEP UiStepAfter(const UI_LOOP_PLACE& Before);

UI_FORM_SET* UiLoopFormSet();  // of the top entry, or NULL
UI_NAV_ENTRY* UiLoopEntry();   // the top entry, or NULL
UI_STATEMENT* UiFocusedStatement();
BOOLEAN UiIsSelectable(UI_STATEMENT* Statement);
UINT32 UiViewHeight();
UINT32 UiPageHeight();

// Shows the current form's pages at mScrollOffset in the content area (not presented).
VOID UiLoopDrawContent(UI_FORM* Form);
VOID UiLoopFormSetChange();
VOID UiLoopFormChange();
UI_LOOP_STEP UiLoopRedraw();
// Closes the refresh timer of the form shown.
VOID UiLoopDropRefresh();

// Focus movement by the keys: Step pixels of scrolling, then the next (Forward) or previous
// selectable statement, wrapping around.
UI_LOOP_STEP UiMoveFocusByKey(BOOLEAN Forward, UINT32 Step);
// After an interaction that started at Before: the screen again behind any dialog, and the
// step that shows the outcome.
UI_LOOP_STEP UiShowActivationOutcome(const UI_LOOP_PLACE& Before);
// Runs Statement's interaction as the Enter key does, and says how to show the outcome.
UI_LOOP_STEP UiActivateStatement(UI_STATEMENT* Statement);
// Gives a clicked statement the focus and shows it in view.
VOID UiFocusClicked(UI_STATEMENT* Statement);
// Shows the help of the focused or clicked statement.
VOID UiShowStatementHelpOf(UI_STATEMENT* Statement);
// The general help balloon.
VOID UiShowGeneralHelp();

// One pointer event (after UiPollPointer reported one).
UI_LOOP_STEP UiHandlePointerEvent();
