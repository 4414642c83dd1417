// Placement of the help balloon on the 1024 x 768 setup screen.
#include "setup_ui/core/help_balloon.h"
#include "setup_ui/core/screen.h"

namespace {

constexpr UINT32 kScreenWidth = UI_SCREEN_DESIGN_WIDTH;
constexpr UINT32 kScreenHeight = UI_SCREEN_DESIGN_HEIGHT;
constexpr UINT32 kTailAbove = UI_BALLOON_TAIL_HEIGHT;      // rows the tail adds above the anchor
constexpr UINT32 kTailBelow = UI_BALLOON_TAIL_HEIGHT + 1;  // and below it (one row of air)

UI_BALLOON_PLACE Centred(UINT32 Width, UINT32 Height) {
  UI_BALLOON_PLACE place = {};
  place.Column = Width < kScreenWidth ? (kScreenWidth - Width) / 2 : 0;
  place.Row = Height < kScreenHeight ? (kScreenHeight - Height) / 2 : 0;
  return place;
}

}  // namespace

UI_BALLOON_PLACE UiPlaceHelpBalloon(BOOLEAN General, UINT32 Width, UINT32 Height, UINT32 Column, UINT32 Row) {
  if (General || Row == 0) return Centred(Width, Height);
  const BOOLEAN below = Row <= Height + kTailAbove;
  const UINT64 reach = UINT64{Row} + Height + (below ? kTailBelow : kTailAbove);
  if (reach >= kScreenHeight + 1) return Centred(Width, Height);
  UI_BALLOON_PLACE place = {};
  place.HasTail = TRUE;
  place.Below = below;
  const UINT32 half = Width / 2;
  if (Column < half) {
    place.Column = 0;
  } else if (Column + (Width - half) > kScreenWidth) {
    // Near the right edge the balloon stops at the edge; the tail still marks the anchor.
    place.Column = Width < kScreenWidth ? kScreenWidth - Width : 0;
  } else {
    place.Column = Column - half;
  }
  const UINT32 tailHalf = UI_BALLOON_TAIL_WIDTH / 2;
  UINT32 tail = Column > tailHalf ? Column - tailHalf : 0;
  // The tail stays on the box, clear of its rounded corners.
  const UINT32 lowest = place.Column + 1;
  const UINT32 highest = place.Column + (Width > UI_BALLOON_TAIL_WIDTH + 1 ? Width - UI_BALLOON_TAIL_WIDTH - 1 : 0);
  if (tail < lowest) tail = lowest;
  if (tail > highest) tail = highest;
  place.TailColumn = tail;
  if (below) {
    place.Row = Row + kTailBelow;
    place.TailRow = place.Row + 1 - UI_BALLOON_TAIL_HEIGHT;  // its last row covers the box's edge
  } else {
    place.Row = Row - kTailAbove - Height;
    place.TailRow = place.Row + Height - 1;  // its first row covers the box's edge
  }
  return place;
}
