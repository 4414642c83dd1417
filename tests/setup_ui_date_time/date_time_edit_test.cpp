// The DATE and TIME editor driven by keys in text mode: stepping within the limits, the
// focus moving over the shown fields, the month's length, Esc and Enter for stored and
// clock-backed values, and the default of an unset stored value.
#include <cstring>

#include "date_time_env.h"
#include "lib/globals.h"
#include "setup_ui/draw/draw_mode.h"

namespace datetimetest {
namespace {

// Drives the editor through its text mode and gives the tests direct access to the stored bytes,
// so a start value can be set and a result read without passing through the code under test.
class DateTimeEditTest : public DateTimeTest {
 protected:
  void SetUp() override {
    DateTimeTest::SetUp();
    mTextMode = TRUE;
  }
  void StoreDate(UINT16 year, UINT8 month, UINT8 day) {
    const EFI_HII_DATE date = {year, month, day};
    // Copying bytes works at any offset in the shared buffer, whatever its alignment.
    std::memcpy(Shared() + kDateOffset, &date, sizeof(date));
  }
  EFI_HII_DATE StoredDateValue() {
    EFI_HII_DATE date;
    std::memcpy(&date, Shared() + kDateOffset, sizeof(date));
    return date;
  }
  void StoreTime(UINT8 hour, UINT8 minute, UINT8 second) {
    const EFI_HII_TIME time = {hour, minute, second};
    std::memcpy(Shared() + kTimeOffset, &time, sizeof(time));
  }
  // Hour, minute and second are one byte each, which makes the three bytes comparable as a vector.
  std::vector<UINT8> StoredTimeValue() { return {Shared() + kTimeOffset, Shared() + kTimeOffset + 3}; }
};

TEST_F(DateTimeEditTest, TextLines) {
  UI_DATE_TIME* date = StoredDate();
  UI_DATE_TIME* time = StoredTime();
  ASSERT_NE(date, nullptr);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(Value(&date->Header), u"[ 03/ 14/ 2026]");
  // The time is padded with two spaces to the 15 characters of the date line.
  EXPECT_EQ(Value(&time->Header), u"[ 10: 20: 30]  ");
  // The clock-backed pair shows the clock; a focused field is marked.
  UI_DATE_TIME* clock = ClockTime();
  ASSERT_EQ(UiClassOf(&clock->Header)->RenderNormal(&clock->Header), EFI_SUCCESS);
  EXPECT_EQ(Value(&clock->Header), u"[ 08: 30: 00]  ");
  // Fields count in display order, so 1 is the day. The mark replaces the space before the field
  // and the line keeps its length.
  UiFocusField(date, 1);
  ASSERT_EQ(UiClassOf(&date->Header)->RenderNormal(&date->Header), EFI_SUCCESS);
  EXPECT_EQ(Value(&date->Header), u"[ 03/>14/ 2026]");
  UiFocusField(date, UI_DT_NO_FOCUS);
}

TEST_F(DateTimeEditTest, StoredTimeKeys) {
  struct Case {
    const char* what;
    UINT8 start[3];
    std::vector<Key> keys;
    std::vector<UINT8> expected;
  };
  // Every key list ends in Enter or Esc, the keys that finish an edit; the others step a value,
  // move the focus or, like the digit, do nothing.
  const Case cases[] = {
      {"Up grows the hour", {10, 20, 30}, {Up, Up, Enter}, {12, 20, 30}},
      {"Right then Down steps the minute", {10, 20, 30}, {Right, Down, Enter}, {10, 19, 30}},
      {"Tab moves on like Right", {10, 20, 30}, {Tab, Tab, Up, Enter}, {10, 20, 31}},
      {"Left from the first field reaches the last", {10, 20, 30}, {Left, Down, Enter}, {10, 20, 29}},
      {"Right from the last field comes back to the first", {10, 20, 30}, {Right, Right, Right, Up, Enter}, {11, 20, 30}},
      {"Up on minute 59 does nothing", {10, 59, 30}, {Right, Up, Enter}, {10, 59, 30}},
      {"no wrap-around below 0", {0, 0, 0}, {Down, Right, Down, Enter}, {0, 0, 0}},
      {"hour stops at 23", {22, 0, 0}, {Up, Up, Up, Enter}, {23, 0, 0}},
      {"Esc puts the starting value back", {10, 20, 30}, {Up, Right, Down, Esc}, {10, 20, 30}},
      {"digits are not typed", {10, 20, 30}, {{0, u'5'}, Enter}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    StoreTime(c.start[0], c.start[1], c.start[2]);
    // The keys are queued first because Activate runs the whole edit before it returns.
    Type(c.keys);
    EXPECT_EQ(Activate(StoredTime()), EFI_SUCCESS) << c.what;
    EXPECT_EQ(StoredTimeValue(), c.expected) << c.what;
    // The focus must be gone after both ways of leaving, Enter and Esc.
    EXPECT_EQ(UiFocusedField(StoredTime()), UI_DT_NO_FOCUS) << c.what;
  }
}

TEST_F(DateTimeEditTest, StoredDateKeysAndMonthLength) {
  struct Case {
    const char* what;
    EFI_HII_DATE start;
    std::vector<Key> keys;
    EFI_HII_DATE expected;
  };
  // Start values are written year, month, day, but the focus runs month, day, year: one Right
  // reaches the day and one Left the year. Leap years follow the full rule, so 2100 has 28 days in
  // February and 2000 has 29. Both years lie outside the stepping range 2010 to 2097 and are kept,
  // since only the day is stepped. In the last case the day has gone from 31 to 28 to 27 before
  // Esc brings back January 31.
  const Case cases[] = {
      {"Down on month 1 does nothing", {2026, 1, 5}, {Down, Enter}, {2026, 1, 5}},
      {"February 2024 has 29 days", {2024, 2, 27}, {Right, Up, Up, Up, Up, Enter}, {2024, 2, 29}},
      {"February 2100 has 28", {2100, 2, 27}, {Right, Up, Up, Up, Enter}, {2100, 2, 28}},
      {"February 2000 has 29", {2000, 2, 27}, {Right, Up, Up, Up, Enter}, {2000, 2, 29}},
      {"April has 30", {2026, 4, 29}, {Right, Up, Up, Enter}, {2026, 4, 30}},
      {"the year stops at 2097", {2096, 5, 1}, {Left, Up, Up, Up, Enter}, {2097, 5, 1}},
      {"the year stops at 2010", {2011, 5, 1}, {Left, Down, Down, Enter}, {2010, 5, 1}},
      // January 31 moved to February keeps no impossible day once the focus moves on.
      {"the day follows a shorter month", {2026, 1, 31}, {Up, Right, Enter}, {2026, 2, 28}},
      {"an impossible stored day is limited on Enter", {2025, 2, 31}, {Enter}, {2025, 2, 28}},
      {"Esc restores the stored date", {2026, 1, 31}, {Up, Right, Down, Esc}, {2026, 1, 31}},
  };
  for (const Case& c : cases) {
    StoreDate(c.start.Year, c.start.Month, c.start.Day);
    Type(c.keys);
    EXPECT_EQ(Activate(StoredDate()), EFI_SUCCESS) << c.what;
    const EFI_HII_DATE date = StoredDateValue();
    EXPECT_EQ(date.Year, c.expected.Year) << c.what;
    EXPECT_EQ(date.Month, c.expected.Month) << c.what;
    EXPECT_EQ(date.Day, c.expected.Day) << c.what;
  }
}

TEST_F(DateTimeEditTest, OutOfRangeStoredValueIsNeverMovedFurtherOut) {
  StoreTime(30, 70, 0);  // written by someone else: beyond every limit
  // Up on a value above its limit changes nothing, neither raising it nor pulling it in.
  Type({Up, Right, Up, Enter});
  EXPECT_EQ(Activate(StoredTime()), EFI_SUCCESS);
  EXPECT_EQ(StoredTimeValue(), (std::vector<UINT8>{30, 70, 0}));
  // One Down brings each field straight to its limit, 30 to 23 and 70 to 59, instead of to 29 and
  // 69.
  Type({Down, Right, Down, Enter});
  EXPECT_EQ(Activate(StoredTime()), EFI_SUCCESS);
  EXPECT_EQ(StoredTimeValue(), (std::vector<UINT8>{23, 59, 0}));
}

TEST_F(DateTimeEditTest, ClockTimeReachesTheClockOnlyOnEnter) {
  UI_DATE_TIME* time = ClockTime();
  // The edit reaches 09:31 on screen, and Esc must leave the clock at 08:30.
  Type({Up, Right, Up, Esc});
  EXPECT_EQ(Activate(time), EFI_SUCCESS);
  EFI_TIME now = Clock();
  EXPECT_EQ(now.Hour, 8);
  EXPECT_EQ(now.Minute, 30);

  Type({Up, Right, Up, Enter});
  EXPECT_EQ(Activate(time), EFI_SUCCESS);
  now = Clock();
  EXPECT_EQ(now.Hour, 9);
  EXPECT_EQ(now.Minute, 31);
  // Only the time fields are replaced in what the clock reports, so the date survives the write.
  EXPECT_EQ(now.Year, 2026);  // the date is kept
  EXPECT_EQ(now.Day, 1);
  // A stored question never touches the clock.
  Type({Up, Enter});
  EXPECT_EQ(Activate(StoredTime()), EFI_SUCCESS);
  EXPECT_EQ(Clock().Hour, 9);
}

TEST_F(DateTimeEditTest, ClockDateKeepsTheTime) {
  // 2024 is a leap year, so one step up from February 28 is valid and gives the 29th.
  SetClock(2024, 2, 28, 23, 15, 0);
  Type({Right, Up, Enter});
  EXPECT_EQ(Activate(ClockDate()), EFI_SUCCESS);
  const EFI_TIME now = Clock();
  EXPECT_EQ(now.Year, 2024);
  EXPECT_EQ(now.Month, 2);
  EXPECT_EQ(now.Day, 29);
  EXPECT_EQ(now.Hour, 23);
  EXPECT_EQ(now.Minute, 15);
}

// The service table holds plain function pointers, which cannot capture a local, so the call is
// recorded in a variable at namespace scope.
bool setTimeCalled = false;
EFI_STATUS EFIAPI FailingGetTime(EFI_TIME*, EFI_TIME_CAPABILITIES*) { return EFI_DEVICE_ERROR; }
EFI_STATUS EFIAPI RecordingSetTime(EFI_TIME*) {
  setTimeCalled = true;
  return EFI_SUCCESS;
}

TEST_F(DateTimeEditTest, ClockReadFailureOnEnterIsReturnedAndNothingIsSet) {
  setTimeCalled = false;
  EFI_RUNTIME_SERVICES* services = gRT;
  const auto realGetTime = services->GetTime;
  const auto realSetTime = services->SetTime;
  UI_DATE_TIME* time = ClockTime();
  // Rendered while the clock still answers; the failing functions go in only afterwards.
  ASSERT_EQ(UiClassOf(&time->Header)->RenderNormal(&time->Header), EFI_SUCCESS);
  services->GetTime = FailingGetTime;
  services->SetTime = RecordingSetTime;
  Type({Up, Enter});
  const EFI_STATUS status = Activate(time);
  // Put back before any check, so that the Clock call below and later tests see the real
  // functions.
  services->GetTime = realGetTime;
  services->SetTime = realSetTime;
  EXPECT_EQ(status, EFI_DEVICE_ERROR);
  // Enter has to read the clock before it writes, and a failed read must end there, or a time
  // without a valid date would be set.
  EXPECT_FALSE(setTimeCalled);
  EXPECT_EQ(Clock().Hour, 8);
}

TEST_F(DateTimeEditTest, TimeWithoutSeconds) {
  // The second argument picks the value's source: 0 is the clock, 1 the shared storage, and an
  // unknown number neither of them.
  UI_DATE_TIME* time = Build(0x1B, 0, 0, EFI_QF_TIME_SECOND_SUPPRESS);
  ASSERT_NE(time, nullptr);
  ASSERT_EQ(UiClassOf(&time->Header)->RenderNormal(&time->Header), EFI_SUCCESS);
  EXPECT_EQ(Value(&time->Header), u"[ 08: 30]      ");
  // Right on the minutes goes back to the hours.
  Type({Right, Right, Up, Enter});
  EXPECT_EQ(Activate(time), EFI_SUCCESS);
  EXPECT_EQ(Clock().Hour, 9);
  EXPECT_EQ(Clock().Minute, 30);
}

TEST_F(DateTimeEditTest, DefaultForAnUnsetStoredValue) {
  struct Case {
    const char* what;
    UINT8 opcode;
    std::vector<UINT8> stored;
    std::vector<UINT8> defaultValue;
    std::vector<UINT8> expected;
  };
  // Dates are laid out as a little-endian year, then month and day: 0xEA, 0x07 is 0x07EA = 2026. A
  // date is unset as soon as its day is 0, whereas a time is unset only when all three bytes are
  // 0.
  const Case cases[] = {
      {"an all-zero date takes the default", 0x1A, {0, 0, 0, 0}, {0xEA, 0x07, 6, 15}, {0xEA, 0x07, 6, 15}},
      {"a date without a day takes the default", 0x1A, {0xEA, 0x07, 3, 0}, {0xEA, 0x07, 6, 15}, {0xEA, 0x07, 6, 15}},
      {"a set date is kept", 0x1A, {0xEA, 0x07, 3, 14}, {0xEA, 0x07, 6, 15}, {0xEA, 0x07, 3, 14}},
      {"an all-zero time takes the default", 0x1B, {0, 0, 0}, {7, 45, 0}, {7, 45, 0}},
      {"10:00:00 is a time, kept", 0x1B, {10, 0, 0}, {7, 45, 0}, {10, 0, 0}},
  };
  for (const Case& c : cases) {
    const UINT32 offset = c.opcode == 0x1A ? kDateOffset : kTimeOffset;
    // The stored bytes must be in place before Build, because the default is applied while the
    // statement is created.
    std::memcpy(Shared() + offset, c.stored.data(), c.stored.size());
    ASSERT_NE(Build(c.opcode, 1, static_cast<UINT16>(offset), 0, c.defaultValue), nullptr) << c.what;
    EXPECT_EQ(std::vector<UINT8>(Shared() + offset, Shared() + offset + c.expected.size()), c.expected) << c.what;
  }
}

TEST_F(DateTimeEditTest, MissingValueAndMissingStatement) {
  // A store the form set does not have: neither storage nor clock.
  UI_DATE_TIME* orphan = Build(0x1A, 77, 0, 0);
  ASSERT_NE(orphan, nullptr);
  const EFI_TIME before = Clock();
  EXPECT_EQ(Activate(orphan), EFI_NOT_FOUND);
  EXPECT_EQ(Clock().Day, before.Day);
  EXPECT_EQ(UiStatementClass(0x1A)->Activate(nullptr), EFI_INVALID_PARAMETER);
  // Too short an opcode builds nothing.
  const UINT8 shortOpcode[] = {0x1A, 0x80 | 6, 0, 0, 0, 0};
  UI_STATEMENT* statement = nullptr;
  EXPECT_EQ(UiCreateStatement(shortOpcode, nullptr, &statement), EFI_UNSUPPORTED);
  EXPECT_EQ(statement, nullptr);
}

}  // namespace
}  // namespace datetimetest
