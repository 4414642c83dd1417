// The ordered-list editor: browse mode moves a cursor over the items, move mode carries the
// picked item up or down past its neighbours; Esc in move mode restores the order the list
// had when the item was picked up.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

constexpr UINT16 kScanUp = 0x01;
constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanPageUp = 0x09;
constexpr UINT16 kScanPageDown = 0x0A;
constexpr UINT16 kScanEscape = 0x17;

BOOLEAN ReadKey(EFI_INPUT_KEY* Key) {
  for (;;) {
    const EFI_STATUS status = gST->ConIn->ReadKeyStroke(gST->ConIn, Key);
    if (status == EFI_SUCCESS) return TRUE;
    if (status != EFI_NOT_READY) return FALSE;
    UINTN index = 0;
    if (EFI_ERROR(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index))) return FALSE;
  }
}

VOID Redraw(UI_ORDERED_LIST* List, BOOLEAN MoveMode) {
  UI_STATEMENT* statement = &List->Header;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
  UiReleaseOrderedListImages(List);
  statementClass->RenderNormal(statement);
  statementClass->RenderSelected(statement);
  UiShowStatementImage(statement, &statement->SelectedImage);
  UiShowStatementLine(statement);
  if (List->Editing) UiDrawOrderHint(List, MoveMode);
}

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
  const UI_FORM* form = UiCurrentForm();
  for (UINT32 i = 0; form != nullptr && i < form->StatementCount; ++i) {
    if (form->Statements[i] == Statement) return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOLEAN UiOrderStep(UI_ORDER_EDITOR* Editor, BOOLEAN Up) {
  UI_ORDERED_LIST* list = Editor->List;
  const UINT32 cursor = list->Cursor;
  if (Up ? cursor == 0 : cursor + 1 >= list->OptionCount) return FALSE;
  const UINT32 next = Up ? cursor - 1 : cursor + 1;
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
    CopyMem(Editor->Remembered, list->Order, list->OptionCount * sizeof(UINT32));
    Editor->MoveMode = TRUE;
    return FALSE;
  }
  Editor->MoveMode = FALSE;
  return (list->Options[list->Order[list->Cursor]].Flags & EFI_IFR_FLAG_CALLBACK) != 0;
}

BOOLEAN UiOrderEscape(UI_ORDER_EDITOR* Editor) {
  if (!Editor->MoveMode) return FALSE;
  UI_ORDERED_LIST* list = Editor->List;
  // The cursor follows the picked item back to where it was.
  const UINT32 picked = list->Order[list->Cursor];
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
  list->Editing = TRUE;
  Redraw(list, FALSE);
  EFI_INPUT_KEY key = {};
  while (ReadKey(&key)) {
    const BOOLEAN enter = key.UnicodeChar == CHAR_CARRIAGE_RETURN || key.UnicodeChar == u' ';
    BOOLEAN changed = FALSE;
    if (IsUpKey(key, editor.MoveMode)) {
      changed = UiOrderStep(&editor, TRUE);
    } else if (IsDownKey(key, editor.MoveMode)) {
      changed = UiOrderStep(&editor, FALSE);
    } else if (enter) {
      changed = TRUE;
      if (UiOrderPickOrPut(&editor)) {
        UiOrderWriteStorage(list);
        auto* form = static_cast<UI_FORM*>(Statement->Form);
        if (form != nullptr && form->FormSet != nullptr) UiCallDriver(form->FormSet, list->QuestionId);
        if (!StillShown(Statement)) {
          UiClearOrderHint();
          FreePool(editor.Remembered);
          return EFI_SUCCESS;
        }
      }
    } else if (key.ScanCode == kScanEscape) {
      if (!UiOrderEscape(&editor)) break;
      changed = TRUE;
    }
    if (changed) Redraw(list, editor.MoveMode);
  }
  FreePool(editor.Remembered);
  UiClearOrderHint();
  list->Editing = FALSE;
  Redraw(list, FALSE);
  UiOrderWriteStorage(list);
  return EFI_SUCCESS;
}
