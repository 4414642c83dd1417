// STRING: the stored text after the prompt, typing within MaxSize, Backspace, Esc
// restoring the store, Enter storing and telling the driver, and the text-mode dialog.
#include <cstring>

#include "setup_ui/draw/draw_mode.h"
#include "value_editor_env.h"

namespace valuetest {
namespace {

class StringTest : public ValueEditorTest {
 protected:
  // MainConfig.Label: eight characters at offset 2, "Velk" from the driver.
  std::u16string Label() {
    CHAR16 text[9] = {};
    std::memcpy(text, Store(2) + 2, 16);
    return text;
  }
  UI_STATEMENT* LabelQuestion() {
    UI_FORM* form = MainForm(2);
    return Find(form, EFI_IFR_STRING_OP);
  }
};

TEST_F(StringTest, TypingStopsAtMaxSizeAndEnterStores) {
  UI_STATEMENT* label = LabelQuestion();
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(Label(), u"Velk");
  Type({Backspace, Char(u'a'), Char(u'1'), Char(u'2'), Char(u'3'), Char(u'4'), Char(u'5'), Char(0x7F), Enter});
  ASSERT_EQ(UiClassOf(label)->Activate(label), EFI_SUCCESS);
  // "Vel" + "a12345" is nine characters: the ninth is refused, 0x7F is ignored.
  EXPECT_EQ(Label(), u"Vela1234");
  EXPECT_FALSE(KeysLeft());
}

TEST_F(StringTest, MaxSizeFourRefusesTheFifthAndEscRestores) {
  UI_FORM* form = MainForm(2);
  UI_STATEMENT* string = String(form, 4, EFI_IFR_FLAG_CALLBACK);
  ASSERT_NE(string, nullptr);
  Type({Char(u'X'), Esc});
  ASSERT_EQ(UiClassOf(string)->Activate(string), EFI_SUCCESS);
  EXPECT_EQ(Label(), u"Velk");
  EXPECT_TRUE(ChangedCallbacks().empty());
  Type({Backspace, Backspace, Char(u'a'), Char(u'b'), Char(u'c'), Enter});
  ASSERT_EQ(UiClassOf(string)->Activate(string), EFI_SUCCESS);
  // A full field keeps the characters after it: no terminator is written past four.
  EXPECT_EQ(std::u16string(reinterpret_cast<const CHAR16*>(Store(2) + 2), 4), u"Veab");
  const std::vector<FORM_SET_TEST_CALL> calls = ChangedCallbacks();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].QuestionId, 0x4322);
  EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_STRING);
}

TEST_F(StringTest, ShorterTextIsTerminated) {
  UI_STATEMENT* label = LabelQuestion();
  ASSERT_NE(label, nullptr);
  Type({Backspace, Backspace, Backspace, Enter});
  ASSERT_EQ(UiClassOf(label)->Activate(label), EFI_SUCCESS);
  EXPECT_EQ(Label(), u"V");
}

TEST_F(StringTest, TextModeUsesTheInputDialog) {
  mTextMode = TRUE;
  UI_STATEMENT* label = LabelQuestion();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Line(label).substr(0, 5), u"Label");
  EXPECT_EQ(Line(label).substr(44, 6), u"[Velk]");
  Dialogs().typed = u"Setup";
  ASSERT_EQ(UiClassOf(label)->Activate(label), EFI_SUCCESS);
  EXPECT_EQ(Dialogs().lastMaxLength, 8);
  EXPECT_EQ(Label(), u"Setup");
  EXPECT_EQ(Line(label).substr(44, 7), u"[Setup]");
  // A dialog that is left leaves the store alone.
  Dialogs().answerStatus = EFI_ABORTED;
  UiClassOf(label)->Activate(label);
  EXPECT_EQ(Label(), u"Setup");
}

TEST_F(StringTest, PictureFollowsTheStore) {
  UI_STATEMENT* label = LabelQuestion();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(label->NormalImage.Pixels, nullptr);
  ASSERT_NE(label->HitMap.Pixels, nullptr);
  // The hit area is the prompt only.
  const UI_BITMAP& hits = label->HitMap;
  EXPECT_EQ(UiPixelValue(hits.Pixels[hits.Width + 1]) & 0xFF, 38u);
  EXPECT_EQ(UiPixelValue(hits.Pixels[hits.Width + hits.Width - 1]), 0u);
  const UI_STATEMENT_CLASS* statementClass = UiClassOf(label);
  ASSERT_EQ(statementClass->RenderSelected(label), EFI_SUCCESS);
  Store(2)[2] = u'W';
  ASSERT_EQ(statementClass->RenderNormal(label), EFI_SUCCESS);
  EXPECT_EQ(label->SelectedImage.Pixels, nullptr);  // released: the text changed
}

TEST_F(StringTest, DefaultOpcodeFillsAQuestionWithoutStore) {
  mTextMode = TRUE;
  UsePrompt(u"Factory");
  const UINT16 text = promptId;
  promptId = 2;
  // Store 99 does not exist; the DEFAULT after the question names the text (cut to MaxSize 5).
  const std::vector<UINT8> op = {EFI_IFR_STRING_OP, 16, 2, 0, 3, 0, 0x25, 0x43, 99, 0, 0, 0, 0, 0, 5, 0,
                                 EFI_IFR_DEFAULT_OP, 7, 0, 0, EFI_IFR_TYPE_STRING, static_cast<UINT8>(text),
                                 static_cast<UINT8>(text >> 8)};
  UI_STATEMENT* string = Build(MainForm(2), op);
  ASSERT_NE(string, nullptr);
  ASSERT_EQ(UiClassOf(string)->RenderNormal(string), EFI_SUCCESS);
  EXPECT_EQ(Line(string).substr(44, 7), u"[Facto]");
}

}  // namespace
}  // namespace valuetest
