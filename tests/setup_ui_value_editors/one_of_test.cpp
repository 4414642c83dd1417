// ONE_OF: the option list with the conditions inside it, the shown option, the pop-up's
// keys, commit and Esc, and the choice dialog of text mode. Main's "Mode" question holds
// SharedConfig.Mode (offset 1, 2 from the driver) with the options Off (0), Auto (1, hidden
// while SharedConfig.Enabled is 0) and On (2).
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/one_of.h"
#include "value_editor_env.h"

namespace valuetest {
namespace {

// Tests call Mode() first, because it sets form, which later lookups of option statements need.
// StoredMode() and Enabled() return references into the live store, so a write through them
// changes what the widget reads next.
class OneOfTest : public ValueEditorTest {
 protected:
  // The cast relies on a UI_ONE_OF starting with its UI_STATEMENT header.
  UI_ONE_OF* Mode() {
    form = MainForm(1);
    return reinterpret_cast<UI_ONE_OF*>(Find(form, EFI_IFR_ONE_OF_OP));
  }
  static EFI_STATUS Activate(UI_ONE_OF* oneOf) { return UiClassOf(&oneOf->Header)->Activate(&oneOf->Header); }
  // The value starts at column 44 of the text line, after the prompt. substr throws if the line is
  // shorter than that.
  static std::u16string ShownText(UI_ONE_OF* oneOf) { return Line(&oneOf->Header).substr(44, 33); }
  UINT8& StoredMode() { return Store(1)[1]; }
  UINT8& Enabled() { return Store(1)[0]; }
  UI_FORM* form = nullptr;
};

TEST_F(OneOfTest, ConditionInsideTheListHidesAnOption) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->OptionCount, 3u);
  EXPECT_EQ(mode->Value, 2u);
  EXPECT_EQ(UiOptionNumber(mode->Options[1]), 1u);
  Enabled() = 0;
  // The condition reads the store, so the list is built again after Enabled changes. Auto drops
  // out and On moves from Options[2] to Options[1].
  ASSERT_EQ(UiBuildOptionList(mode), EFI_SUCCESS);
  ASSERT_EQ(mode->OptionCount, 2u);
  EXPECT_EQ(UiOptionNumber(mode->Options[1]), 2u);
  // Index counts the hidden option too; the hidden one is marked.
  EXPECT_EQ(mode->Options[1]->Index, 2u);
  // Options no longer holds Auto, so it is looked up among the form's statements.
  UI_STATEMENT* auto_ = Find(form, EFI_IFR_ONE_OF_OPTION_OP, 1);
  EXPECT_EQ(reinterpret_cast<UI_OPTION*>(auto_)->OptionFlags & UI_OPTION_HIDDEN, UI_OPTION_HIDDEN);
}

TEST_F(OneOfTest, KeysMoveThroughVisibleOptionsAndWrap) {
  struct Case {
    const char* name;
    UINT8 enabled;
    UINT8 start;
    std::vector<Key> keys;
    UINT8 stored;
    bool told;
  };
  // In the Esc case 2 goes Down to 0 and Down to 1, yet 2 is in the store at the end and the
  // driver hears nothing. In the last case Enter on the unchanged option 1 still tells the driver,
  // so told follows Enter and not a difference in value.
  const Case cases[] = {
      {"down wraps to the first", 1, 2, {Down, Enter}, 0, true},
      {"up from the first wraps to the last", 1, 0, {Up, Enter}, 2, true},
      {"down through all", 1, 0, {Down, Down, Enter}, 2, true},
      {"a hidden option is skipped", 0, 0, {Down, Enter}, 2, true},
      {"esc restores", 1, 2, {Down, Down, Esc}, 2, false},
      {"other keys do nothing", 1, 1, {Char(u'x'), Enter}, 1, true},
  };
  for (const Case& c : cases) {
    UI_ONE_OF* mode = Mode();
    ASSERT_NE(mode, nullptr);
    // Both bytes are written after the form is fetched, so Activate has to work from the store as
    // it is now: with Enabled 0 and start 0, one Down must land on 2.
    Enabled() = c.enabled;
    StoredMode() = c.start;
    // Drops the callbacks of the previous case, which would otherwise add to the count below.
    driver->ClearCalls();
    Type(c.keys);
    ASSERT_EQ(Activate(mode), EFI_SUCCESS) << c.name;
    // A key left in the queue would be read by the next case.
    EXPECT_FALSE(KeysLeft()) << c.name;
    EXPECT_EQ(StoredMode(), c.stored) << c.name;
    const std::vector<FORM_SET_TEST_CALL> calls = ChangedCallbacks();
    ASSERT_EQ(calls.size(), c.told ? 1u : 0u) << c.name;
    if (c.told) {
      EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_NUM_SIZE_16) << c.name;
      // All 64 bits are compared, so stray bytes above the value would fail too.
      const UINT64 value = calls[0].Value.u64;
      EXPECT_EQ(value, c.stored) << c.name;
    }
  }
}

TEST_F(OneOfTest, CommitMarksTheChosenOption) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  Type({Down, Enter});
  ASSERT_EQ(Activate(mode), EFI_SUCCESS);
  // Down from On wraps to Off, so the mark must leave entry 2 as well as appear on entry 0.
  EXPECT_EQ(mode->Options[0]->OptionFlags & UI_OPTION_CHOSEN, UI_OPTION_CHOSEN);
  EXPECT_EQ(mode->Options[2]->OptionFlags & UI_OPTION_CHOSEN, 0);
}

TEST_F(OneOfTest, UnmatchedValueShowsTheFirstOptionAndIsKept) {
  mTextMode = TRUE;
  // 7 is none of the option values 0, 1 and 2. Showing Off in its place must not write 0 to the
  // store.
  StoredMode() = 7;
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(Line(&mode->Header).substr(0, 4), u"Mode");
  EXPECT_EQ(ShownText(mode).substr(0, 6), u"[Off] ");
  EXPECT_EQ(StoredMode(), 7);
  StoredMode() = 2;
  // The store was changed directly, so the line has to be rendered again before it is read.
  UiClassOf(&mode->Header)->RenderNormal(&mode->Header);
  EXPECT_EQ(ShownText(mode).substr(0, 5), u"[On] ");
}

TEST_F(OneOfTest, TextModeChoosesThroughTheChoiceDialog) {
  mTextMode = TRUE;
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  Dialogs().answer = 1;  // the second button: Auto
  ASSERT_EQ(Activate(mode), EFI_SUCCESS);
  ASSERT_EQ(Dialogs().choices.size(), 1u);
  // With all three options visible a button's index equals its option's value: answer 1 stores 1,
  // and default 2 means On.
  EXPECT_EQ(Dialogs().choices[0], (std::vector<std::u16string>{u"Off", u"Auto", u"On"}));
  EXPECT_EQ(Dialogs().lastDefault, 2);  // On, the stored value
  EXPECT_EQ(StoredMode(), 1);
  EXPECT_EQ(ShownText(mode).substr(0, 6), u"[Auto]");
  EXPECT_EQ(ChangedCallbacks().size(), 1u);
  // An escaped dialog changes nothing.
  Dialogs().answer = UI_CHOICE_NONE;
  Dialogs().answerStatus = EFI_ABORTED;
  Activate(mode);
  EXPECT_EQ(StoredMode(), 1);
  // The log was not cleared, so the one call is still the commit above.
  EXPECT_EQ(ChangedCallbacks().size(), 1u);
}

TEST_F(OneOfTest, BoxShowsTheStoredOptionInEveryState) {
  UI_ONE_OF* mode = Mode();
  ASSERT_NE(mode, nullptr);
  UI_STATEMENT* statement = &mode->Header;
  ASSERT_EQ(UiClassOf(statement)->RenderHover(statement), EFI_SUCCESS);
  ASSERT_EQ(UiClassOf(statement)->RenderSelected(statement), EFI_SUCCESS);
  EXPECT_FALSE(mode->TwoLines);
  EXPECT_GE(mode->BoxWidth, UI_ONE_OF_MIN_BOX_WIDTH + UI_ONE_OF_BOX_MARGIN);
  const UINT32 heights[] = {statement->NormalImage.Height, statement->HoverImage.Height,
                            statement->SelectedImage.Height};
  for (UINT32 height : heights) EXPECT_EQ(height, heights[0]);
  // Hit map: the first and last five rows are empty.
  const UI_BITMAP& hits = statement->HitMap;
  ASSERT_NE(hits.Pixels, nullptr);
  // Each index is a row number times Width, so column 0 is read: row 4 is the last empty one at
  // the top, row 5 the first filled one, and Height - 5 the first empty one at the bottom.
  EXPECT_EQ(UiPixelValue(hits.Pixels[size_t{4} * hits.Width]), 0u);
  EXPECT_EQ(UiPixelValue(hits.Pixels[size_t{5} * hits.Width]) & 0xFF, 38u);
  EXPECT_EQ(UiPixelValue(hits.Pixels[size_t{hits.Height - 5} * hits.Width]), 0u);
  // A new stored value releases the pictures.
  StoredMode() = 0;
  UiClassOf(statement)->RenderNormal(statement);
  // Only the normal picture was rendered again; a kept selected picture would still show On.
  EXPECT_EQ(statement->SelectedImage.Pixels, nullptr);
}

TEST_F(OneOfTest, FourByteValuesCompareAtFullWidth) {
  // A form of its own: a 4-byte ONE_OF over SharedConfig.Order (bytes 1 2 3 4, 0x04030201)
  // whose first option is 0x00000001 (equal in the low byte only) and second 0x04030201.
  const std::vector<std::vector<UINT8>> stream = {
      {EFI_IFR_ONE_OF_OP, 26, 2, 0, 3, 0, 0x24, 0x43, 1, 0, 4, 0, 0, EFI_IFR_NUMERIC_SIZE_4, 0, 0, 0, 0, 0, 0, 0, 0, 1,
       0, 0, 0},
      {EFI_IFR_ONE_OF_OPTION_OP, 10, 2, 0, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0x01, 0x00, 0x00, 0x00},
      {EFI_IFR_ONE_OF_OPTION_OP, 10, 3, 0, 0, EFI_IFR_TYPE_NUM_SIZE_32, 0x01, 0x02, 0x03, 0x04},
      {0x10, 2},
  };
  UI_FORM own = {};
  own.FormSet = UiFindFormSet(&statementtest::kMainFormSet);
  std::vector<UI_STATEMENT*> statements;
  for (const std::vector<UINT8>& op : stream) {
    UI_STATEMENT* statement = nullptr;
    ASSERT_EQ(UiCreateStatement(op.data(), own.FormSet->HiiHandle, &statement), EFI_SUCCESS);
    ASSERT_NE(statement, nullptr);
    statement->Form = &own;
    statements.push_back(statement);
    built.push_back(statement);
  }
  // The pointer is taken only after the last push_back, since a growing vector may move its
  // elements.
  own.Statements = statements.data();
  own.StatementCount = static_cast<UINT32>(statements.size());
  auto* choice = reinterpret_cast<UI_ONE_OF*>(statements[0]);
  mTextMode = TRUE;
  ASSERT_EQ(UiClassOf(statements[0])->RenderNormal(statements[0]), EFI_SUCCESS);
  ASSERT_EQ(choice->OptionCount, 2u);
  EXPECT_EQ(choice->Value, 0x04030201u);
  // A compare of the low byte alone would see 0x01 in both options and return index 0.
  EXPECT_EQ(UiFindOptionIndex(choice, choice->Value), 1u);
  // Down wraps to the first option, stored at all four bytes.
  mTextMode = FALSE;
  Type({Down, Enter});
  ASSERT_EQ(UiClassOf(statements[0])->Activate(statements[0]), EFI_SUCCESS);
  // Order lies at bytes 4 to 7. A one-byte write would leave 1 2 3 4 here, so the three zeros
  // prove the full width.
  EXPECT_EQ(std::vector<UINT8>(Store(1) + 4, Store(1) + 8), (std::vector<UINT8>{1, 0, 0, 0}));
}

}  // namespace
}  // namespace valuetest
