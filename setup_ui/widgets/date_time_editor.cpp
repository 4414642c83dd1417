// The DATE and TIME editor: the arrow keys step the focused field and move the focus; in
// graphics mode the pointer picks a field, and the step arrows and the OK and cancel
// buttons beside the value act as the keys. Stored values change in place and Esc puts the
// starting value back; a clock-backed value reaches the real-time clock only on Enter.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/ui_strings.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/date_time.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"
#include "uefi/ifr.h"
#include "velk/setup_string_provider.h"

namespace {

constexpr UINT16 kNoHint = 0xFFFF;  // beyond the string provider's record: no hint line
constexpr UINT32 kControlGap = 10;  // columns between the value, the arrows and the buttons
constexpr UINTN kNoButton = 2;
constexpr UINTN kAcceptButton = 0;
constexpr EFI_STRING_ID kOkString = 6;

constinit ProtocolCache mLabelProvider = {&SETUP_STRING_PROVIDER_PROTOCOL_GUID};

struct EDITOR {
  UI_DATE_TIME* DateTime;
  UI_EDIT_SCREEN Screen;
  UI_VALUE_INPUT Input;
  CHAR16* Labels[2];  // OK, cancel (pool strings; NULL: the built-in words)
  UI_BUTTON_STRIP Buttons;
  UINTN HoveredButton;
  UINT32 Top;  // screen row of the statement
  UINT32 ArrowColumn[2];
  UINT32 ButtonColumn;
  UINT32 ButtonRow;  // the buttons are centred on the statement's line
};

const UI_BITMAP* Arrow(UINT32 Index) {
  if (mScreen == nullptr) return nullptr;
  return Index == 0 ? &mScreen->StatementIconA : &mScreen->StatementIconB;
}

BOOLEAN Inside(UINT64 X, UINT64 Y, UINT32 Column, UINT32 Row, const UI_BITMAP* Image) {
  return Image != nullptr && X >= Column && Y >= Row && X - Column < Image->Width && Y - Row < Image->Height;
}

VOID LoadLabels(EDITOR* Editor) {
  Editor->Labels[0] = HiiGetString(UiStringPackageHandle(), kOkString, nullptr);
  auto* provider = LocateCached<SETUP_STRING_PROVIDER_PROTOCOL>(mLabelProvider);
  if (provider != nullptr && provider->CancelButton != 0) {
    Editor->Labels[1] = HiiGetString(provider->Strings, provider->CancelButton, nullptr);
  }
}

// Where the arrows and buttons go: after the rightmost shown field, on the statement's row.
VOID PlaceControls(EDITOR* Editor) {
  UI_DATE_TIME* dateTime = Editor->DateTime;
  UINT32 left = 0;
  UiStatementScreenPoint(&dateTime->Header, 0, 0, &left, &Editor->Top);
  UINT32 column = left + UiValueColumn(UiStatementWidth());
  for (const UI_DT_FIELD& field : dateTime->Fields) {
    if (!field.Suppressed && field.Right > column) column = field.Right;
  }
  column += kControlGap;
  for (UINT32 i = 0; i < 2; ++i) {
    Editor->ArrowColumn[i] = column;
    if (Arrow(i) != nullptr) column += Arrow(i)->Width;
  }
  Editor->ButtonColumn = column + kControlGap;
}

VOID Redraw(EDITOR* Editor) {
  UI_STATEMENT* statement = &Editor->DateTime->Header;
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
  statementClass->RenderNormal(statement);
  if (mTextMode) {
    UiShowStatementLine(statement);
    return;
  }
  statementClass->RenderSelected(statement);
  UiComposeEditFrame(&Editor->Screen, statement, kNoHint);
  UI_BITMAP* frame = &Editor->Screen.Frame;
  if (frame->Pixels == nullptr) return;
  PlaceControls(Editor);
  for (UINT32 i = 0; i < 2; ++i) {
    if (Arrow(i) != nullptr) UiBlendBitmap(frame, Arrow(i), Editor->Top + 1, Editor->ArrowColumn[i]);
  }
  CHAR16 ok[] = u"OK";
  CHAR16 cancel[] = u"Cancel";
  UI_CHOICE choices[2] = {{Editor->Labels[0] != nullptr ? Editor->Labels[0] : ok, 1},
                          {Editor->Labels[1] != nullptr ? Editor->Labels[1] : cancel, 0}};
  UI_CHOICE* list[] = {&choices[0], &choices[1]};
  if (!EFI_ERROR(UiBuildButtonStrip(&Editor->Buttons, list, 2, Editor->HoveredButton, FALSE))) {
    const UINT32 line = statement->SelectedImage.Height;
    const UINT32 rise = Editor->Buttons.Bitmap.Height > line ? (Editor->Buttons.Bitmap.Height - line) / 2 : 0;
    Editor->ButtonRow = Editor->Top > rise ? Editor->Top - rise : 0;
    UiBlendBitmap(frame, &Editor->Buttons.Bitmap, Editor->ButtonRow, Editor->ButtonColumn);
  }
  UiPresentEditFrame(&Editor->Screen);
}

// The button under (X, Y), kNoButton for none.
UINTN ButtonAt(const EDITOR* Editor, UINT64 X, UINT64 Y) {
  if (Editor->Buttons.Count == 0 || !Inside(X, Y, Editor->ButtonColumn, Editor->ButtonRow, &Editor->Buttons.Bitmap)) {
    return kNoButton;
  }
  return UiButtonAt(&Editor->Buttons, static_cast<UINT32>(X - Editor->ButtonColumn));
}

// What a pointer pass does: the key a click stands for (a zero key for none); a click on a
// field focuses it and hovering a button highlights it, both asking for a redraw.
EFI_INPUT_KEY PointerKey(EDITOR* Editor, BOOLEAN* Redraw) {
  EFI_INPUT_KEY key = {};
  const UI_POINTER_STATE& pointer = *Editor->Input.Pointer;
  const UINTN hovered = ButtonAt(Editor, pointer.X, pointer.Y);
  if (hovered != Editor->HoveredButton) {
    Editor->HoveredButton = hovered;
    *Redraw = TRUE;
  }
  if (!pointer.PrimaryClick) return key;
  if (hovered != kNoButton) {
    if (hovered == kAcceptButton) {
      key.UnicodeChar = UI_CHAR_ENTER;
    } else {
      key.ScanCode = UI_SCAN_ESCAPE;
    }
    return key;
  }
  for (UINT32 i = 0; i < 2; ++i) {
    if (Inside(pointer.X, pointer.Y, Editor->ArrowColumn[i], Editor->Top + 1, Arrow(i))) {
      key.ScanCode = i == 0 ? UI_SCAN_UP : UI_SCAN_DOWN;
      return key;
    }
  }
  UI_DATE_TIME* dateTime = Editor->DateTime;
  const UINT32 height = dateTime->Header.SelectedImage.Height;
  const UINT8 field = UiFieldAtColumn(dateTime, pointer.X);
  if (pointer.Y >= Editor->Top && pointer.Y - Editor->Top < height && field != UI_DT_NO_FOCUS &&
      field != UiFocusedField(dateTime)) {
    UiFocusField(dateTime, field);
    *Redraw = TRUE;
  }
  return key;
}

// The first shown field, or the one under the pointer: a click that started the editor
// picks its field (the pointer rests where it clicked).
UINT8 StartField(UI_DATE_TIME* DateTime) {
  UINT8 first = UI_DT_NO_FOCUS;
  for (UINT8 i = 0; i < UI_DT_FIELD_COUNT && first == UI_DT_NO_FOCUS; ++i) {
    if (!DateTime->Fields[i].Suppressed) first = i;
  }
  UINT64 x = 0;
  UINT64 y = 0;
  if (mTextMode) return first;
  UiPointerImagePosition(&x, &y);
  UINT32 left = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(&DateTime->Header, 0, 0, &left, &top);
  const UINT8 clicked = UiFieldAtColumn(DateTime, x);
  const BOOLEAN onRow = y >= top && y - top < DateTime->Header.NormalImage.Height;
  return onRow && clicked != UI_DT_NO_FOCUS ? clicked : first;
}

// Writes the edited date or time into the real-time clock, keeping its other fields.
EFI_STATUS SetClock(UI_DATE_TIME* DateTime) {
  EFI_TIME now = {};
  const EFI_STATUS status = gRT->GetTime(&now, nullptr);
  if (EFI_ERROR(status)) return status;
  if (UiIsDate(DateTime)) {
    EFI_HII_DATE date;
    CopyMem(&date, DateTime->ClockValue, sizeof(date));
    now.Year = date.Year;
    now.Month = date.Month;
    now.Day = date.Day;
  } else {
    EFI_HII_TIME time;
    CopyMem(&time, DateTime->ClockValue, sizeof(time));
    now.Hour = time.Hour;
    now.Minute = time.Minute;
    now.Second = time.Second;
  }
  return gRT->SetTime(&now);
}

}  // namespace

EFI_STATUS EFIAPI UiActivateDateTime(UI_STATEMENT* Statement) {
  if (Statement == nullptr) return EFI_INVALID_PARAMETER;
  auto* dateTime = reinterpret_cast<UI_DATE_TIME*>(Statement);
  // Unfocused, the render takes the clock's current reading.
  UiClassOf(Statement)->RenderNormal(Statement);
  UINT8* value = UiDateTimeValue(dateTime);
  if (value == nullptr) return EFI_NOT_FOUND;
  UINT8 start[4] = {};
  CopyMem(start, value, UiDateTimeBytes(dateTime));
  EDITOR editor = {};
  editor.DateTime = dateTime;
  editor.HoveredButton = kNoButton;
  UiFocusField(dateTime, StartField(dateTime));
  LoadLabels(&editor);
  UiOpenEditScreen(&editor.Screen);
  UiOpenValueInput(&editor.Input);
  UiPointerOver(&editor.Input, &editor.Screen.Frame);
  UI_DT_STEP end = UiDtCancel;
  BOOLEAN redraw = TRUE;
  for (BOOLEAN done = FALSE; !done;) {
    if (redraw) Redraw(&editor);
    redraw = FALSE;
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&editor.Input, &key, TRUE);
    if (event == UiValueEnd) break;
    if (event == UiValuePointer) {
      key = PointerKey(&editor, &redraw);
      UiConsumePointer(&editor.Input);
    }
    const UI_DT_STEP step = UiDateTimeKey(dateTime, key);
    if (step == UiDtChanged || step == UiDtFocusMoved) redraw = TRUE;
    if (step == UiDtAccept || step == UiDtCancel) {
      end = step;
      done = TRUE;
    }
  }
  UiCloseValueInput(&editor.Input);
  UiCloseEditScreen(&editor.Screen);
  UiFreeButtonStrip(&editor.Buttons);
  FreePool(editor.Labels[0]);
  FreePool(editor.Labels[1]);
  // Losing the focus limits the day a last time, so no impossible date is kept.
  UiFocusField(dateTime, UI_DT_NO_FOCUS);
  EFI_STATUS status = EFI_SUCCESS;
  if (end == UiDtCancel && !dateTime->ClockBacked) CopyMem(value, start, UiDateTimeBytes(dateTime));
  if (end == UiDtAccept && dateTime->ClockBacked) status = SetClock(dateTime);
  UiShowEditedStatement(Statement);
  return status;
}
