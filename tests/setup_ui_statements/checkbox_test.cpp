// Check boxes: the stored byte decides the picture and the text-mode mark; activating one
// toggles the byte, calls its driver with CHANGING and shows the new state at once.
#include "setup_ui/core/screen.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "statement_env.h"
#include "uefi/ifr.h"

namespace statementtest {
namespace {

class CheckBoxTest : public StatementTest {
 protected:
  // The "Feature enabled" box of the Main form: SharedConfig.Enabled (offset 0), interactive.
  UI_STATEMENT* EnabledBox() {
    form = MainForm(1);
    UI_FORM_SET* formSet = UiFindFormSet(&kMainFormSet);
    UINT64 size = 0;
    stored = UiFindStorageBuffer(1, formSet->HiiHandle, &size);
    EXPECT_NE(stored, nullptr);
    return Find(form, EFI_IFR_CHECKBOX_OP);
  }
  // Pixels of the box's blue (the checked picture) in the left part of an image.
  static size_t BluePixels(const UI_BITMAP& image) {
    size_t count = 0;
    for (UINT32 row = 0; row < image.Height; ++row)
      for (UINT32 column = 0; column < 40 && column < image.Width; ++column)
        if ((UiPixelValue(image.Pixels[size_t{row} * image.Width + column]) & 0xFFFFFF) == 0x0096D6) ++count;
    return count;
  }
  void ExpectOneChangingCallback() {
    const std::vector<FORM_SET_TEST_CALL> calls = Callbacks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Action, EFI_BROWSER_ACTION_CHANGING);
    EXPECT_NE(calls[0].QuestionId, 0);
    EXPECT_EQ(calls[0].Type, 0);
    const UINT64 value = calls[0].Value.u64;  // packed field
    EXPECT_EQ(value, 0u);
  }

  UI_FORM* form = nullptr;
  UINT8* stored = nullptr;
};

TEST_F(CheckBoxTest, StoredOneTogglesToZeroWithChangingCallback) {
  UI_STATEMENT* box = EnabledBox();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(*stored, 1);  // the driver's value
  ASSERT_NE(box->NormalImage.Pixels, nullptr);
  EXPECT_GT(BluePixels(box->NormalImage), 20u);
  ASSERT_NE(box->HitMap.Pixels, nullptr);
  EXPECT_EQ(box->HitMap.Height, box->NormalImage.Height);
  EXPECT_EQ(UiPixelValue(box->HitMap.Pixels[5]) & 0xFF, 38u);

  ASSERT_EQ(UiClassOf(box)->Activate(box), EFI_SUCCESS);
  EXPECT_EQ(*stored, 0);
  ExpectOneChangingCallback();
  // The unchecked picture is shown at once, without another render.
  EXPECT_EQ(BluePixels(box->NormalImage), 0u);
  EXPECT_EQ(box->GreyedImage.Pixels, nullptr);

  ASSERT_EQ(UiClassOf(box)->Activate(box), EFI_SUCCESS);
  EXPECT_EQ(*stored, 1);
  EXPECT_GT(BluePixels(box->NormalImage), 20u);
}

TEST_F(CheckBoxTest, TextModeMarkFollowsTheStore) {
  mTextMode = TRUE;
  UI_STATEMENT* box = EnabledBox();
  ASSERT_NE(box, nullptr);
  const std::u16string checked = Line(box);
  EXPECT_EQ(checked.substr(0, 15), u"Feature enabled");
  EXPECT_EQ(checked.substr(15, 29), std::u16string(29, u' '));
  EXPECT_EQ(checked.substr(44, 3), u"[X]");
  ASSERT_EQ(UiClassOf(box)->Activate(box), EFI_SUCCESS);
  EXPECT_EQ(*stored, 0);
  EXPECT_EQ(Line(box).substr(44, 3), u"[ ]");
  ExpectOneChangingCallback();
  // The console shows the new mark at once.
  bool shown = false;
  for (const auto& row : mTextConsole.Rows) {
    const std::u16string text(row, UI_TEXT_COLUMNS);
    const size_t at = text.find(u"Feature enabled");
    if (at != std::u16string::npos) shown = text.substr(at + 44, 3) == u"[ ]";
  }
  EXPECT_TRUE(shown);
}

TEST_F(CheckBoxTest, StatementInfoNamesTheStore) {
  UI_STATEMENT* box = EnabledBox();
  UI_STATEMENT_INFO info{};
  ASSERT_EQ(UiGetStatementInfo(box, &info), EFI_SUCCESS);
  ASSERT_NE(info.StorageName, nullptr);
  EXPECT_EQ(std::u16string(info.StorageName), u"SharedConfig");
  EXPECT_EQ(info.StorageGuid, FORM_SET_TEST_STORE_GUID);
  gBS->FreePool(info.StorageName);
}

}  // namespace
}  // namespace statementtest
