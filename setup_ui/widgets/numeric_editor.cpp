// The NUMERIC editor: keys step, type and erase the value within its limits, and in
// graphics mode the step arrows beside the value act as Up and Down. Every accepted change
// is written to the store at once; Esc puts the starting value back.
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/numeric.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"
#include "lib/pool.h"

namespace {

const UI_BITMAP* ArrowImage(UINT32 Index) {
  if (mScreen == nullptr) return nullptr;
  return Index == 0 ? &mScreen->StatementIconA : &mScreen->StatementIconB;
}

VOID Redraw(UI_NUMERIC* Numeric, UI_EDIT_SCREEN* Screen) {
  UI_STATEMENT* statement = &Numeric->Header;
  if (mTextMode) {
    UiClassOf(statement)->RenderNormal(statement);
    UiShowStatementLine(statement);
    return;
  }
  UiClassOf(statement)->RenderSelected(statement);
  UiComposeEditFrame(Screen, statement, UI_HINT_NUMERIC);
  UINT32 left = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(statement, 0, 0, &left, &top);
  for (UINT32 index = 0; index < 2; ++index) {
    UINT32 column = 0;
    UINT32 row = 0;
    UiNumericArrowPlace(Numeric, index, &column, &row);
    const UI_BITMAP* arrow = ArrowImage(index);
    if (arrow != nullptr && Screen->Frame.Pixels != nullptr) UiBlendBitmap(&Screen->Frame, arrow, top + row, left + column);
  }
  UiPresentEditFrame(Screen);
}

// The key a click on a step arrow stands for; a zero key elsewhere.
EFI_INPUT_KEY ArrowKey(UI_NUMERIC* Numeric, const UI_POINTER_STATE& Pointer) {
  EFI_INPUT_KEY key = {};
  if (!Pointer.PrimaryClick) return key;
  UINT32 left = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(&Numeric->Header, 0, 0, &left, &top);
  for (UINT32 index = 0; index < 2; ++index) {
    UINT32 column = 0;
    UINT32 row = 0;
    UiNumericArrowPlace(Numeric, index, &column, &row);
    const UI_BITMAP* arrow = ArrowImage(index);
    if (arrow == nullptr || Pointer.X < left + column || Pointer.Y < top + row) continue;
    if (Pointer.X - (left + column) < arrow->Width && Pointer.Y - (top + row) < arrow->Height) {
      key.ScanCode = index == 0 ? UI_SCAN_UP : UI_SCAN_DOWN;
    }
  }
  return key;
}

VOID ShowLimit(UI_NUMERIC* Numeric, BOOLEAN Maximum) {
  CHAR16* message = UiNumericLimitMessage(Numeric, Maximum);
  if (message != nullptr) UiShowMessage(message);
  FreePool(message);
}

}  // namespace

EFI_STATUS EFIAPI UiActivateNumeric(UI_STATEMENT* Statement) {
  auto* numeric = reinterpret_cast<UI_NUMERIC*>(Statement);
  if (numeric->Storage == nullptr) return EFI_NOT_FOUND;
  const UINT64 start = UiReadValue(numeric->Storage, numeric->Width);
  UINT64 value = start;
  UI_EDIT_SCREEN screen;
  UiOpenEditScreen(&screen);
  UI_VALUE_INPUT input;
  UiOpenValueInput(&input);
  BOOLEAN committed = FALSE;
  BOOLEAN done = FALSE;
  BOOLEAN redraw = TRUE;
  while (!done) {
    if (redraw) Redraw(numeric, &screen);
    redraw = FALSE;
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&input, &key, FALSE);
    if (event == UiValueEnd) break;
    if (event == UiValuePointer) {
      key = ArrowKey(numeric, input.Pointer);
      UiConsumePointer(&input);
    }
    switch (UiNumericKey(numeric, &value, key)) {
      case UiNumericIgnored:
        break;
      case UiNumericChanged:
        UiWriteValue(numeric->Storage, numeric->Width, value);
        redraw = TRUE;
        break;
      case UiNumericAboveMaximum:
        ShowLimit(numeric, TRUE);
        redraw = TRUE;
        break;
      case UiNumericBelowMinimum:
        UiWriteValue(numeric->Storage, numeric->Width, value);
        ShowLimit(numeric, FALSE);
        committed = done = TRUE;
        break;
      case UiNumericCommit:
        UiWriteValue(numeric->Storage, numeric->Width, value);
        committed = done = TRUE;
        break;
      case UiNumericCancel:
        UiWriteValue(numeric->Storage, numeric->Width, start);
        done = TRUE;
        break;
    }
  }
  UiCloseValueInput(&input);
  UiCloseEditScreen(&screen);
  const BOOLEAN tell = committed && numeric->HasCallback;
  const UINT16 questionId = numeric->QuestionId;
  const UINT8 type = numeric->SizeCode;
  // Shown before the driver is called: a driver that updates its forms has this object rebuilt.
  UiShowEditedStatement(Statement);
  if (tell) UiReportChange(Statement, questionId, value, type);
  return EFI_SUCCESS;
}
