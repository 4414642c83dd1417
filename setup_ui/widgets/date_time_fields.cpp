// The three fields of a DATE or TIME value: reading and writing them in place, the length
// of the shown month, the focus and the editor's key steps.
#include "lib/mem.h"
#include "setup_ui/widgets/date_time.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanLeft = 0x04;
constexpr CHAR16 kCharTab = 0x0009;
constexpr UINT8 kDayField = 1;
constexpr UINT8 kYearField = 2;
constexpr UINT8 kMonthField = 0;

// The storage width follows from the limit: a field whose Max is above 100 takes two bytes, any
// other takes one. Moving a Max across 100 would change how many bytes are read and written at
// ValuePointer; the limits UiLimitDay sets, 28 to 31, keep the day at one byte.
BOOLEAN IsWide(const UI_DT_FIELD* Field) { return Field->Max > 100; }

// The next (Forward) or previous shown field after From, cyclically; From itself when no
// other field is shown.
UINT8 NextShown(const UI_DATE_TIME* DateTime, UINT8 From, BOOLEAN Forward) {
  // The last step comes back to From itself. Adding the field count before subtracting keeps the
  // unsigned index from wrapping: with three fields, one step back from 0 gives (0 + 3 - 1) % 3 =
  // 2.
  for (UINT32 step = 1; step <= UI_DT_FIELD_COUNT; ++step) {
    const UINT32 index = Forward ? (From + step) % UI_DT_FIELD_COUNT : (From + UI_DT_FIELD_COUNT - step) % UI_DT_FIELD_COUNT;
    if (!DateTime->Fields[index].Suppressed) return static_cast<UINT8>(index);
  }
  return From;
}

}  // namespace

UINT8* UiDateTimeValue(UI_DATE_TIME* DateTime) {
  return DateTime->ClockBacked ? DateTime->ClockValue : DateTime->Storage;
}

UINT16 UiReadField(const UI_DT_FIELD* Field) {
  if (Field->ValuePointer == nullptr) return 0;
  if (!IsWide(Field)) return *Field->ValuePointer;
  UINT16 value = 0;
  // Copied as bytes because a UINT8 pointer gives no promise of two-byte alignment.
  CopyMem(&value, Field->ValuePointer, sizeof(value));
  return value;
}

VOID UiWriteField(UI_DT_FIELD* Field, UINT16 Value) {
  if (Field->ValuePointer == nullptr) return;
  if (IsWide(Field)) {
    CopyMem(Field->ValuePointer, &Value, sizeof(Value));
  } else {
    *Field->ValuePointer = static_cast<UINT8>(Value);
  }
}

UINT8 UiDaysInMonth(UINT16 Year, UINT8 Month) {
  switch (Month) {
    case 2: {
      const BOOLEAN leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

VOID UiLimitDay(UI_DATE_TIME* DateTime) {
  if (!UiIsDate(DateTime)) return;
  UI_DT_FIELD* day = &DateTime->Fields[kDayField];
  const UINT16 month = UiReadField(&DateTime->Fields[kMonthField]);
  // Max has to be renewed before the day is compared with it. With day 31, month 2 and year 2023
  // it becomes 28 and the day is rewritten to 28; a month outside 1 to 12 gets 31.
  day->Max = UiDaysInMonth(UiReadField(&DateTime->Fields[kYearField]), static_cast<UINT8>(month));
  if (day->ValuePointer != nullptr && UiReadField(day) > day->Max) UiWriteField(day, day->Max);
}

UINT8 UiFocusedField(const UI_DATE_TIME* DateTime) {
  for (UINT8 i = 0; i < UI_DT_FIELD_COUNT; ++i) {
    if (DateTime->Fields[i].Focused) return i;
  }
  return UI_DT_NO_FOCUS;
}

VOID UiFocusField(UI_DATE_TIME* DateTime, UINT8 Index) {
  for (UINT8 i = 0; i < UI_DT_FIELD_COUNT; ++i) DateTime->Fields[i].Focused = i == Index;
  // Up and Down in UiDateTimeKey do not limit the day themselves; it happens here, when the focus
  // moves. Stepping the month from 1 through 2 to 3 therefore does not cut a day of 31 to 28 on
  // the way.
  UiLimitDay(DateTime);
}

UI_DT_STEP UiDateTimeKey(UI_DATE_TIME* DateTime, const EFI_INPUT_KEY& Key) {
  if (Key.UnicodeChar == UI_CHAR_ENTER) return UiDtAccept;
  if (Key.ScanCode == UI_SCAN_ESCAPE) return UiDtCancel;
  const UINT8 focused = UiFocusedField(DateTime);
  if (focused == UI_DT_NO_FOCUS) return UiDtIgnored;
  UI_DT_FIELD* field = &DateTime->Fields[focused];
  const UINT16 value = UiReadField(field);
  // A stored value outside the limits is never moved further out.
  if (Key.ScanCode == UI_SCAN_UP) {
    if (value >= field->Max) return UiDtIgnored;
    // With limits 1 to 12, a stored 0 goes to 1, 5 goes to 6, and 12 is left alone.
    UiWriteField(field, value < field->Min ? field->Min : static_cast<UINT16>(value + 1));
    return UiDtChanged;
  }
  if (Key.ScanCode == UI_SCAN_DOWN) {
    if (value <= field->Min) return UiDtIgnored;
    // The mirror case: with a Max of 59, a stored 200 comes back to 59 rather than going to 199.
    UiWriteField(field, value > field->Max ? field->Max : static_cast<UINT16>(value - 1));
    return UiDtChanged;
  }
  const BOOLEAN forward = Key.ScanCode == kScanRight || (Key.ScanCode == 0 && Key.UnicodeChar == kCharTab);
  if (!forward && Key.ScanCode != kScanLeft) return UiDtIgnored;
  const UINT8 next = NextShown(DateTime, focused, forward);
  if (next == focused) return UiDtIgnored;
  UiFocusField(DateTime, next);
  return UiDtFocusMoved;
}

UINT8 UiFieldAtColumn(const UI_DATE_TIME* DateTime, UINT64 Column) {
  for (UINT8 i = 0; i < UI_DT_FIELD_COUNT; ++i) {
    const UI_DT_FIELD& field = DateTime->Fields[i];
    // Right is exclusive: a field with Left 10 and Right 12 covers columns 10 and 11.
    if (!field.Suppressed && field.Right > field.Left && Column >= field.Left && Column < field.Right) return i;
  }
  return UI_DT_NO_FOCUS;
}
