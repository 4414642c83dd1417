// What the screen's controls do: general help, back, scrolling by the arrows and the
// track, and dragging the thumb. They act on the main loop's state through the
// navigation record it registered.
#include "setup_ui/core/screen_parts.h"

namespace {

constexpr INT64 kThousandths = 1000;

INT64 mDragRemainder = 0;  // sub-pixel page distance carried between drag events, in thousandths

UINT32 ViewHeight() { return mScreen != nullptr ? mScreen->ContentRect.Height : UI_CONTENT_RECT.Height; }

UINT32 PageHeight() {
  return mScreenNavigation != nullptr && mScreenNavigation->PageHeight != nullptr ? mScreenNavigation->PageHeight() : 0;
}

BOOLEAN CanScroll() {
  return mScreenNavigation != nullptr && mScreenNavigation->ScrollOffset != nullptr && PageHeight() > ViewHeight();
}

UINT32 Step() {
  return mScreenNavigation->ScrollStep != nullptr ? *mScreenNavigation->ScrollStep : UI_SCROLL_STEP;
}

// After scrolling, keeps the focus on a statement inside the view: moves it towards the
// part of the page now shown; a focus that cannot move brings the view to its statement.
VOID FollowFocus(BOOLEAN scrolledDown) {
  const UI_SCREEN_NAVIGATION* nav = mScreenNavigation;
  if (nav->FocusRows == nullptr) return;
  UINT64& offset = *nav->ScrollOffset;
  const UINT32 view = ViewHeight();
  UINT32 top = 0, bottom = 0;
  while (nav->FocusRows(&top, &bottom)) {
    const BOOLEAN leaves = scrolledDown ? top < offset : bottom > offset + view;
    if (!leaves) return;
    if (nav->MoveFocus == nullptr || !nav->MoveFocus(scrolledDown)) {
      offset = scrolledDown ? top : (bottom > view ? bottom - view : 0);
      return;
    }
  }
}

VOID ScrollBy(INT64 distance, BOOLEAN followFocus) {
  UINT64& offset = *mScreenNavigation->ScrollOffset;
  const UINT64 limit = PageHeight() - ViewHeight();
  if (distance < 0) {
    const UINT64 up = static_cast<UINT64>(-distance);
    offset = offset > up ? offset - up : 0;
  } else {
    offset = velk::min<UINT64>(offset + static_cast<UINT64>(distance), limit);
  }
  if (followFocus && distance != 0) FollowFocus(distance > 0);
}

}  // namespace

EFI_STATUS UiActionGeneralHelp() {
  const UI_SCREEN_NAVIGATION* nav = mScreenNavigation;
  if (nav == nullptr || nav->ShowHelpBalloon == nullptr) return EFI_UNSUPPORTED;
  if (nav->RefreshAllowed != nullptr) *nav->RefreshAllowed = FALSE;
  nav->ShowHelpBalloon(mScreenSources != nullptr ? mScreenSources->GeneralHelp : nullptr);
  if (nav->RefreshAllowed != nullptr) *nav->RefreshAllowed = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS UiActionBack() {
  if (mScreenNavigation != nullptr && mScreenNavigation->Depth != nullptr && *mScreenNavigation->Depth > 1)
    --*mScreenNavigation->Depth;
  return EFI_SUCCESS;
}

EFI_STATUS UiActionScrollUp() {
  if (CanScroll() && *mScreenNavigation->ScrollOffset != 0) ScrollBy(-static_cast<INT64>(Step()), TRUE);
  return EFI_SUCCESS;
}

EFI_STATUS UiActionScrollDown() {
  if (CanScroll()) ScrollBy(Step(), TRUE);
  return EFI_SUCCESS;
}

EFI_STATUS UiActionDrag() {
  if (!CanScroll() || mScreenNavigation->DragDistance == nullptr) return EFI_SUCCESS;
  const INT64 scaled = static_cast<INT64>(mScreenNavigation->DragDistance()) * PageHeight() * kThousandths /
                           UI_TRACK_LENGTH +
                       mDragRemainder;
  const INT64 distance = scaled / kThousandths;
  mDragRemainder = scaled % kThousandths;
  ScrollBy(distance, FALSE);
  if (mScreenNavigation->ScrollStep != nullptr) *mScreenNavigation->ScrollStep = UI_SCROLL_STEP;
  return EFI_SUCCESS;
}
