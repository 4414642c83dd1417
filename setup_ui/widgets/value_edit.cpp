// Stored values, the statement line picture and the driver call of the value questions.
#include "setup_ui/widgets/value_edit.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"

namespace {

// Gives the value questions access to their stored bytes, reports changes to the driver and draws
// the prompt with its value. UiQuestionStorage returns a pointer into the store buffer, which
// UiReadValue and UiWriteValue then use; both accept the null it returns on failure. After an
// edit, UiShowEditedStatement has the statement's class render again and shows the result.
constexpr UINT32 kTwoLineExtraRows = 27;
constexpr UINT32 kOneLineExtraRows = 2;
constexpr UINT32 kTwoLineValueRow = 26;
constexpr UINT32 kHelpGap = 10;

}  // namespace

// The sum is made in 64 bits, so an offset near 0xFFFF does not wrap to a small one. Offset 10
// with 4 bytes fits a store of 14 bytes but not one of 13. The result is no copy: writing through
// it changes the store buffer.
UINT8* UiQuestionStorage(UINT16 VarStoreId, UINT16 VarOffset, UINTN Count, EFI_HII_HANDLE HiiHandle) {
  UINT64 size = 0;
  UINT8* buffer = UiFindStorageBuffer(VarStoreId, HiiHandle, &size);
  if (buffer == nullptr || UINT64{VarOffset} + Count > size) return nullptr;
  return buffer + VarOffset;
}

UINT64 UiReadValue(const UINT8* Storage, UINT8 Bytes) {
  // Starting from zero leaves the bytes above the stored width clear, without sign extension: a
  // single byte 0xFF reads as 255.
  UINT64 value = 0;
  if (Storage != nullptr) CopyMem(&value, Storage, Bytes < sizeof(value) ? Bytes : sizeof(value));
  return value;
}

VOID UiWriteValue(UINT8* Storage, UINT8 Bytes, UINT64 Value) {
  // Only the low bytes are stored, so 0x1234 written with a width of 1 leaves 0x34. Widths over 8
  // are cut to 8.
  if (Storage != nullptr) CopyMem(Storage, &Value, Bytes < sizeof(Value) ? Bytes : sizeof(Value));
}

EFI_STATUS UiReportChange(UI_STATEMENT* Statement, UINT16 QuestionId, UINT64 Value, UINT8 Type) {
  auto* form = static_cast<UI_FORM*>(Statement->Form);
  if (form == nullptr || form->FormSet == nullptr) return EFI_NOT_READY;
  EFI_IFR_TYPE_VALUE value = {};
  // The union is filled through its 64-bit member; on a little-endian machine the narrower members
  // then hold the low bytes of the same value.
  value.u64 = Value;
  return UiCallDriver(form->FormSet, QuestionId, &value, EFI_BROWSER_ACTION_CHANGED, Type);
}

EFI_STATUS UiWriteValueLine(UI_STATEMENT* Statement, const CHAR16* Prompt, const CHAR16* Value) {
  const EFI_STATUS status = UiSetTextLinePromptBeforeValue(Statement, Prompt);
  if (EFI_ERROR(status)) return status;
  UiWriteTextLine(Statement, UI_TEXT_VALUE_COLUMN, u"[");
  const UINT32 end = UiWriteTextLine(Statement, UI_TEXT_VALUE_COLUMN + 1, Value);
  UiWriteTextLine(Statement, end, u"]");
  return EFI_SUCCESS;
}

EFI_STATUS UiRenderValuePicture(UI_STATEMENT* Statement, UI_VISUAL_STATE State, const UI_VALUE_PICTURE* Picture) {
  const UI_STATE_COLOURS colours = UiStateColours(State);
  UI_TEXT* prompt = Picture->Prompt;
  UI_TEXT* value = Picture->Value;
  // Both texts are rendered before the image is allocated, because the prompt's size decides the
  // layout and the height.
  if (EFI_ERROR(UiRenderText(prompt, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR)) ||
      EFI_ERROR(UiRenderText(value, &colours.Foreground, &colours.Background, nullptr, FALSE, UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  if (Picture->TrimValue) UiTrimColumns(&value->Image, &colours.Background);
  const UINT32 width = UiStatementWidth();
  const UINT32 promptHeight = prompt->Image.Height;
  const UINT32 promptWidth = prompt->Image.Width;
  // A prompt exactly 300 wide still keeps its value beside it; 301 moves it below. A prompt 19
  // rows high then gives 19 + 27 = 46 rows instead of 21, with the value from row 26.
  const BOOLEAN twoLines = promptWidth > UI_VALUE_TWO_LINE_WIDTH;
  const UINT32 height = promptHeight + (twoLines ? kTwoLineExtraRows : kOneLineExtraRows);
  const UINT32 background = UiPixelValue(colours.Background);
  UI_BITMAP* image = UiStateImage(Statement, State);
  if (EFI_ERROR(UiAllocateFilledBitmap(image, height, width, background))) return EFI_UNSUPPORTED;
  UiCopyBitmap(image, &prompt->Image, 1, 0);
  if (twoLines) {
    UiCopyBitmap(image, &value->Image, kTwoLineValueRow, Picture->TwoLineColumn);
  } else {
    UiCopyBitmap(image, &value->Image, 1, UiValueColumn(width) + Picture->ValueOffset);
  }
  // This is only the starting point handed to UiPlaceIcon; what the two variables hold after that
  // call is stored as the help point.
  UINT32 helpColumn = promptWidth + kHelpGap;
  UINT32 helpRow = height / 2;
  const UI_BITMAP* icon = UiStateHelpIcon(Picture->StateHelpIcon ? State : UiStateNormal);
  UI_BITMAP* hitMap = &Statement->HitMap;
  // The states share one hit map, so only the first render builds it. Later ones pass no map and
  // just draw their icon.
  if (hitMap->Pixels == nullptr) {
    const UINT32 body = UiHitCode(UiStatementHitId(Statement, Picture->HitId), UI_HIT_PART_BODY);
    const UINT32 hitHeight = height + (twoLines ? Picture->HitExtraRows : 0);
    // Code 0 fills the map first, so points outside the body and the icon carry no part of the
    // statement.
    if (EFI_ERROR(UiAllocateFilledBitmap(hitMap, hitHeight, width, 0))) return EFI_UNSUPPORTED;
    if (Picture->BodyOverWidth) {
      UiFillRect(hitMap, 1, 0, promptHeight + (twoLines ? Picture->HitExtraRows : 0), width, body);
    } else {
      UiFillRect(hitMap, 0, 0, promptHeight, promptWidth, body);
    }
    UiPlaceIcon(image, Picture->HelpText, background, icon, hitMap, UiHitCode(*Picture->HitId, UI_HIT_PART_HELP),
                &helpColumn, &helpRow);
  } else {
    UiPlaceIcon(image, Picture->HelpText, background, icon, nullptr, 0, &helpColumn, &helpRow);
  }
  *Picture->HelpColumn = static_cast<INT32>(helpColumn);
  *Picture->HelpRow = static_cast<INT32>(helpRow);
  return EFI_SUCCESS;
}

// Both render slots are called without a null check, so a class that uses this must fill them.
VOID UiShowEditedStatement(UI_STATEMENT* Statement) {
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(Statement);
  statementClass->RenderNormal(Statement);
  statementClass->RenderSelected(Statement);
  if (mTextMode) {
    UiShowStatementLine(Statement);
  } else {
    // The greyed image would still show the value from before the edit, so it is dropped.
    UiFreeBitmap(&Statement->GreyedImage);
    UiShowStatementImage(Statement, &Statement->SelectedImage);
  }
}
