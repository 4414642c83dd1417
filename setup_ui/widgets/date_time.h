// DATE and TIME: a date (month / day / year) or a time (hours : minutes : seconds) kept in
// a variable store, or without one the platform's real-time clock, edited field by field.
#pragma once
#include "setup_ui/draw/text.h"
#include "setup_ui/widgets/statement.h"
#include "uefi/protocol/simple_text.h"

extern const UI_STATEMENT_CLASS mDateClass;
extern const UI_STATEMENT_CLASS mTimeClass;

constexpr UINT32 UI_DT_FIELD_COUNT = 3;
constexpr UINT8 UI_DT_NO_FOCUS = 0xFF;

// One field of the value. Left and Right are the screen columns the renderer gave it.
struct UI_DT_FIELD {
  UINT32 Left;
  UINT32 Right;
  UINT16 Min;
  UINT16 Max;           // above 100: a UINT16 shown with 4 digits, else a byte with 2
  UINT8* ValuePointer;  // the field's byte (or the year's UINT16, unaligned) in the value
  UINT8 Focused;
  UINT8 Suppressed;
};

struct UI_DATE_TIME {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  UINT8* Storage;     // the value in its variable store; NULL for the clock or a missing store
  BOOLEAN ClockBacked;  // no variable store: the value is the real-time clock's
  UINT8 ClockValue[4];  // EFI_HII_TIME (hour, minute, second) or EFI_HII_DATE (year, month, day)
  UINT8 Flags;          // the opcode's flags
  UI_DT_FIELD Fields[UI_DT_FIELD_COUNT];  // TIME: hour, minute, second; DATE: month, day, year
  UINT8 ShownValue[4];  // what the cached images show
  UINT8 ShownFocus;     // focused field of the cached images, UI_DT_NO_FOCUS for none
  BOOLEAN Shown;        // ShownValue and ShownFocus are valid
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
};

inline BOOLEAN UiIsDate(const UI_DATE_TIME* DateTime) { return DateTime->Header.Opcode == 0x1A; }
// Bytes of the value: 4 for a date, 3 for a time.
inline UINT8 UiDateTimeBytes(const UI_DATE_TIME* DateTime) { return UiIsDate(DateTime) ? 4 : 3; }
// The value the question edits (its store or the clock buffer); NULL when it has none.
UINT8* UiDateTimeValue(UI_DATE_TIME* DateTime);

UINT16 UiReadField(const UI_DT_FIELD* Field);
VOID UiWriteField(UI_DT_FIELD* Field, UINT16 Value);
// Days of Month in Year (Gregorian leap years); 31 for a month outside 1..12.
UINT8 UiDaysInMonth(UINT16 Year, UINT8 Month);
// DATE: the day field's Max becomes the shown month's length; a day beyond it is lowered to
// it so that no impossible date is kept. Nothing for a TIME.
VOID UiLimitDay(UI_DATE_TIME* DateTime);

// Index of the focused field, UI_DT_NO_FOCUS for none.
UINT8 UiFocusedField(const UI_DATE_TIME* DateTime);
// Moves the focus to field Index (UI_DT_NO_FOCUS clears it) and limits the day again.
VOID UiFocusField(UI_DATE_TIME* DateTime, UINT8 Index);

// What a key does in the editor.
enum UI_DT_STEP { UiDtIgnored, UiDtChanged, UiDtFocusMoved, UiDtAccept, UiDtCancel };
// Applies Key to the value and focus: Up / Down step the focused field within its limits
// (no wrap-around), Right / Tab and Left move the focus cyclically over the shown fields.
UI_DT_STEP UiDateTimeKey(UI_DATE_TIME* DateTime, const EFI_INPUT_KEY& Key);

// The field whose screen columns Left..Right hold Column, or UI_DT_NO_FOCUS.
UINT8 UiFieldAtColumn(const UI_DATE_TIME* DateTime, UINT64 Column);

EFI_STATUS EFIAPI UiActivateDateTime(UI_STATEMENT* Statement);
