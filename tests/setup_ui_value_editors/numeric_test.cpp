// NUMERIC: the key steps within the limits, the shown text, the range messages, and the
// editor writing to the store, restoring on Esc and telling the driver on Enter.
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/numeric.h"
#include "setup_ui/widgets/statement_classes.h"
#include "value_editor_env.h"

namespace valuetest {
namespace {

constexpr UINT64 kMax64 = ~0ull;

// Builds a numeric with no question or store behind it, enough for the key and text functions.
// Width counts bytes, and everything not set here stays zero.
UI_NUMERIC Limits(UINT64 minimum, UINT64 maximum, UINT64 step, BOOLEAN hex = FALSE, UINT8 width = 2) {
  UI_NUMERIC numeric = {};
  numeric.Minimum = minimum;
  numeric.Maximum = maximum;
  numeric.Step = step;
  numeric.Width = width;
  numeric.Display = hex ? EFI_IFR_DISPLAY_UINT_HEX : EFI_IFR_DISPLAY_UINT_DEC;
  return numeric;
}

TEST(NumericKeys, StepsTypingAndErasingKeepTheLimits) {
  struct Case {
    const char* name;
    UI_NUMERIC numeric;
    UINT64 start;
    Key key;
    UI_NUMERIC_STEP step;
    UINT64 end;
  };
  // A step is cut at the limit: 18 plus 5 becomes 20, and a further step at 20 is ignored. A digit
  // is appended in the current radix, so 4 and '3' give 43, while 5 and '3' would give 53, over
  // 50, and leave the value alone. Backspace divides by the radix and then raises to the minimum:
  // 7 becomes 0, then 5. Enter on 0 also raises to 5 but reports UiNumericBelowMinimum instead of
  // a commit.
  const Case cases[] = {
      {"up to the maximum", Limits(10, 20, 5), 18, Up, UiNumericChanged, 20},
      {"up at the maximum", Limits(10, 20, 5), 20, Char(u'+'), UiNumericIgnored, 20},
      {"down by a step", Limits(10, 20, 5), 20, Down, UiNumericChanged, 15},
      {"down to the minimum", Limits(10, 20, 5), 12, Char(u'_'), UiNumericChanged, 10},
      {"down at the minimum", Limits(10, 20, 5), 10, Char(u'-'), UiNumericIgnored, 10},
      {"digit over the maximum", Limits(0, 50, 1), 5, Char(u'3'), UiNumericAboveMaximum, 5},
      {"digit within", Limits(0, 50, 1), 4, Char(u'3'), UiNumericChanged, 43},
      {"backspace under the minimum", Limits(5, 50, 1), 7, Backspace, UiNumericChanged, 5},
      {"backspace", Limits(0, 500, 1), 123, Backspace, UiNumericChanged, 12},
      {"hex letter", Limits(0, 0xFFFF, 1, TRUE), 0xF, Char(u'a'), UiNumericChanged, 0xFA},
      {"hex capital", Limits(0, 0xFFFF, 1, TRUE), 0x1, Char(u'C'), UiNumericChanged, 0x1C},
      {"hex backspace", Limits(0, 0xFFFF, 1, TRUE), 0x1C, Backspace, UiNumericChanged, 0x1},
      {"decimal ignores letters", Limits(0, 0xFFFF, 1), 7, Char(u'a'), UiNumericIgnored, 7},
      {"other keys", Limits(0, 100, 1), 7, Char(u'x'), UiNumericIgnored, 7},
      {"enter", Limits(5, 100, 1), 7, Enter, UiNumericCommit, 7},
      {"enter under the minimum", Limits(5, 100, 1), 0, Enter, UiNumericBelowMinimum, 5},
      {"esc", Limits(5, 100, 1), 9, Esc, UiNumericCancel, 9},
      // 64-bit values near the top: a step or a digit must not wrap around.
      {"step past 2^64", Limits(0, kMax64, 5, FALSE, 8), kMax64 - 2, Up, UiNumericChanged, kMax64},
      {"step under 0", Limits(0, kMax64, 5, FALSE, 8), 2, Down, UiNumericChanged, 0},
      {"hex digit to 2^64 - 1", Limits(0, kMax64, 1, TRUE, 8), kMax64 >> 4, Char(u'F'), UiNumericChanged, kMax64},
      {"hex digit past 2^64", Limits(0, kMax64, 1, TRUE, 8), kMax64, Char(u'0'), UiNumericAboveMaximum, kMax64},
      {"decimal digit past 2^64", Limits(0, kMax64, 1, FALSE, 8), 1844674407370955161ull, Char(u'6'),
       UiNumericAboveMaximum, 1844674407370955161ull},
  };
  // In the last decimal case, 1844674407370955161 times 10 plus 6 is exactly 2^64, which would
  // wrap to 0 and look like a valid value. The overflow therefore has to be detected before the
  // result is compared with the maximum.
  for (const Case& c : cases) {
    UINT64 value = c.start;
    const EFI_INPUT_KEY key = {c.key.scan, c.key.character};
    EXPECT_EQ(UiNumericKey(&c.numeric, &value, key), c.step) << c.name;
    EXPECT_EQ(value, c.end) << c.name;
  }
}

TEST(NumericText, FieldWidthAndRadix) {
  struct Case {
    UI_NUMERIC numeric;
    UINT64 value;
    const char16_t* text;
  };
  // Hex is padded with zeros to two digits per byte. Decimal is padded with spaces to the digits
  // of the largest value of that width: 3 for one byte (255), 5 for two (65535) and 20 for eight.
  const Case cases[] = {
      {Limits(0, 0, 1, TRUE, 2), 255, u"00FF"},
      {Limits(0, 0, 1, TRUE, 1), 10, u"0A"},
      {Limits(0, 0, 1, TRUE, 8), 0xABC, u"0000000000000ABC"},
      {Limits(0, 0, 1, FALSE, 1), 7, u"  7"},
      {Limits(0, 0, 1, FALSE, 2), 1000, u" 1000"},
      {Limits(0, 0, 1, FALSE, 8), kMax64, u"18446744073709551615"},
  };
  for (const Case& c : cases) {
    CHAR16 text[24] = {};
    // The size is passed in bytes, not characters. The 24 elements leave room for 20 digits and
    // the terminator.
    UiFormatNumeric(&c.numeric, c.value, text, sizeof(text));
    EXPECT_EQ(std::u16string(text), c.text);
  }
}

class NumericTest : public ValueEditorTest {
 protected:
  // The value takes bytes 2 and 3 of the store, low byte first, so 7 is stored as 07 00.
  UINT16 Level() { return static_cast<UINT16>(Store(1)[2] | Store(1)[3] << 8); }
  UI_STATEMENT* LevelQuestion() {
    form = MainForm(1);
    return Find(form, EFI_IFR_NUMERIC_OP);
  }
  UI_FORM* form = nullptr;
};

TEST_F(NumericTest, RangeMessagesNameTheLimit) {
  UI_FORM* main = MainForm(1);
  UI_STATEMENT* hex = Numeric(main, 2, 1, EFI_IFR_DISPLAY_UINT_HEX, 0, 0x10, 0x1FF, 1);
  UI_STATEMENT* dec = Numeric(main, 2, 1, 0, 0, 3, 1000, 1);
  ASSERT_NE(hex, nullptr);
  ASSERT_NE(dec, nullptr);
  auto message = [](UI_STATEMENT* statement, BOOLEAN maximum) {
    // The message is a pool string owned by the caller, so it is copied before being freed. The
    // cast requires a numeric statement.
    CHAR16* text = UiNumericLimitMessage(reinterpret_cast<UI_NUMERIC*>(statement), maximum);
    std::u16string result = text != nullptr ? text : u"";
    gBS->FreePool(text);
    return result;
  };
  EXPECT_EQ(message(hex, TRUE), u"Maximum Value =  0x01FF");
  EXPECT_EQ(message(hex, FALSE), u"Minimum Value =  0x0010");
  EXPECT_EQ(message(dec, TRUE), u"Maximum Value =  1000");
}

TEST_F(NumericTest, EditorWritesEachStepAndKeepsItOnEnter) {
  UI_STATEMENT* level = LevelQuestion();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(Level(), 7);
  // Keys are queued before Activate, which then reads them until the edit ends. Two steps take 7
  // to 9, and the typed 4 makes it 94.
  Type({Up, Up, Char(u'4'), Enter});
  ASSERT_EQ(UiClassOf(level)->Activate(level), EFI_SUCCESS);
  EXPECT_EQ(Level(), 94);
  EXPECT_FALSE(KeysLeft());
  // Level has no callback flag: the driver hears nothing.
  EXPECT_TRUE(ChangedCallbacks().empty());
  EXPECT_TRUE(Dialogs().messages.empty());
}

TEST_F(NumericTest, EscRestoresTheStartingValue) {
  UI_STATEMENT* level = LevelQuestion();
  ASSERT_NE(level, nullptr);
  // The value goes from 7 to 8 and then 81. Because each step is written to the store at once, Esc
  // has to write the old 7 back.
  Type({Up, Char(u'1'), Esc});
  ASSERT_EQ(UiClassOf(level)->Activate(level), EFI_SUCCESS);
  EXPECT_EQ(Level(), 7);
  EXPECT_FALSE(KeysLeft());
}

TEST_F(NumericTest, RefusedDigitShowsTheMaximumAndEnterBelowTheMinimumRaisesIt) {
  UI_FORM* main = MainForm(1);
  // One byte at SharedConfig.Mode (offset 1, holding 2), 10..50, with a callback.
  UI_STATEMENT* numeric = Numeric(main, 1, 0, 0, EFI_IFR_FLAG_CALLBACK, 10, 50, 1);
  ASSERT_NE(numeric, nullptr);
  Type({Char(u'9'), Char(u'9'), Enter});  // 29 is taken, 299 refused
  ASSERT_EQ(UiClassOf(numeric)->Activate(numeric), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[1], 29);
  // Writing to the store directly bypasses the editor's limits. One Enter then raises 3 to 10,
  // shows the minimum message and still reports the new value to the driver.
  Store(1)[1] = 3;  // a stored value under the minimum
  Type({Enter});
  ASSERT_EQ(UiClassOf(numeric)->Activate(numeric), EFI_SUCCESS);
  EXPECT_EQ(Store(1)[1], 10);
  ASSERT_EQ(Dialogs().messages.size(), 2u);
  EXPECT_EQ(Dialogs().messages[0], u"Maximum Value =  50");
  EXPECT_EQ(Dialogs().messages[1], u"Minimum Value =  10");
  const std::vector<FORM_SET_TEST_CALL> calls = ChangedCallbacks();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].QuestionId, 0x4321);
  EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_NUM_SIZE_8);
  // The values are copied out first because EXPECT_EQ binds references, which a packed 64-bit
  // member may not allow. Reading a one-byte question through u64 also shows that the upper bytes
  // are zero.
  const UINT64 first = calls[0].Value.u64, second = calls[1].Value.u64;
  EXPECT_EQ(first, 29u);
  EXPECT_EQ(second, 10u);
}

TEST_F(NumericTest, TextModeShowsTheValueInBracketsAndEditsThere) {
  mTextMode = TRUE;
  UI_STATEMENT* level = LevelQuestion();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Line(level).substr(0, 5), u"Level");
  // The brackets enclose the five-character decimal field of a two-byte value, hence seven
  // characters from column 44.
  EXPECT_EQ(Line(level).substr(44, 7), u"[    7]");
  Type({Down, Enter});
  ASSERT_EQ(UiClassOf(level)->Activate(level), EFI_SUCCESS);
  EXPECT_EQ(Level(), 6);
  EXPECT_EQ(Line(level).substr(44, 7), u"[    6]");
}

TEST_F(NumericTest, StatesHaveTheirBackgroundsAndTheHitMapCoversTheLine) {
  UI_STATEMENT* level = LevelQuestion();
  ASSERT_NE(level, nullptr);
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(level);
  // Only the hover and selected pictures are requested here. The normal one must already exist by
  // the time the loop below looks at it.
  ASSERT_EQ(statementClass->RenderHover(level), EFI_SUCCESS);
  ASSERT_EQ(statementClass->RenderSelected(level), EFI_SUCCESS);
  const UI_BITMAP* images[] = {&level->NormalImage, &level->HoverImage, &level->SelectedImage};
  const UINT32 corners[] = {0x00000000, 0xFFC8C8C8, 0xFF0096D6};
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(images[i]->Pixels, nullptr);
    EXPECT_EQ(images[i]->Width, UiStatementWidth());
    // The sample is the last pixel of row 0, at the right edge of the line, where the background
    // shows.
    EXPECT_EQ(UiPixelValue(images[i]->Pixels[images[i]->Width - 1]), corners[i]) << i;
  }
  const UI_BITMAP& hits = level->HitMap;
  ASSERT_NE(hits.Pixels, nullptr);
  EXPECT_EQ(UiPixelValue(hits.Pixels[0]), 0u);                          // row 0 stays empty
  EXPECT_EQ(UiPixelValue(hits.Pixels[hits.Width + hits.Width - 1]) & 0xFF, 38u);  // row 1, last column
  // A new stored value is drawn at the next render.
  Store(1)[2] = 8;
  // The store now holds 8 while the earlier pictures were drawn for 7. Rendering the normal state
  // must drop the selected picture, or selecting the line would bring back the old number.
  ASSERT_EQ(statementClass->RenderNormal(level), EFI_SUCCESS);
  EXPECT_EQ(level->SelectedImage.Pixels, nullptr);
}

}  // namespace
}  // namespace valuetest
