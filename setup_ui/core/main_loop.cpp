// The main loop's steps: start, the wait for input, the keys and the tab changes.
#include "setup_ui/core/main_loop.h"

#include "lib/globals.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/session.h"
#include "setup_ui/core/session_exit.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

// Scan codes as the UEFI text input protocols define them. Tab and Enter have none and arrive as
// characters, so HandleKey looks at them after the scan codes.
constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanLeft = 0x04;
constexpr UINT16 kScanPageUp = 0x09;
constexpr UINT16 kScanPageDown = 0x0A;
constexpr UINT16 kScanF1 = 0x0B;
constexpr UINT16 kScanF3 = 0x0D;
constexpr UINT16 kScanF10 = 0x14;
constexpr UINT16 kScanEscape = 0x17;
constexpr CHAR16 kCharTab = 0x0009;
constexpr CHAR16 kCharEnter = 0x000D;

// The pointer needs graphics mode and a back buffer; WaitForChange relies on this test before it
// dereferences mScreen.
BOOLEAN PointerInUse() { return !mTextMode && mScreen != nullptr && mScreen->BackBuffer.Pixels != nullptr; }

VOID Start() {
  UiLoopDropRefresh();  // a timer left by an earlier loop
  mLoop = {};
  mLoop.ScrollStep = UI_SCROLL_STEP;
  mRefreshAllowed = TRUE;
  mScrollOffset = 0;
  UI_POINTER_STATE& pointer = *UiPointerState();
  if (mScreen != nullptr && mScreen->BackBuffer.Pixels != nullptr) {
    pointer.X = mScreen->BackBuffer.Width / 2;
    pointer.Y = mScreen->BackBuffer.Height / 2;
  }
  pointer.PrimaryDown = pointer.PrimaryClick = pointer.SecondaryDown = pointer.SecondaryClick = 0;
  UiStartTickTimer();
  if (PointerInUse()) {
    UiResetPointer();
    UiStartTouch();
  }
  EFI_TIME now = {};
  if (!EFI_ERROR(gRT->GetTime(&now, nullptr))) mLoop.LastMinute = now.Minute;
  UiResetNavigation();
  for (UINT32 i = 0; i < mFormSetCount; ++i) {
    if (mFormSets[i] != nullptr && mFormSets[i]->FormCount != 0) {
      UiNavigateTo(mFormSets[i]->Forms[0], &mFormSets[i]->Guid);
      return;
    }
  }
}

UI_LOOP_STEP ChangeTab(BOOLEAN Forward) {
  if (mFormSetCount == 0) return UiStepWait;
  const UI_FORM_SET* current = UiLoopFormSet();
  UINT32 index = 0;
  while (index < mFormSetCount && mFormSets[index] != current) ++index;
  // A form set that is not in the list is treated as the first tab.
  if (index == mFormSetCount) index = 0;
  // Wraps at both ends: with three tabs, forward from index 2 gives 0 and backward from 0 gives 2.
  const UINT32 next = Forward ? (index + 1 >= mFormSetCount ? 0 : index + 1) : (index == 0 ? mFormSetCount - 1 : index - 1);
  UI_FORM_SET* formSet = mFormSets[next];
  // An empty neighbour is not skipped, the key just has no effect. The comparison with current
  // covers a single tab that wraps onto itself.
  if (formSet == nullptr || formSet->FormCount == 0 || formSet == current) return UiStepWait;
  // Forms opened inside the old tab are dropped, so going back in the new tab cannot lead to them.
  UiResetNavigation();
  UiNavigateTo(formSet->Forms[0], &formSet->Guid);
  return UiStepFormSetChange;
}

UI_LOOP_STEP AskToLeave() { return UiConfirmExit() ? UiStepEnd : UiStepWait; }

// Callers check that mNavDepth is above 1, so there is a form to return to.
UI_LOOP_STEP GoBack() {
  UiNavigateBack();
  return UiStepFormChange;
}

UI_LOOP_STEP HandleKey(const EFI_INPUT_KEY& Key) {
  // Only the focus keys leave the screen as the last redraw drew it.
  if (Key.ScanCode != kScanUp && Key.ScanCode != kScanDown && Key.ScanCode != kScanPageUp &&
      Key.ScanCode != kScanPageDown)
    mLoop.ContentIntact = FALSE;
  const BOOLEAN pageTaller = UiPageHeight() > UiViewHeight();
  const UINT32 pageStep = mTextMode ? UI_TEXT_VIEW_LINES : UiViewHeight() - UI_SCROLL_STEP;
  switch (Key.ScanCode) {
    case kScanF10:
      return AskToLeave();
    case kScanF3:
      if (!mTextMode) UiShowStatementHelpOf(UiFocusedStatement());
      return UiStepWait;
    case kScanF1:
      UiShowGeneralHelp();
      return UiStepRedraw;
    case kScanEscape:
      return mNavDepth > 1 ? GoBack() : AskToLeave();
    case kScanLeft:
      return mNavDepth > 1 ? GoBack() : ChangeTab(FALSE);
    case kScanRight:
      return ChangeTab(TRUE);
    case kScanUp:
      return UiMoveFocusByKey(FALSE, UI_SCROLL_STEP);
    case kScanDown:
      return UiMoveFocusByKey(TRUE, UI_SCROLL_STEP);
    case kScanPageUp:
      return pageTaller ? UiMoveFocusByKey(FALSE, pageStep) : UiStepWait;
    case kScanPageDown:
      return pageTaller ? UiMoveFocusByKey(TRUE, pageStep) : UiStepWait;
    default:
      break;
  }
  if (Key.UnicodeChar == kCharTab) return ChangeTab(TRUE);
  if (Key.UnicodeChar == kCharEnter) return UiActivateStatement(UiFocusedStatement());
  return UiStepWait;
}

// Waits until something changes and says what; between looks the loop waits for a key or
// the next tick instead of spinning.
UI_LOOP_STEP WaitForChange() {
  for (;;) {
    if (PointerInUse() && UiPollPointer(UiPointerState(), &mScreen->BackBuffer) == EFI_SUCCESS) {
      mLoop.ContentIntact = FALSE;
      const UI_LOOP_STEP step = UiHandlePointerEvent();
      if (step != UiStepWait) return step;
    }
    if (mTickCounter == 0 || mTextMode) {
      EFI_INPUT_KEY key = {};
      if (gST->ConIn != nullptr && gST->ConIn->ReadKeyStroke(gST->ConIn, &key) == EFI_SUCCESS) {
        const UI_LOOP_STEP step = HandleKey(key);
        if (step != UiStepWait) return step;
        continue;
      }
    }
    EFI_TIME now = {};
    if (!EFI_ERROR(gRT->GetTime(&now, nullptr)) && now.Minute != mLoop.LastMinute) {
      mLoop.LastMinute = now.Minute;
      return UiStepRedraw;
    }
    UiWaitForInput(mTickCounter == 0 || mTextMode);
  }
}

}  // namespace

VOID UiShowGeneralHelp() {
  // Refreshing is held off while the balloon is up and allowed again once the call returns.
  mRefreshAllowed = FALSE;
  if (mStatementHelpBalloon != nullptr) {
    // The NULL title selects the general, centred form, for which the anchor 0, 0 has no meaning.
    mStatementHelpBalloon(nullptr, const_cast<CHAR16*>(UiSessionText(UiTextGeneralHelp)), 0, 0);
  }
  mRefreshAllowed = TRUE;
}

VOID UiMainLoop() {
  Start();
  // Starting with the largest change runs the whole chain: form set, form, redraw. Each change
  // falls through to the smaller ones, so a key handler only has to name the largest step it
  // needs.
  UI_LOOP_STEP step = UiStepFormSetChange;
  while (step != UiStepEnd) {
    switch (step) {
      case UiStepFormSetChange:
        UiLoopFormSetChange();
        step = UiStepFormChange;
        break;
      case UiStepFormChange:
        UiLoopFormChange();
        step = UiStepRedraw;
        break;
      case UiStepRedraw:
        step = UiLoopRedraw();
        break;
      default:
        step = WaitForChange();
        break;
    }
  }
  // Mirrors the call in Start, so that no refresh timer outlives the loop.
  UiLoopDropRefresh();
}
