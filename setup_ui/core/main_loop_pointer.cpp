// The main loop's pointer: hovering statements, tabs and screen controls, clicks on them,
// and dragging the scroll thumb.
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/widgets/statement_classes.h"

namespace {

// The hit buffer holds one code per screen pixel, stored row by row. A point outside it, or a
// missing buffer, gives 0, which has no group and no flags, so the callers do nothing with it.
UINT32 HitCodeAt(UINT64 X, UINT64 Y) {
  const UI_BITMAP& hits = mScreen->HitBuffer;
  if (hits.Pixels == nullptr || X >= hits.Width || Y >= hits.Height) return 0;
  return UiPixelValue(hits.Pixels[Y * hits.Width + X]);
}

// The scroll arrows lie on the scroll column's background strip; the other controls are opaque.
VOID DrawControl(UI_SCREEN_CONTROL* Control, const UI_BITMAP* Image) {
  UI_SCREEN* screen = mScreen;
  const BOOLEAN arrow = Control == &screen->ScrollUpControl || Control == &screen->ScrollDownControl;
  const UI_BITMAP& strip = screen->ScrollBackground;
  if (arrow && strip.Pixels != nullptr && Control->Row >= UI_SCROLL_UP_ROW &&
      Control->Row + Control->HitMap.Height <= UI_SCROLL_UP_ROW + strip.Height) {
    // A view into the strip's own pixels, not a copy: an arrow 40 rows below UI_SCROLL_UP_ROW gets
    // the strip from its row 40 on. Restoring this background first keeps the arrow's former image
    // from showing through the blended one.
    const UI_BITMAP under = {strip.Pixels + static_cast<UINTN>(Control->Row - UI_SCROLL_UP_ROW) * strip.Width,
                             Control->HitMap.Height, strip.Width};
    UiCopyBitmap(&screen->BackBuffer, &under, Control->Row, Control->Column);
  }
  UiBlendBitmap(&screen->BackBuffer, Image, Control->Row, Control->Column);
  UiPresentScreen(TRUE);
}

// Takes the hover away from the object drawn hovered. TRUE when the form must be redrawn.
BOOLEAN Unhover() {
  VOID* object = mLoop.HoverObject;
  const UINT32 group = mLoop.HoverGroup;
  // The fields are cleared whatever the object is; the locals keep what is needed to draw it in
  // its normal state.
  mLoop.HoverObject = nullptr;
  mLoop.HoverGroup = 0;
  if (object == nullptr) return FALSE;
  if (group == UI_HIT_GROUP_STATEMENT) {
    // Only the mark is cleared here. The statement's image lies on the form's page, so it changes
    // with the redraw that TRUE asks for.
    static_cast<UI_STATEMENT*>(object)->IsHovered = 0;
    return TRUE;
  }
  if (group == UI_HIT_GROUP_TAB) {
    UiDrawTabBar(UiLoopFormSet(), nullptr);
    UiPresentScreen(TRUE);
  } else if (group == UI_HIT_GROUP_CONTROL) {
    auto* control = static_cast<UI_SCREEN_CONTROL*>(object);
    DrawControl(control, &control->NormalImage);
  }
  return FALSE;
}

// A statement is only recorded, and UiLoopRedraw later renders it from HoverObject. Tabs and
// controls lie outside the form's page, so they are drawn and presented at once and need no
// further step.
UI_LOOP_STEP Hover(VOID* Object, UINT32 Group) {
  mLoop.HoverObject = Object;
  mLoop.HoverGroup = Group;
  if (Group == UI_HIT_GROUP_STATEMENT) return UiStepRedraw;
  if (Group == UI_HIT_GROUP_TAB) {
    UiDrawTabBar(UiLoopFormSet(), static_cast<UI_SCREEN_TAB*>(Object)->FormSet);
    UiPresentScreen(TRUE);
  } else if (Group == UI_HIT_GROUP_CONTROL) {
    auto* control = static_cast<UI_SCREEN_CONTROL*>(Object);
    DrawControl(control, &control->HoverImage);
  }
  return UiStepWait;
}

UI_LOOP_STEP Click(VOID* Object, UINT32 Code) {
  const UINT32 group = Code & UI_HIT_GROUP_MASK;
  if (group == UI_HIT_GROUP_STATEMENT) {
    auto* statement = static_cast<UI_STATEMENT*>(Object);
    if ((Code & UI_HIT_FLAG_HELP) != 0) {
      UiShowStatementHelpOf(statement);
      return UiStepWait;
    }
    const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
    // A statement that cannot be activated does not take the focus from the current one.
    if (statementClass == nullptr || statementClass->Activate == nullptr) return UiStepWait;
    UiFocusClicked(statement);
    return UiActivateStatement(statement);
  }
  if (group == UI_HIT_GROUP_TAB) {
    auto* formSet = static_cast<UI_FORM_SET*>(static_cast<UI_SCREEN_TAB*>(Object)->FormSet);
    // Clicking the tab already shown keeps its navigation and focus. The count is tested because
    // Forms[0] is read below.
    if (formSet == nullptr || formSet == UiLoopFormSet() || formSet->FormCount == 0) return UiStepWait;
    UiResetNavigation();
    UiNavigateTo(formSet->Forms[0], &formSet->Guid);
    return UiStepFormSetChange;
  }
  if (group == UI_HIT_GROUP_CONTROL) {
    auto* control = static_cast<UI_SCREEN_CONTROL*>(Object);
    if (control->Action == nullptr) return UiStepWait;
    // The action may navigate, so the place is remembered before it runs.
    const UI_LOOP_PLACE before = UiLoopPlace();
    control->Action();
    return UiStepAfter(before);
  }
  return UiStepWait;
}

}  // namespace

UI_LOOP_STEP UiHandlePointerEvent() {
  UI_POINTER_STATE& pointer = *UiPointerState();
  mTickCounter = UI_POINTER_TICKS;
  if (mScreen == nullptr) return UiStepWait;

  // A press captures the code under the pointer until the button comes up again.
  BOOLEAN releasedAfterDrag = FALSE;
  if (pointer.PrimaryDown && !mLoop.DragCaptured) {
    mLoop.DragCode = HitCodeAt(pointer.X, pointer.Y);
    mLoop.DragCaptured = TRUE;
  } else if (!pointer.PrimaryDown && mLoop.DragCaptured) {
    releasedAfterDrag = (mLoop.DragCode & UI_HIT_FLAG_DRAG) != 0;
    mLoop.DragCaptured = FALSE;
  }
  const UINT32 code = mLoop.DragCaptured ? mLoop.DragCode : HitCodeAt(pointer.X, pointer.Y);
  VOID* object = UiLookupHitTarget(UiHitId(code));
  const UINT32 group = code & UI_HIT_GROUP_MASK;
  const BOOLEAN clicked = pointer.PrimaryClick && !releasedAfterDrag;
  pointer.PrimaryClick = pointer.SecondaryClick = 0;

  UI_LOOP_STEP step = UiStepWait;
  if (mLoop.HoverObject != nullptr && mLoop.HoverObject != object && Unhover()) step = UiStepRedraw;
  if (!clicked && (code & UI_HIT_FLAG_HOVER) != 0 && object != nullptr && object != mLoop.HoverObject) {
    const UI_LOOP_STEP hovered = Hover(object, group);
    if (hovered != UiStepWait) step = hovered;
  }
  if (mLoop.DragCaptured && (code & UI_HIT_FLAG_DRAG) != 0 && group == UI_HIT_GROUP_CONTROL && object != nullptr) {
    auto* control = static_cast<UI_SCREEN_CONTROL*>(object);
    if (control->Action != nullptr) control->Action();
    return UiStepRedraw;
  }
  if (clicked && (code & UI_HIT_FLAG_CLICK) != 0 && object != nullptr) {
    const UI_LOOP_STEP afterClick = Click(object, code);
    if (afterClick != UiStepWait) step = afterClick;
  }
  return step;
}
