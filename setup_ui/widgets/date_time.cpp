// DATE and TIME statements: building them from their opcode (the store or the clock, the
// field table, a default for an unset stored value) and their statement line in text and
// graphics mode. The editor is in date_time_editor.cpp.
#include "setup_ui/widgets/date_time.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/value_edit.h"
#include "uefi/ifr.h"
#include "uefi/system_table.h"

namespace {

// The gap after the digits also belongs to the field's clickable columns, see Right in
// DrawStateImage.
constexpr UINT32 kFieldGap = 8;      // columns after a separator and after a field's digits
constexpr UINT32 kExtraRows = 2;     // image height: the prompt's + 2
// Two bytes of opcode header, two of default id and one of type come before the value.
constexpr UINT32 kDefaultValue = 5;  // offset of the value in a DEFAULT opcode

// Offset is needed because the display order differs from the stored order: a date is shown as
// month, day, year but stored with the two-byte year at 0, the month at 2 and the day at 3.
struct FIELD_LAYOUT {
  UINT16 Min;
  UINT16 Max;
  UINT8 SuppressFlag;
  UINT8 Offset;  // of the field in the EFI_HII_TIME / EFI_HII_DATE value
};
constexpr FIELD_LAYOUT kTimeFields[UI_DT_FIELD_COUNT] = {
    {0, 23, EFI_QF_TIME_HOUR_SUPPRESS, 0}, {0, 59, EFI_QF_TIME_MINUTE_SUPPRESS, 1}, {0, 59, EFI_QF_TIME_SECOND_SUPPRESS, 2}};
constexpr FIELD_LAYOUT kDateFields[UI_DT_FIELD_COUNT] = {
    {1, 12, EFI_QF_DATE_MONTH_SUPPRESS, 2}, {1, 31, EFI_QF_DATE_DAY_SUPPRESS, 3}, {2010, 2097, EFI_QF_DATE_YEAR_SUPPRESS, 0}};

UI_DATE_TIME* AsDateTime(UI_STATEMENT* Statement) { return reinterpret_cast<UI_DATE_TIME*>(Statement); }

// Needs the header's opcode, Flags, Storage and ClockBacked to be set already. For a clock-backed
// value the pointers lead into ClockValue inside the same object, so the object must not be moved
// or copied afterwards.
VOID PointFields(UI_DATE_TIME* DateTime) {
  const FIELD_LAYOUT* layouts = UiIsDate(DateTime) ? kDateFields : kTimeFields;
  UINT8* value = UiDateTimeValue(DateTime);
  for (UINT32 i = 0; i < UI_DT_FIELD_COUNT; ++i) {
    UI_DT_FIELD& field = DateTime->Fields[i];
    field.Min = layouts[i].Min;
    field.Max = layouts[i].Max;
    field.Suppressed = (DateTime->Flags & layouts[i].SuppressFlag) != 0;
    // Without a value the pointers stay NULL, so code that reads a field has to check
    // UiDateTimeValue first, as both drawing paths do.
    field.ValuePointer = value != nullptr ? value + layouts[i].Offset : nullptr;
  }
}

// A stored value that was never set takes the default of a DEFAULT opcode that follows. A
// date with any zero component is unset (no month, day or year is 0); a time only when it
// is all zero, since 10:00:00 is a time a user may have chosen.
VOID ApplyDefault(UI_DATE_TIME* DateTime, const UINT8* Next) {
  const UINT8 bytes = UiDateTimeBytes(DateTime);
  // Only the opcode directly after the question is considered, and a clock-backed value never
  // takes a default because its Storage is NULL.
  if (DateTime->Storage == nullptr || Next[0] != EFI_IFR_DEFAULT_OP) return;
  // The opcode must hold the whole value: at least 8 bytes for a time and 9 for a date.
  if ((Next[1] & EFI_IFR_LENGTH_MASK) < kDefaultValue + bytes) return;
  BOOLEAN anyZero = FALSE;
  BOOLEAN allZero = TRUE;
  for (const UI_DT_FIELD& field : DateTime->Fields) {
    const BOOLEAN zero = UiReadField(&field) == 0;
    anyZero = anyZero || zero;
    allZero = allZero && zero;
  }
  // For a time of 00:30:00 anyZero is true but allZero is false, so it is kept; a date with day 0
  // is replaced as a whole. The copy goes straight into the store.
  if (UiIsDate(DateTime) ? anyZero : allZero) CopyMem(DateTime->Storage, Next + kDefaultValue, bytes);
}

// Clock-backed values follow the clock while the editor is not running.
VOID ReadClock(UI_DATE_TIME* DateTime) {
  // The editor renders after each change, so reading the clock while a field has the focus would
  // overwrite what the user has just entered.
  if (!DateTime->ClockBacked || UiFocusedField(DateTime) != UI_DT_NO_FOCUS) return;
  EFI_TIME now = {};
  // When the clock cannot be read, the last reading stays in place.
  if (EFI_ERROR(gRT->GetTime(&now, nullptr))) return;
  if (UiIsDate(DateTime)) {
    const EFI_HII_DATE date = {now.Year, now.Month, now.Day};
    CopyMem(DateTime->ClockValue, &date, sizeof(date));
  } else {
    const EFI_HII_TIME time = {now.Hour, now.Minute, now.Second};
    CopyMem(DateTime->ClockValue, &time, sizeof(time));
  }
}

// The field's digits, zero-padded to 2 (bytes) or 4 (the year) characters.
VOID FormatField(const UI_DT_FIELD* Field, CHAR16 Digits[5]) {
  UINT32 value = UiReadField(Field);
  // Max decides the width: a year's 2097 gives four digits, a minute's 59 gives two.
  const UINT32 count = Field->Max > 100 ? 4 : 2;
  // Fills from the last digit backwards, so leading zeros come by themselves: 7 puts '7' at index
  // 1, then '0' at index 0.
  for (UINT32 i = count; i-- > 0;) {
    Digits[i] = static_cast<CHAR16>(u'0' + value % 10);
    value /= 10;
  }
  Digits[count] = 0;
}

VOID WriteTextLine(UI_DATE_TIME* DateTime) {
  UI_STATEMENT* statement = &DateTime->Header;
  if (EFI_ERROR(UiSetTextLinePromptBeforeValue(statement, DateTime->Prompt.Text))) return;
  UINT32 shown = 0;
  for (const UI_DT_FIELD& field : DateTime->Fields) shown += field.Suppressed ? 0 : 1;
  const CHAR16* frame = UiIsDate(DateTime) ? u"[   /   /     ]" : shown == 3 ? u"[   :   :   ]  " : u"[   :   ]      ";
  UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN, frame);
  if (UiDateTimeValue(DateTime) == nullptr) return;
  UINT32 position = 2;
  for (const UI_DT_FIELD& field : DateTime->Fields) {
    if (field.Suppressed) continue;
    CHAR16 digits[5];
    FormatField(&field, digits);
    UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN + position, digits);
    if (field.Focused) UiWriteTextLine(statement, UI_TEXT_VALUE_COLUMN + position - 1, u">");
    position += 4;
  }
}

// Renders Text into Image at (1, Column) of Image; returns its width (0 when it failed).
// Composed rather than blended: on the normal image's clear background a blend would keep
// the digits clear, and the value would not show.
UINT32 DrawText(UI_BITMAP* Image, const CHAR16* Text, const UI_STATE_COLOURS& Colours, UINT32 Column) {
  UI_TEXT text = {};
  text.Text = const_cast<CHAR16*>(Text);
  UINT32 width = 0;
  if (!EFI_ERROR(UiRenderText(&text, &Colours.Foreground, &Colours.Background, nullptr, FALSE, UI_TEXT_FACTOR))) {
    UiComposeBitmap(Image, &text.Image, 1, Column);
    width = text.Image.Width;
  }
  UiResetText(&text);
  return width;
}

// Draws the prompt and, if there is a value, its fields into the image of one state. It also
// records each field's screen columns, which the editor uses to find the field under the pointer
// and to place its controls.
EFI_STATUS DrawStateImage(UI_DATE_TIME* DateTime, UI_VISUAL_STATE State) {
  UI_STATEMENT* statement = &DateTime->Header;
  const UI_STATE_COLOURS colours = UiStateColours(State);
  // The focused field takes the normal colours, which sets it apart from the rest of the line in a
  // selected image.
  const UI_STATE_COLOURS focusColours = UiStateColours(UiStateNormal);
  if (EFI_ERROR(UiRenderText(&DateTime->Prompt, &colours.Foreground, &colours.Background, nullptr, FALSE,
                             UI_TEXT_FACTOR))) {
    return EFI_UNSUPPORTED;
  }
  const UINT32 width = UiStatementWidth();
  UI_BITMAP* image = UiStateImage(statement, State);
  const UINT32 height = DateTime->Prompt.Image.Height + kExtraRows;
  if (EFI_ERROR(UiAllocateFilledBitmap(image, height, width, UiPixelValue(colours.Background)))) return EFI_UNSUPPORTED;
  UiCopyBitmap(image, &DateTime->Prompt.Image, 1, 0);
  // The hit map is shared by all states and made by the first one drawn.
  if (statement->HitMap.Pixels == nullptr) {
    const UINT32 id = UiStatementHitId(statement, &DateTime->HitId);
    if (EFI_ERROR(UiAllocateFilledBitmap(&statement->HitMap, height, width, UiHitCode(id, UI_HIT_PART_BODY)))) {
      return EFI_UNSUPPORTED;
    }
  }
  // A question whose store is missing still shows its prompt, which counts as success.
  if (UiDateTimeValue(DateTime) == nullptr) return EFI_SUCCESS;
  const UINT32 contentColumn = mScreen != nullptr ? mScreen->ContentRect.Column : UI_CONTENT_RECT.Column;
  const CHAR16* separator = UiIsDate(DateTime) ? u"/" : u":";
  // x counts columns inside the image; contentColumn is added only for the stored screen columns.
  UINT32 x = UiValueColumn(width);
  BOOLEAN first = TRUE;
  for (UI_DT_FIELD& field : DateTime->Fields) {
    if (field.Suppressed) continue;
    // A separator goes before each shown field but the first, so suppressed fields leave no stray
    // one. With x at 300 and digits 16 wide the field ends at 324; a separator 4 wide then puts
    // the next field at 336.
    if (!first) x += DrawText(image, separator, colours, x) + kFieldGap;
    first = FALSE;
    CHAR16 digits[5];
    FormatField(&field, digits);
    field.Left = contentColumn + x;
    const UINT32 digitsWidth = DrawText(image, digits, field.Focused ? focusColours : colours, x);
    field.Right = contentColumn + x + digitsWidth + kFieldGap;
    x += digitsWidth + kFieldGap;
  }
  return EFI_SUCCESS;
}

// Shared by the three state slots. A change of value or focus discards the cached images of every
// state, after which each state is redrawn only when asked for.
EFI_STATUS Render(UI_STATEMENT* Statement, UI_VISUAL_STATE State) {
  UI_DATE_TIME* dateTime = AsDateTime(Statement);
  UiRefreshText(dateTime->HiiHandle, &dateTime->Prompt, UiStatementImages(Statement));
  // The clock must be read before the comparison below, or a new reading would go unnoticed until
  // the next render.
  ReadClock(dateTime);
  // Zero-filled, so that comparing all four bytes also works for a time, which uses only three.
  UINT8 value[4] = {};
  const UINT8* current = UiDateTimeValue(dateTime);
  if (current != nullptr) CopyMem(value, current, UiDateTimeBytes(dateTime));
  const UINT8 focus = UiFocusedField(dateTime);
  if (!dateTime->Shown || CompareMem(value, dateTime->ShownValue, sizeof(value)) != 0 || focus != dateTime->ShownFocus) {
    UiReleaseStatementImages(Statement);
    CopyMem(dateTime->ShownValue, value, sizeof(value));
    dateTime->ShownFocus = focus;
    dateTime->Shown = TRUE;
  }
  if (mTextMode) {
    WriteTextLine(dateTime);
    return Statement->TextLine != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }
  if (UiStateImage(Statement, State)->Pixels != nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = DrawStateImage(dateTime, State);
  // A half-drawn image would otherwise be taken for a finished one by the cache test above.
  if (EFI_ERROR(status)) UiFreeBitmap(UiStateImage(Statement, State));
  return status;
}

EFI_STATUS EFIAPI CreateDateTime(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  // The date layout serves both opcodes, as a time opcode has the same fields.
  if (length < sizeof(EFI_IFR_DATE)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_DATE*>(Opcode);
  UI_DATE_TIME* dateTime = AsDateTime(UiAllocateStatement(sizeof(UI_DATE_TIME), Opcode[0]));
  if (dateTime == nullptr) return EFI_OUT_OF_RESOURCES;
  dateTime->Header.Flags = UI_STATEMENT_QUESTION;
  dateTime->Prompt.StringId = op->Question.Header.Prompt;
  dateTime->Flags = op->Flags;
  dateTime->HiiHandle = HiiHandle;
  dateTime->ShownFocus = UI_DT_NO_FOCUS;
  // Store id 0 selects the clock. A non-zero id whose store cannot be found is a different case:
  // the question then has no value at all.
  dateTime->ClockBacked = op->Question.VarStoreId == 0;
  if (!dateTime->ClockBacked) {
    dateTime->Storage = UiQuestionStorage(op->Question.VarStoreId, op->Question.VarStoreInfo.VarOffset,
                                          UiDateTimeBytes(dateTime), HiiHandle);
  }
  // This order matters: the field pointers need the storage found above, and ApplyDefault reads
  // the current value through them.
  PointFields(dateTime);
  ApplyDefault(dateTime, Opcode + length);
  *Statement = &dateTime->Header;
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyDateTime(UI_STATEMENT* Statement) {
  UI_DATE_TIME* dateTime = AsDateTime(Statement);
  UiResetText(&dateTime->Prompt);
  FreePool(dateTime->Prompt.Text);
  UiReleaseStatementHitId(&dateTime->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(dateTime);
}

EFI_STATUS EFIAPI RenderNormal(UI_STATEMENT* Statement) { return Render(Statement, UiStateNormal); }
EFI_STATUS EFIAPI RenderHover(UI_STATEMENT* Statement) { return Render(Statement, UiStateHovered); }
EFI_STATUS EFIAPI RenderSelected(UI_STATEMENT* Statement) { return Render(Statement, UiStateSelected); }

// Both classes share every operation; they have no help and no statement information.
constexpr UI_STATEMENT_CLASS kDateTimeOperations = {CreateDateTime, DestroyDateTime,    nullptr, RenderNormal, RenderHover,
                                                    RenderSelected, UiActivateDateTime, nullptr, nullptr};

}  // namespace

// Both names hold the same table. Date and time are told apart by the opcode in the statement
// header, through UiIsDate, and not by their class.
const UI_STATEMENT_CLASS mDateClass = kDateTimeOperations;
const UI_STATEMENT_CLASS mTimeClass = kDateTimeOperations;
