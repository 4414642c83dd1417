// Links and actions of the Main test form: "Details" (form 2), "Advanced options" (form 5
// of the Advanced form set), and the action 0x1002 whose driver asks to submit.
#include <algorithm>

#include "lib/hii.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/statement_classes.h"
#include "statement_env.h"
#include "uefi/ifr.h"

namespace statementtest {
namespace {

constexpr EFI_GUID kAdvancedFormSet = {0x227569FC, 0xDB0F, 0x41CC, {0x9F, 0x99, 0x7F, 0xC9, 0x35, 0x3F, 0xB2, 0xC8}};

class RefTest : public StatementTest {
 protected:
  UI_STATEMENT* Link(UINT32 index) {
    form = MainForm(1);
    UiResetNavigation();
    EXPECT_EQ(UiNavigateTo(form, &kMainFormSet), EFI_SUCCESS);
    return Find(form, EFI_IFR_REF_OP, index);
  }
  std::vector<FORM_SET_TEST_CALL> AllCalls() {
    std::vector<FORM_SET_TEST_CALL> calls;
    for (UINT32 i = 0; i < driver->GetCallCount(); ++i) calls.push_back(*driver->GetCall(i));
    return calls;
  }
  UI_FORM* form = nullptr;
};

TEST_F(RefTest, LinkPushesItsFormAndPopsBackToOneOnTheStack) {
  UI_STATEMENT* details = Link(0);
  ASSERT_NE(details, nullptr);
  ASSERT_EQ(UiClassOf(details)->Activate(details), EFI_SUCCESS);
  ASSERT_EQ(mNavDepth, 2u);
  EXPECT_EQ(mNavStack[2].FormId, 2);
  EXPECT_EQ(UiCurrentForm()->FormId, 2);
  // The form set's driver was asked to retrieve first, with the link's value type.
  const std::vector<FORM_SET_TEST_CALL> calls = Callbacks();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Action, EFI_BROWSER_ACTION_RETRIEVE);
  EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_REF);
  // A link to a form already on the stack pops back to it instead of pushing it again.
  ASSERT_EQ(UiClassOf(details)->Activate(details), EFI_SUCCESS);
  EXPECT_EQ(mNavDepth, 2u);
  EXPECT_EQ(mNavStack[2].FormId, 2);
}

TEST_F(RefTest, LinkIntoAnotherFormSet) {
  UI_STATEMENT* advanced = Link(1);
  ASSERT_NE(advanced, nullptr);
  ASSERT_EQ(UiClassOf(advanced)->Activate(advanced), EFI_SUCCESS);
  ASSERT_EQ(mNavDepth, 2u);
  EXPECT_EQ(mNavStack[2].FormId, 5);
  EXPECT_EQ(mNavStack[2].FormSetGuid, kAdvancedFormSet);
}

TEST_F(RefTest, ActionCallsItsDriverAndStaysOnItsForm) {
  UI_STATEMENT* submit = Link(3);
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->Opcode, EFI_IFR_REF_OP);
  ASSERT_EQ(UiClassOf(submit)->Activate(submit), EFI_SUCCESS);
  const std::vector<FORM_SET_TEST_CALL> calls = AllCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Kind, FormSetTestCallback);
  EXPECT_EQ(calls[0].Action, EFI_BROWSER_ACTION_RETRIEVE);
  EXPECT_EQ(calls[0].Type, EFI_IFR_TYPE_ACTION);
  EXPECT_EQ(calls[1].Kind, FormSetTestRouteConfig);  // its question-config string
  EXPECT_EQ(calls[2].Kind, FormSetTestCallback);
  EXPECT_EQ(calls[2].Action, EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(calls[2].QuestionId, 0x1002);
  EXPECT_EQ(calls[2].Type, EFI_IFR_TYPE_ACTION);
  EXPECT_EQ(mNavDepth, 1u);  // submitting goes back, never below the first level
  EXPECT_EQ(UiCurrentForm()->FormId, 1);
}

TEST_F(RefTest, TextModeLineAndPicture) {
  mTextMode = TRUE;
  UI_STATEMENT* details = Link(0);
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(Line(details).substr(0, 10), u"[Details] ");
  mTextMode = FALSE;
  UiReleaseFormSets();
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  details = Link(0);
  ASSERT_NE(details, nullptr);
  // The framed prompt is the clickable part; the help icon after it opens the help.
  const UI_BITMAP& hits = details->HitMap;
  ASSERT_NE(hits.Pixels, nullptr);
  EXPECT_EQ(UiPixelValue(hits.Pixels[0]), 0u);
  EXPECT_EQ(UiPixelValue(hits.Pixels[size_t{hits.Height / 2} * hits.Width + 5]) & 0xFF, 38u);
  bool helpPart = false;
  for (UINT32 i = 0; i < hits.Width * hits.Height; ++i) helpPart |= (UiPixelValue(hits.Pixels[i]) & 0xFF) == 46;
  EXPECT_TRUE(helpPart);
}

TEST_F(RefTest, APromptWiderThanTheRowWrapsAndKeepsItsHelpIcon) {
  UI_STATEMENT* details = Link(0);
  ASSERT_NE(details, nullptr);
  const UINT32 oneLine = details->NormalImage.Height;
  UI_STATEMENT_INFO info = {};
  ASSERT_EQ(UiGetStatementInfo(details, &info), EFI_SUCCESS);
  std::u16string prompt;
  for (int i = 0; i < 12; ++i) prompt += u"Update the firmware ";
  ASSERT_NE(HiiSetString(form->FormSet->HiiHandle, info.PromptId, prompt.c_str(), nullptr), 0);
  ASSERT_EQ(UiClassOf(details)->RenderNormal(details), EFI_SUCCESS);
  const UI_BITMAP& image = details->NormalImage;
  const UI_BITMAP& hits = details->HitMap;
  ASSERT_NE(hits.Pixels, nullptr);
  EXPECT_GT(image.Height, 2 * oneLine) << "the prompt takes several lines";
  EXPECT_EQ(image.Width, UiStatementWidth());
  // The help icon is placed whole inside the row, and the prompt ends before it.
  UINT32 helpLeft = hits.Width, helpRight = 0, bodyRight = 0;
  for (UINT32 row = 0; row < hits.Height; ++row) {
    for (UINT32 column = 0; column < hits.Width; ++column) {
      const UINT32 part = UiPixelValue(hits.Pixels[size_t{row} * hits.Width + column]) & 0xFF;
      if (part == 46) helpLeft = std::min(helpLeft, column), helpRight = std::max(helpRight, column);
      if (part == 38) bodyRight = std::max(bodyRight, column);
    }
  }
  ASSERT_LT(helpLeft, hits.Width) << "no help icon";
  EXPECT_LT(helpRight + 1, hits.Width);
  EXPECT_LT(bodyRight, helpLeft);
}

}  // namespace
}  // namespace statementtest
