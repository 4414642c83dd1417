// The NUMERIC editor: keys step, type and erase the value within its limits; in graphics
// mode the step arrows beside the value act as Up and Down and the accept and cancel
// buttons after it as Enter and Esc (hovering one highlights it). Every accepted change
// is written to the store at once; Esc puts the starting value back.
#include "setup_ui/core/screen.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/numeric.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "setup_ui/core/ui_strings.h"
#include "setup_ui/draw/bitmap_edit.h"

namespace {

constexpr EFI_STRING_ID kAcceptLabel = 6;  // "OK"
constexpr EFI_STRING_ID kCancelLabel = 2;  // "Esc"
constexpr UINT32 kButtonGap = 20;          // columns after the value and between the buttons
constexpr UINT32 kButtonPadding = 8;
constexpr UINT32 kNoButton = 2;

// The accept (0) and cancel (1) buttons beside the value, normal and hovered.
struct UI_NUMERIC_BUTTONS {
  UI_BITMAP Images[2][2];
  UINT32 Column[2];  // in the statement's image
  UINT32 Row;
  UINT32 Hovered;  // kNoButton for none
};

// A button face of the screen, stretched to fit, with Label centred on it; a blue box when
// the platform has no face.
EFI_STATUS DrawButton(UI_BITMAP* Image, EFI_STRING_ID LabelId, UINT32 State) {
  UI_TEXT label = {};
  label.Text = HiiGetString(UiStringPackageHandle(), LabelId, nullptr);
  EFI_STATUS status = label.Text != nullptr ? UiRenderLabel(&label, mScreen->ButtonColours[State]) : EFI_NOT_FOUND;
  if (!EFI_ERROR(status)) {
    const UI_BITMAP& face = mScreen->ButtonFaces[State];
    const UINT32 width = label.Image.Width + 2 * kButtonPadding;
    status = face.Pixels != nullptr ? UiStretchWidth(Image, &face, width)
                                    : UiSolidBitmap(Image, label.Image.Height + kButtonPadding, width,
                                                    UI_COLOUR_SELECTION_BLUE);
    if (!EFI_ERROR(status) && Image->Height >= label.Image.Height) {
      UiBlendBitmap(Image, &label.Image, (Image->Height - label.Image.Height) / 2, kButtonPadding);
    }
  }
  UiResetText(&label);
  FreePool(label.Text);
  return status;
}

VOID FreeButtons(UI_NUMERIC_BUTTONS* Buttons) {
  for (auto& pair : Buttons->Images)
    for (UI_BITMAP& image : pair) UiFreeBitmap(&image);
}

// Builds the buttons (graphics only) after the value as the selected image shows it.
VOID BuildButtons(UI_NUMERIC* Numeric, UI_NUMERIC_BUTTONS* Buttons) {
  *Buttons = {};
  Buttons->Hovered = kNoButton;
  if (mTextMode || mScreen == nullptr) return;
  const EFI_STRING_ID labels[] = {kAcceptLabel, kCancelLabel};
  for (UINT32 button = 0; button < 2; ++button) {
    for (UINT32 state = 0; state < 2; ++state) {
      if (EFI_ERROR(DrawButton(&Buttons->Images[button][state], labels[button], state))) {
        FreeButtons(Buttons);
        return;
      }
    }
  }
  // At the right end of the value's line, clear of the value whatever its length.
  UINT32 column = 0;
  UiNumericArrowPlace(Numeric, 0, &column, &Buttons->Row);
  const UINT32 width = UiStatementWidth();
  const UINT32 cancelWidth = Buttons->Images[1][0].Width;
  const UINT32 acceptWidth = Buttons->Images[0][0].Width;
  Buttons->Column[1] = width > cancelWidth + kButtonGap ? width - cancelWidth - kButtonGap : 0;
  Buttons->Column[0] = Buttons->Column[1] > acceptWidth + kButtonGap ? Buttons->Column[1] - acceptWidth - kButtonGap : 0;
}

// The button under the pointer, kNoButton for none.
UINT32 ButtonAt(UI_NUMERIC* Numeric, const UI_NUMERIC_BUTTONS* Buttons, const UI_POINTER_STATE& Pointer) {
  UINT32 left = 0;
  UINT32 top = 0;
  UiStatementScreenPoint(&Numeric->Header, 0, 0, &left, &top);
  for (UINT32 button = 0; button < 2; ++button) {
    const UI_BITMAP& image = Buttons->Images[button][0];
    const UINT64 x = left + Buttons->Column[button];
    const UINT64 y = top + Buttons->Row;
    if (image.Pixels != nullptr && Pointer.X >= x && Pointer.Y >= y && Pointer.X - x < image.Width &&
        Pointer.Y - y < image.Height) {
      return button;
    }
  }
  return kNoButton;
}

const UI_BITMAP* ArrowImage(UINT32 Index) {
  if (mScreen == nullptr) return nullptr;
  return Index == 0 ? &mScreen->StatementIconA : &mScreen->StatementIconB;
}

// Text mode: where typed digits arrive, the closing "]" right after the value.
UINT32 TextCursorColumn(const UI_STATEMENT* Statement) {
  for (UINT32 column = UI_TEXT_VALUE_COLUMN + 1; Statement->TextLine != nullptr && column < UI_TEXT_LINE_LENGTH;
       ++column) {
    if (Statement->TextLine[column] == u']') return column;
  }
  return UI_TEXT_LINE_LENGTH;
}

VOID Redraw(UI_NUMERIC* Numeric, UI_EDIT_SCREEN* Screen, const UI_NUMERIC_BUTTONS* Buttons) {
  UI_STATEMENT* statement = &Numeric->Header;
  if (mTextMode) {
    UiClassOf(statement)->RenderNormal(statement);
    UiShowStatementLine(statement);
    UiShowTextEditCursor(statement, TextCursorColumn(statement));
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
  for (UINT32 button = 0; button < 2; ++button) {
    const UI_BITMAP& image = Buttons->Images[button][Buttons->Hovered == button ? 1 : 0];
    if (image.Pixels != nullptr && Screen->Frame.Pixels != nullptr) {
      UiBlendBitmap(&Screen->Frame, &image, top + Buttons->Row, left + Buttons->Column[button]);
    }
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
  UiHideTextEditCursor();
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
  UiPointerOver(&input, &screen.Frame);
  UI_NUMERIC_BUTTONS buttons;
  BuildButtons(numeric, &buttons);
  BOOLEAN committed = FALSE;
  BOOLEAN done = FALSE;
  BOOLEAN redraw = TRUE;
  while (!done) {
    if (redraw) Redraw(numeric, &screen, &buttons);
    redraw = FALSE;
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&input, &key, TRUE);
    if (event == UiValueEnd) break;
    if (event == UiValuePointer) {
      const UINT32 button = ButtonAt(numeric, &buttons, *input.Pointer);
      redraw = button != buttons.Hovered;
      buttons.Hovered = button;
      if (!input.Pointer->PrimaryClick) continue;
      key = ArrowKey(numeric, *input.Pointer);
      if (button == 0) key.UnicodeChar = UI_CHAR_ENTER;
      if (button == 1) key.ScanCode = UI_SCAN_ESCAPE;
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
  UiHideTextEditCursor();
  FreeButtons(&buttons);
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
