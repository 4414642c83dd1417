// Pointer clicks on the ordered-list editor. Geometry: the click is taken into the list's
// own image (its screen place is the content origin + page row − scroll) and must land on a
// cell of the list's hit map carrying the list's body code, else it is outside the list.
// Inside, the rows from the top of the hit area are cut into bands of one item pitch: band
// 0 is the prompt, band b (b ≥ 1) is display position FirstShown + b − 1.
// Browse mode: a click on a visible item moves the cursor there and picks it up. Move mode:
// a click above the picked item (the prompt included) moves it one step up, below it one
// step down, on it puts it down. A right click or a click outside the list is Esc.
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

constexpr UINT32 kNoPosition = 0xFFFFFFFF;
constexpr UINT32 kPromptBand = 0xFFFFFFFE;

// The display position under screen pixel (X, Y), kPromptBand on the prompt, kNoPosition
// outside the list.
UINT32 PositionAt(const UI_ORDERED_LIST* List, UINT64 X, UINT64 Y) {
  const UI_BITMAP& hits = List->Header.HitMap;
  if (hits.Pixels == nullptr || List->HitId == 0 || List->ItemPitch == 0) return kNoPosition;
  UINT32 left = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(&List->Header, 0, 0, &left, &top);
  if (X < left || Y < top || X - left >= hits.Width || Y - top >= hits.Height) return kNoPosition;
  const UINT32 column = static_cast<UINT32>(X - left);
  const UINT32 row = static_cast<UINT32>(Y - top);
  if (UiPixelValue(hits.Pixels[UINTN{row} * hits.Width + column]) != UiHitCode(List->HitId, UI_HIT_PART_BODY)) {
    return kNoPosition;
  }
  const UINT32 band = (row - UI_ORDERED_LIST_TOP_ROW) / List->ItemPitch;
  if (band == 0) return kPromptBand;
  const UINT32 position = List->FirstShown + band - 1;
  return position < List->OptionCount ? position : kNoPosition;
}

}  // namespace

UI_ORDER_POINTER_ACTION UiOrderPointerClick(UI_ORDER_EDITOR* Editor, UINT64 X, UINT64 Y, BOOLEAN Secondary) {
  UI_ORDERED_LIST* list = Editor->List;
  if (Secondary) return UiOrderPointerEscape;
  const UINT32 position = PositionAt(list, X, Y);
  if (position == kNoPosition) return UiOrderPointerEscape;
  if (!Editor->MoveMode) {
    if (position == kPromptBand || UiOrderItemHidden(list, position)) return UiOrderPointerNone;
    list->Cursor = position;
    return UiOrderPointerPick;
  }
  if (position == kPromptBand || position < list->Cursor) return UiOrderPointerUp;
  return position > list->Cursor ? UiOrderPointerDown : UiOrderPointerPick;
}
