// NUMERIC: a number of 1 to 8 bytes in a variable store, shown in decimal or hexadecimal,
// edited in place within its minimum and maximum.
#pragma once
#include "setup_ui/draw/text.h"
#include "setup_ui/widgets/statement.h"
#include "uefi/protocol/simple_text.h"

struct UI_NUMERIC {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  EFI_STRING_ID HelpId;
  UINT8 Width;      // bytes: 1, 2, 4 or 8
  UINT8 SizeCode;   // flags & 3, the value type of driver calls
  UINT16 Display;   // flags & 0x30: 0x20 hexadecimal, else decimal
  UINT16 VarStoreId;
  UINT8* Storage;   // the value in its store; NULL when the store cannot hold it
  UINT64 ShownValue;  // the value the cached images show
  UINT8 HasCallback;
  UINT16 QuestionId;
  UINT64 Minimum;
  UINT64 Maximum;
  UINT64 Step;     // never 0
  UINT64 Default;  // of a following DEFAULT opcode, else 0
  CHAR16* HelpText;
  INT32 HelpColumn;
  INT32 HelpRow;
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
  UI_TEXT ValueText;  // the formatted value
};

BOOLEAN UiNumericIsHex(const UI_NUMERIC* Numeric);

// What a key does to the value being edited.
enum UI_NUMERIC_STEP {
  UiNumericIgnored,       // nothing happens
  UiNumericChanged,       // *Value changed
  UiNumericAboveMaximum,  // a typed digit would pass the maximum: *Value kept
  UiNumericCommit,        // Enter: *Value is final (raised to the minimum when below it)
  UiNumericBelowMinimum,  // Enter on a value below the minimum: *Value is now the minimum
  UiNumericCancel,        // Esc
};
UI_NUMERIC_STEP UiNumericKey(const UI_NUMERIC* Numeric, UINT64* Value, const EFI_INPUT_KEY& Key);

// The value as the statement shows it: zero-padded hexadecimal or decimal in the field of
// its width. Buffer holds at least 21 characters.
VOID UiFormatNumeric(const UI_NUMERIC* Numeric, UINT64 Value, CHAR16* Buffer, UINTN BufferSize);
// "Minimum Value = " or "Maximum Value = " and the limit (pool string; NULL without memory).
CHAR16* UiNumericLimitMessage(const UI_NUMERIC* Numeric, BOOLEAN Maximum);

// Where the step arrows (Index 0: left = up, 1: right = down) sit in the statement's image
// and the columns reserved for them before the value.
VOID UiNumericArrowPlace(const UI_NUMERIC* Numeric, UINT32 Index, UINT32* Column, UINT32* Row);
UINT32 UiNumericArrowsWidth();

EFI_STATUS EFIAPI UiActivateNumeric(UI_STATEMENT* Statement);
