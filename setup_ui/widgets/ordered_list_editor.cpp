// The ordered-list editor: browse mode moves a cursor over the items, move mode carries the
// picked item up or down past its neighbours; Esc in move mode restores the order the list
// had when the item was picked up. Keys and pointer clicks drive the same steps; hidden
// items are passed over.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

// These are the UEFI scan codes of the keys; a printable key arrives with scan code 0 and is told
// by its UnicodeChar instead.
constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanPageUp = 0x09;
constexpr UINT16 kScanPageDown = 0x0A;
constexpr UINT16 kScanEscape = 0x17;

// The release comes first because it drops the images drawn for the old order. Both states are
// rendered again, so that the normal image also has the new order once the selection leaves the
// list.
VOID Redraw(UI_ORDERED_LIST* List, BOOLEAN MoveMode) {
  UI_STATEMENT* statement = &List->Header;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
  UiReleaseOrderedListImages(List);
  statementClass->RenderNormal(statement);
  statementClass->RenderSelected(statement);
  UiShowStatementImage(statement, &statement->SelectedImage);
  UiShowStatementLine(statement);
  // Drawn after the render because the hint takes its width and its row from SelectedImage.
  if (List->Editing) UiDrawOrderHint(List, MoveMode);
}

// Page Up, + and = count only while an item is picked up; browse mode ignores them. On a US
// keyboard = is + without Shift, so either form of the key works.
BOOLEAN IsUpKey(const EFI_INPUT_KEY& Key, BOOLEAN MoveMode) {
  if (Key.ScanCode == kScanUp) return TRUE;
  return MoveMode && (Key.ScanCode == kScanPageUp || Key.UnicodeChar == u'+' || Key.UnicodeChar == u'=');
}
BOOLEAN IsDownKey(const EFI_INPUT_KEY& Key, BOOLEAN MoveMode) {
  if (Key.ScanCode == kScanDown) return TRUE;
  return MoveMode && (Key.ScanCode == kScanPageDown || Key.UnicodeChar == u'-' || Key.UnicodeChar == u'_');
}

// TRUE while Statement is still a statement of the form on screen (a driver that updates its
// forms during a callback has the old objects destroyed).
BOOLEAN StillShown(const UI_STATEMENT* Statement) {
  // Only addresses are compared and Statement is never dereferenced, so it may point to an object
  // already destroyed. With no current form the answer is FALSE.
  const UI_FORM* form = UiCurrentForm();
  for (UINT32 i = 0; form != nullptr && i < form->StatementCount; ++i) {
    if (form->Statements[i] == Statement) return TRUE;
  }
  return FALSE;
}

}  // namespace

// In move mode the picked item swaps places with the nearest visible one, and hidden items between
// them keep their positions. With Order {2, 0, 1}, the cursor at 0 and option 0 hidden, a step
// down gives {1, 0, 2} and cursor 2.
BOOLEAN UiOrderStep(UI_ORDER_EDITOR* Editor, BOOLEAN Up) {
  UI_ORDERED_LIST* list = Editor->List;
  const UINT32 cursor = list->Cursor;
  UINT32 next = cursor;
  do {
    // The end is tested before next changes, so the unsigned value cannot wrap below 0. Returning
    // here leaves Cursor and Order untouched, even after hidden items were passed.
    if (Up ? next == 0 : next + 1 >= list->OptionCount) return FALSE;
    next = Up ? next - 1 : next + 1;
  } while (UiOrderItemHidden(list, next));
  if (Editor->MoveMode) {
    const UINT32 picked = list->Order[cursor];
    list->Order[cursor] = list->Order[next];
    list->Order[next] = picked;
  }
  list->Cursor = next;
  return TRUE;
}

BOOLEAN UiOrderPickOrPut(UI_ORDER_EDITOR* Editor) {
  UI_ORDERED_LIST* list = Editor->List;
  if (!Editor->MoveMode) {
    // The whole order is saved, not just one position, because each step in move mode swaps two
    // entries.
    CopyMem(Editor->Remembered, list->Order, list->OptionCount * sizeof(UINT32));
    Editor->MoveMode = TRUE;
    return FALSE;
  }
  Editor->MoveMode = FALSE;
  // UiOrderStep carries the cursor along with the picked item, so the cursor's option is the one
  // just put down.
  return (list->Options[list->Order[list->Cursor]].Flags & EFI_IFR_FLAG_CALLBACK) != 0;
}

BOOLEAN UiOrderEscape(UI_ORDER_EDITOR* Editor) {
  if (!Editor->MoveMode) return FALSE;
  UI_ORDERED_LIST* list = Editor->List;
  // The cursor follows the picked item back to where it was.
  const UINT32 picked = list->Order[list->Cursor];
  // The picked option must be read before this copy, since Cursor refers to the moved order. With
  // {0, 1, 2} remembered and {1, 2, 0} on screen at cursor 2, option 0 is picked and the search
  // puts the cursor back at 0.
  CopyMem(list->Order, Editor->Remembered, list->OptionCount * sizeof(UINT32));
  for (UINT32 position = 0; position < list->OptionCount; ++position) {
    if (list->Order[position] == picked) list->Cursor = position;
  }
  Editor->MoveMode = FALSE;
  return TRUE;
}

EFI_STATUS EFIAPI UiActivateOrderedList(UI_STATEMENT* Statement) {
  auto* list = reinterpret_cast<UI_ORDERED_LIST*>(Statement);
  if (list->OptionCount == 0) return EFI_SUCCESS;
  UI_ORDER_EDITOR editor = {list, FALSE, static_cast<UINT32*>(AllocatePool(list->OptionCount * sizeof(UINT32)))};
  if (editor.Remembered == nullptr) return EFI_OUT_OF_RESOURCES;
  if (list->Cursor >= list->OptionCount) list->Cursor = 0;
  // The cursor starts on a visible item: the nearest one below, else above.
  UiMarkHiddenItems(list);
  if (UiOrderItemHidden(list, list->Cursor) && !UiOrderStep(&editor, FALSE)) UiOrderStep(&editor, TRUE);
  list->Editing = TRUE;
  Redraw(list, FALSE);
  UI_VALUE_INPUT input;
  UiOpenValueInput(&input);
  EFI_INPUT_KEY key = {};
  for (UI_VALUE_EVENT kind; (kind = UiReadValueInput(&input, &key, FALSE)) != UiValueEnd;) {
    UI_ORDER_POINTER_ACTION action = UiOrderPointerNone;
    if (kind == UiValuePointer) {
      const BOOLEAN secondary = input.Pointer->SecondaryClick && !input.Pointer->PrimaryClick;
      UiConsumePointer(&input);
      action = UiOrderPointerClick(&editor, input.Pointer->X, input.Pointer->Y, secondary);
    } else if (IsUpKey(key, editor.MoveMode)) {
      action = UiOrderPointerUp;
    } else if (IsDownKey(key, editor.MoveMode)) {
      action = UiOrderPointerDown;
    } else if (key.UnicodeChar == CHAR_CARRIAGE_RETURN || key.UnicodeChar == u' ') {
      action = UiOrderPointerPick;
    } else if (key.ScanCode == kScanEscape) {
      action = UiOrderPointerEscape;
    }
    BOOLEAN changed = FALSE;
    if (action == UiOrderPointerUp || action == UiOrderPointerDown) {
      changed = UiOrderStep(&editor, action == UiOrderPointerUp);
    } else if (action == UiOrderPointerPick) {
      changed = TRUE;
      if (UiOrderPickOrPut(&editor)) {
        UiOrderWriteStorage(list);
        auto* form = static_cast<UI_FORM*>(Statement->Form);
        if (form != nullptr && form->FormSet != nullptr) UiCallDriver(form->FormSet, list->QuestionId);
        if (!StillShown(Statement)) {
          UiCloseValueInput(&input);
          UiClearOrderHint();
          FreePool(editor.Remembered);
          return EFI_SUCCESS;
        }
      }
    } else if (action == UiOrderPointerEscape) {
      if (!UiOrderEscape(&editor)) break;
      changed = TRUE;
    }
    if (changed) Redraw(list, editor.MoveMode);
  }
  UiCloseValueInput(&input);
  FreePool(editor.Remembered);
  UiClearOrderHint();
  list->Editing = FALSE;
  Redraw(list, FALSE);
  UiOrderWriteStorage(list);
  return EFI_SUCCESS;
}
