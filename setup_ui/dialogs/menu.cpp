// SETUP_UI_MENU_PROTOCOL.ShowMenu: a full-screen list of choices. In graphics mode each
// call draws the list, processes the input that is pending and returns; the caller calls
// again until a decision. In text mode it is a choice dialog that blocks.
#include "lib/globals.h"
#include "uefi/protocol/simple_text.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/session.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "setup_ui/dialogs/dialogs.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"

namespace {

// The value mTickCounter is put back to while the pointer reports a place on the list, so that the
// loop makes a few more passes.
constexpr UINT8 kPointerTicks = 3;

UINTN LineCount(UI_TEXT_LINE** Lines) {
  UINTN count = 0;
  while (Lines != nullptr && Lines[count] != nullptr) ++count;
  return count;
}

// Text mode: Lines, a blank line and MoreLines over a column of the items.
EFI_STATUS ShowMenuAsChoice(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Items,
                            UI_TEXT_LINE** MoreLines, UINT16 Selected, UINT64* Result) {
  const UINTN first = LineCount(Lines), more = LineCount(MoreLines);
  UI_TEXT_LINE blank = {0, 0, const_cast<CHAR16*>(u" ")};
  // Two more than the lines, for the blank one and the closing NULL: 3 and 2 lines need 7 places,
  // with the blank at index 3 and the NULL at index 6.
  PoolPtr<UI_TEXT_LINE*> lines = PoolPtr<UI_TEXT_LINE*>::AllocateZeroed(first + more + 2);
  if (lines) {
    for (UINTN i = 0; i < first; ++i) lines[i] = Lines[i];
    lines[first] = &blank;
    for (UINTN i = 0; i < more; ++i) lines[first + 1 + i] = MoreLines[i];
  }
  return UiAskChoice(Title, Image, lines.Get(), Items, TRUE, Selected, Result, FALSE, 0);
}

// Where the list was drawn, for the pointer test in UiShowMenu. When DrawMenu gets no page it
// stays zeroed, and a list of width 0 cannot be hit.
struct MenuLayout {
  UI_BUTTON_STRIP List;
  UINT32 Row;
  UINT32 Column;
};

VOID DrawMenu(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Items,
              UI_TEXT_LINE** MoreLines, UINTN Count, UINTN Selected, BOOLEAN ShowPointer, MenuLayout* Layout) {
  UI_BITMAP* page = UiBeginDialogPage();
  if (page == nullptr) return;
  UI_BITMAP picture = {}, lines = {}, more = {};
  UiLoadDialogImage(Image, &picture);
  const UINT32 placement = UiDialogImagePlacement(Image, &picture);
  UiRenderTextLines(Lines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &lines);
  UiRenderTextLines(MoreLines, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &more);
  UiBuildButtonStrip(&Layout->List, Items, Count, Selected, TRUE);
  // An image on the left takes the first column, so text and list move to the second.
  const UINT32 column = placement == UI_DIALOG_IMAGE_LEFT ? UI_DIALOG_SECOND_COLUMN : UI_DIALOG_CONTENT_COLUMN;
  const UI_BITMAP empty = {};
  // The image has a place both above and below, and the one not in use gets the empty bitmap. This
  // keeps the list at index 2, which Layout->Row is read from.
  UI_STACK_PART parts[] = {
      {placement == UI_DIALOG_IMAGE_ABOVE ? &picture : &empty, column, 0, 0, 0},
      {&lines, column, 0, 0, 0},
      {&Layout->List.Bitmap, column, 0, 0, 0},
      {&more, column, 0, 0, 0},
      {placement == UI_DIALOG_IMAGE_BELOW ? &picture : &empty, column, 0, 0, 0},
  };
  // Has to run before the parts are placed, as it works out their rows.
  UiStackParts(parts, sizeof(parts) / sizeof(parts[0]));
  UiPlaceDialogTitle(page, Title);
  for (UI_STACK_PART& part : parts) UiPlaceOnPage(page, part.Bitmap, part.Row, part.Column);
  UiPlaceSideImage(page, &picture, placement);
  Layout->Row = parts[2].Row;
  Layout->Column = column;
  UiPresentDialogPage(ShowPointer && UiDialogPointer()->Moved != 0);
  // Layout->List is not freed here: UiShowMenu still needs it to find the row under the pointer
  // and frees it at its end.
  UiFreeBitmap(&picture);
  UiFreeBitmap(&lines);
  UiFreeBitmap(&more);
}

}  // namespace

EFI_STATUS EFIAPI UiShowMenu(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Items,
                             UI_TEXT_LINE** MoreLines, UINT16* Selected, UINT64* Result, BOOLEAN ShowPointer) {
  UiPrepareScreen(FALSE);
  const UINTN count = UiChoiceCount(Items);
  // An empty list must be refused before the clamp below, where count - 1 would wrap.
  if (count == 0 || Selected == nullptr || Result == nullptr) return EFI_ABORTED;
  if (mTextMode) return ShowMenuAsChoice(Title, Image, Lines, Items, MoreLines, *Selected, Result);
  // An index past the end goes to the last item: 9 with 4 items becomes 3.
  if (*Selected >= count) *Selected = static_cast<UINT16>(count - 1);
  const BOOLEAN claimed = UiClaimPointerService();
  if (claimed) UiStartTouch();
  MenuLayout layout = {};
  DrawMenu(Title, Image, Lines, Items, MoreLines, count, *Selected, ShowPointer, &layout);

  EFI_STATUS status = EFI_NOT_STARTED;
  UI_POINTER_STATE& pointer = *UiDialogPointer();
  // With nothing pending, the first pass brings this to 0 and the call returns EFI_NOT_STARTED.
  // Each key read earns another pass, so keys typed ahead are handled in one call.
  mTickCounter = 1;
  for (BOOLEAN readKey = TRUE; status == EFI_NOT_STARTED && (readKey || mTickCounter != 0);) {
    if (mTickCounter != 0) --mTickCounter;
    EFI_INPUT_KEY key = {};
    readKey = UiReadKey(&key);
    // The pointer is asked only when no key was waiting, so keys go first.
    if (!readKey && mScreen != nullptr && !EFI_ERROR(UiPollPointer(&pointer, &mScreen->BackBuffer))) {
      const UI_BITMAP& list = layout.List.Bitmap;
      const BOOLEAN click = pointer.PrimaryClick != 0;
      pointer.PrimaryClick = 0;
      if (pointer.X >= layout.Column && pointer.X < layout.Column + list.Width && pointer.Y >= layout.Row &&
          pointer.Y < layout.Row + list.Height) {
        mTickCounter = kPointerTicks;
        const UINTN row = UiButtonAt(&layout.List, static_cast<UINT32>(pointer.Y - layout.Row));
        // A click selects its row and then poses as the Enter key, so the key handling below
        // finishes the choice for both.
        if (click) {
          *Selected = static_cast<UINT16>(row);
          key = {0, CHAR_CARRIAGE_RETURN};
          readKey = TRUE;
        } else if (row != *Selected) {
          *Selected = static_cast<UINT16>(row);
        }
      }
    }
    if (!readKey) continue;
    // The selection stops at both ends instead of wrapping as in the drop-down list. The list is
    // drawn once per call, before the input, so a move becomes visible at the caller's next call.
    if (key.ScanCode == SCAN_UP && *Selected > 0) --*Selected;
    else if (key.ScanCode == SCAN_DOWN && *Selected + 1u < count) ++*Selected;
    else if (key.ScanCode == 0 && key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      *Result = Items[*Selected]->Value;
      status = EFI_SUCCESS;
    } else if (key.ScanCode == SCAN_ESC) {
      *Result = UI_CHOICE_NONE;
      status = EFI_ABORTED;
    }
  }
  // A service that was already running belongs to another caller and is left running.
  if (claimed) UiReleasePointerService();
  UiFreeButtonStrip(&layout.List);
  return status;
}
