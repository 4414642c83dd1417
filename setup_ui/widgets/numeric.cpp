// NUMERIC: building the question from its opcode, the statement line (prompt, value after
// the step-arrow columns), the limits and the key steps of the editor.
#include "setup_ui/widgets/numeric.h"

#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/ui_strings.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

constexpr UINT64 kNothingShown = 0xFFFF;
constexpr UINT32 kArrowGap = 10;        // columns between the arrows and the value
constexpr UINT32 kTwoLineHitRows = 25;  // hit rows the two-line layout adds
constexpr UINT32 kTwoLineArrowRow = 26;
constexpr EFI_STRING_ID kMinimumString = 7;
constexpr EFI_STRING_ID kMaximumString = 8;
// Room for the longest text, the 20 decimal digits of a 64-bit value, and its terminator.
constexpr UINTN kValueChars = 24;

UI_NUMERIC* AsNumeric(UI_STATEMENT* Statement) { return reinterpret_cast<UI_NUMERIC*>(Statement); }

// Starts from zero so that the bytes above a short value stay zero: the bytes 34 12 with Bytes 2
// give 0x1234. Bytes must not exceed 8, the size of the result.
UINT64 ReadOpcodeValue(const UINT8* At, UINT8 Bytes) {
  UINT64 value = 0;
  CopyMem(&value, At, Bytes);
  return value;
}

// Decimal field widths for 1, 2, 4 and 8 bytes; hexadecimal ones are two per byte.
UINT32 FieldWidth(const UI_NUMERIC* Numeric) {
  if (UiNumericIsHex(Numeric)) return Numeric->Width * 2u;
  // Each width fits the largest unsigned value of its size: 255, 65535, 4294967295 and
  // 18446744073709551615.
  switch (Numeric->Width) {
    case 1: return 3;
    case 2: return 5;
    case 4: return 10;
    default: return 20;
  }
}

// Puts the formatted value into ValueText, resetting its images when the text changed.
EFI_STATUS UpdateValueText(UI_NUMERIC* Numeric, UINT64 Value) {
  CHAR16 text[kValueChars] = {};
  UiFormatNumeric(Numeric, Value, text, sizeof(text));
  // An unchanged text keeps the images already made from it.
  if (Numeric->ValueText.Text != nullptr && StrCmp(Numeric->ValueText.Text, text) == 0) return EFI_SUCCESS;
  UiResetText(&Numeric->ValueText);
  FreePool(Numeric->ValueText.Text);
  Numeric->ValueText.Text = static_cast<CHAR16*>(AllocateCopyPool(sizeof(text), text));
  // After a failed copy Text is NULL, so the comparison above cannot match and the next render
  // tries again.
  return Numeric->ValueText.Text != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

// Shared by the three state renderers. Strings and the stored value are read again on each call,
// so a change made elsewhere shows up; the picture itself is drawn only when the image of this
// state is missing. Text mode writes a line instead and never reaches the images.
EFI_STATUS RenderNumeric(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  UI_NUMERIC* numeric = AsNumeric(Statement);
  UiRefreshText(numeric->HiiHandle, &numeric->Prompt, UiStatementImages(Statement));
  UiFetchString(numeric->HiiHandle, numeric->HelpId, &numeric->HelpText);
  const UINT64 value = UiReadValue(numeric->Storage, numeric->Width);
  // A changed value makes the images of the statement out of date, so they are dropped before the
  // cached-image test below.
  if (value != numeric->ShownValue) {
    UiReleaseStatementImages(Statement);
    numeric->ShownValue = value;
  }
  if (EFI_ERROR(UpdateValueText(numeric, value))) return EFI_OUT_OF_RESOURCES;
  if (mTextMode) return UiWriteValueLine(Statement, numeric->Prompt.Text, numeric->ValueText.Text);
  if (UiStateImage(Statement, State)->Pixels != nullptr) return EFI_SUCCESS;
  // The value starts to the right of both arrows. The editor blends the arrows into this space, at
  // the places UiNumericArrowPlace gives.
  const UINT32 offset = UiNumericArrowsWidth() + kArrowGap;
  UI_VALUE_PICTURE picture = {.Prompt = &numeric->Prompt,
                              .Value = &numeric->ValueText,
                              .TrimValue = TRUE,
                              .ValueOffset = offset,
                              .TwoLineColumn = offset,
                              .HitExtraRows = kTwoLineHitRows,
                              .BodyOverWidth = TRUE,
                              .StateHelpIcon = TRUE,
                              .HelpText = numeric->HelpText,
                              .HitId = &numeric->HitId,
                              .HelpColumn = &numeric->HelpColumn,
                              .HelpRow = &numeric->HelpRow};
  const EFI_STATUS status = UiRenderValuePicture(Statement, State, &picture);
  // A partly drawn image must not stay, or the cached-image test would accept it on the next call.
  if (EFI_ERROR(status)) UiFreeBitmap(UiStateImage(Statement, State));
  return status;
}

EFI_STATUS EFIAPI CreateNumeric(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  if (length < offsetof(EFI_IFR_NUMERIC, data)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_NUMERIC*>(Opcode);
  const UINT8 width = UiValueBytes(op->Flags);
  if (length < IfrMinMaxStepLength(op->Flags)) return EFI_UNSUPPORTED;
  UI_NUMERIC* numeric = AsNumeric(UiAllocateStatement(sizeof(UI_NUMERIC), Opcode[0]));
  if (numeric == nullptr) return EFI_OUT_OF_RESOURCES;
  numeric->Header.Flags = UI_STATEMENT_QUESTION;
  numeric->Prompt.StringId = op->Question.Header.Prompt;
  numeric->HelpId = op->Question.Header.Help;
  numeric->Width = width;
  numeric->SizeCode = op->Flags & EFI_IFR_NUMERIC_SIZE;
  numeric->Display = op->Flags & EFI_IFR_DISPLAY;
  numeric->VarStoreId = op->Question.VarStoreId;
  numeric->Storage = UiQuestionStorage(op->Question.VarStoreId, op->Question.VarStoreInfo.VarOffset, width, HiiHandle);
  numeric->ShownValue = kNothingShown;
  numeric->HasCallback = (op->Question.Flags & EFI_IFR_FLAG_CALLBACK) != 0;
  if (numeric->HasCallback) numeric->QuestionId = op->Question.QuestionId;
  const UINT8* limits = Opcode + offsetof(EFI_IFR_NUMERIC, data);
  numeric->Minimum = ReadOpcodeValue(limits, width);
  numeric->Maximum = ReadOpcodeValue(limits + width, width);
  numeric->Step = ReadOpcodeValue(limits + 2 * width, width);
  if (numeric->Step == 0) numeric->Step = 1;
  const UINT8* next = Opcode + length;
  constexpr UINT8 kDefaultValue = 5;
  // The opcode first: the one-byte end-of-form marker may follow, and it has no length.
  if (next[0] == EFI_IFR_DEFAULT_OP && (next[1] & EFI_IFR_LENGTH_MASK) > kDefaultValue) {
    const UINT8 available = static_cast<UINT8>((next[1] & EFI_IFR_LENGTH_MASK) - kDefaultValue);
    numeric->Default = ReadOpcodeValue(next + kDefaultValue, available < 8 ? available : 8);
  }
  numeric->HiiHandle = HiiHandle;
  *Statement = &numeric->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyNumeric(UI_STATEMENT* Statement) {
  UI_NUMERIC* numeric = AsNumeric(Statement);
  UiResetText(&numeric->Prompt);
  FreePool(numeric->Prompt.Text);
  UiResetText(&numeric->ValueText);
  FreePool(numeric->ValueText.Text);
  FreePool(numeric->HelpText);
  UiReleaseStatementHitId(&numeric->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(numeric);
}

EFI_STATUS EFIAPI RenderNumericNormal(UI_STATEMENT* Statement) { return RenderNumeric(Statement, UiStateNormal); }
EFI_STATUS EFIAPI RenderNumericHover(UI_STATEMENT* Statement) { return RenderNumeric(Statement, UiStateHovered); }
EFI_STATUS EFIAPI RenderNumericSelected(UI_STATEMENT* Statement) { return RenderNumeric(Statement, UiStateSelected); }

EFI_STATUS EFIAPI ShowNumericHelp(UI_STATEMENT* Statement) {
  UI_NUMERIC* numeric = AsNumeric(Statement);
  // The position was filled in by the last picture drawn, through the pointers RenderNumeric
  // passes.
  return UiShowStatementHelp(Statement, numeric->HelpText, static_cast<UINT32>(numeric->HelpColumn),
                             static_cast<UINT32>(numeric->HelpRow));
}

EFI_STATUS EFIAPI GetNumericInfo(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName,
                                 EFI_GUID* StorageGuid) {
  UI_NUMERIC* numeric = AsNumeric(Statement);
  if (PromptId != nullptr) *PromptId = numeric->Prompt.StringId;
  // The prompt is delivered even when the caller asks for no storage; name and GUID are fetched
  // only as a pair.
  if (StorageName == nullptr || StorageGuid == nullptr) return EFI_SUCCESS;
  return UiGetStorageName(numeric->VarStoreId, StorageName, StorageGuid);
}

}  // namespace

BOOLEAN UiNumericIsHex(const UI_NUMERIC* Numeric) { return Numeric->Display == EFI_IFR_DISPLAY_UINT_HEX; }

// Hexadecimal is padded with zeros and decimal with spaces: 31 in a 2-byte question gives 001F or,
// in decimal, three spaces and 31. BufferSize counts bytes, not characters.
VOID UiFormatNumeric(const UI_NUMERIC* Numeric, UINT64 Value, CHAR16* Buffer, UINTN BufferSize) {
  const UINT32 field = FieldWidth(Numeric);
  if (UiNumericIsHex(Numeric)) {
    UnicodeValueToStringS(Buffer, BufferSize, PREFIX_ZERO | RADIX_HEX, static_cast<INT64>(Value), field);
  } else {
    // 64-bit values above the signed range are shown unsigned, as they are stored.
    UnicodeSPrint(Buffer, BufferSize, u"%*lu", static_cast<int>(field), Value);
  }
}

CHAR16* UiNumericLimitMessage(const UI_NUMERIC* Numeric, BOOLEAN Maximum) {
  CHAR16* label = HiiGetString(UiStringPackageHandle(), Maximum ? kMaximumString : kMinimumString, nullptr);
  const UINT64 limit = Maximum ? Numeric->Maximum : Numeric->Minimum;
  const CHAR16* shown = label != nullptr ? label : u"";
  CHAR16* message = nullptr;
  if (UiNumericIsHex(Numeric)) {
    // Padded to two digits per byte, so a 2-byte limit of 16 reads 0x0010.
    message = CatSPrint(nullptr, u"%s 0x%0*lx", shown, static_cast<int>(Numeric->Width * 2u), limit);
  } else {
    message = CatSPrint(nullptr, u"%s %lu", shown, limit);
  }
  FreePool(label);
  return message;
}

// Works only on *Value; writing the store is left to the caller. Tests run in order, so plus and
// minus always step and are never taken as typed signs.
UI_NUMERIC_STEP UiNumericKey(const UI_NUMERIC* Numeric, UINT64* Value, const EFI_INPUT_KEY& Key) {
  const CHAR16 c = Key.UnicodeChar;
  UINT64& v = *Value;
  if (Key.ScanCode == UI_SCAN_UP || c == u'+' || c == u'=') {
    if (v == Numeric->Maximum) return UiNumericIgnored;
    // The distance to the maximum is compared before adding, so the sum can neither pass the limit
    // nor wrap. With limits 0 and 10 and step 4, Up goes 0, 4, 8, 10; Down from there goes 6, 2,
    // 0, as steps count from the current value.
    v = v > Numeric->Maximum || Numeric->Maximum - v < Numeric->Step ? Numeric->Maximum : v + Numeric->Step;
    return UiNumericChanged;
  }
  if (Key.ScanCode == UI_SCAN_DOWN || c == u'-' || c == u'_') {
    if (v == Numeric->Minimum) return UiNumericIgnored;
    v = v < Numeric->Minimum || v - Numeric->Minimum < Numeric->Step ? Numeric->Minimum : v - Numeric->Step;
    return UiNumericChanged;
  }
  if (Key.ScanCode == UI_SCAN_ESCAPE) return UiNumericCancel;
  const UINT64 radix = UiNumericIsHex(Numeric) ? 16 : 10;
  if (c == UI_CHAR_BACKSPACE) {
    // Integer division drops the last digit: 123 becomes 12, and 0x1F becomes 0x1. With a minimum
    // of 20 the 12 is then raised to 20.
    v /= radix;
    if (v < Numeric->Minimum) v = Numeric->Minimum;
    return UiNumericChanged;
  }
  if (c == UI_CHAR_ENTER) {
    // Typing never lowers the value and the other keys clamp it, so only a value that started
    // below the minimum can fail this test.
    if (v >= Numeric->Minimum) return UiNumericCommit;
    v = Numeric->Minimum;
    return UiNumericBelowMinimum;
  }
  // radix stands for no digit. It makes other characters, the zero key, and a to f in decimal mode
  // fall out at the test below.
  UINT64 digit = radix;
  if (c >= u'0' && c <= u'9') digit = c - u'0';
  else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
  if (digit >= radix) return UiNumericIgnored;
  // The candidate is checked without overflowing: v * radix + digit > Maximum.
  if (v > (Numeric->Maximum - (digit <= Numeric->Maximum ? digit : Numeric->Maximum)) / radix ||
      digit > Numeric->Maximum) {
    // With maximum 255 and 25 typed, digit 6 gives (255 - 6) / 10 = 24, and 25 is above it, so it
    // is refused; digit 5 gives 25 and is accepted as 255. A digit above the maximum itself is
    // caught by the second test, since the first one caps it to keep the subtraction from
    // wrapping.
    return UiNumericAboveMaximum;
  }
  v = v * radix + digit;
  return UiNumericChanged;
}

UINT32 UiNumericArrowsWidth() {
  return mScreen != nullptr ? mScreen->StatementIconA.Width + mScreen->StatementIconB.Width : 0;
}

// The editor uses this both to draw the arrows and to test clicks on them, so the two agree. The
// prompt must have been rendered, because its image width decides the layout: in two lines the
// arrows start at column 0 of the lower line, otherwise at the value column. The right arrow
// follows the left one directly.
VOID UiNumericArrowPlace(const UI_NUMERIC* Numeric, UINT32 Index, UINT32* Column, UINT32* Row) {
  const BOOLEAN twoLines = Numeric->Prompt.Image.Width > UI_VALUE_TWO_LINE_WIDTH;
  const UINT32 first = twoLines ? 0 : UiValueColumn(UiStatementWidth());
  *Column = first + (Index == 0 || mScreen == nullptr ? 0 : mScreen->StatementIconA.Width);
  *Row = twoLines ? kTwoLineArrowRow : 1;
}

const UI_STATEMENT_CLASS mNumericClass = {CreateNumeric,         DestroyNumeric,    nullptr,
                                          RenderNumericNormal,   RenderNumericHover, RenderNumericSelected,
                                          UiActivateNumeric,     ShowNumericHelp,   GetNumericInfo};
