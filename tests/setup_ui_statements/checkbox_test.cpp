// Check boxes: the stored byte decides the picture and the text-mode mark; activating one
// toggles the byte, calls its driver with CHANGING and shows the new state at once.
#include <algorithm>
#include <string>
#include <utility>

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

// The pixel as the page shows it: blended onto the page's white.
UINT32 Shown(const UI_BITMAP& image, UINT32 row, UINT32 column) {
  const UINT32 pixel = UiPixelValue(image.Pixels[size_t{row} * image.Width + column]);
  const UINT32 alpha = pixel >> 24;
  UINT32 shown = 0;
  for (UINT32 shift = 0; shift < 24; shift += 8) {
    const UINT32 value = (pixel >> shift) & 0xFF;
    shown |= ((value * alpha + 0xFF * (255 - alpha)) / 255) << shift;
  }
  return shown;
}

bool Differs(UINT32 a, UINT32 b) {
  for (UINT32 shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 40 || d < -40) return true;
  }
  return false;
}

TEST_F(CheckBoxTest, EveryImageShowsTheWholeBoxOfItsState) {
  UI_STATEMENT* box = EnabledBox();
  ASSERT_NE(box, nullptr);
  for (UINT8 checked : {1, 0}) {
    if (*stored != checked) {
      ASSERT_EQ(UiClassOf(box)->Activate(box), EFI_SUCCESS);
    }
    ASSERT_EQ(*stored, checked);
    for (const auto& [image, state] : {std::pair{&box->NormalImage, "normal"}, std::pair{&box->HoverImage, "hovered"},
                                       std::pair{&box->SelectedImage, "selected"}}) {
      ASSERT_NE(image->Pixels, nullptr) << state;
      const std::string name = std::string(checked ? "checked " : "unchecked ") + state;
      const UINT32 background = Shown(*image, 0, image->Width - 1);
      // The box's rows and columns: every pixel at the line's start that stands out.
      UINT32 top = image->Height, bottom = 0, left = image->Width, right = 0, filled = 0;
      for (UINT32 row = 0; row < image->Height; ++row)
        for (UINT32 column = 0; column < 32; ++column) {
          if (!Differs(Shown(*image, row, column), background)) continue;
          top = std::min(top, row);
          bottom = std::max(bottom, row + 1);
          left = std::min(left, column);
          right = std::max(right, column + 1);
          ++filled;
        }
      ASSERT_LT(top, bottom) << name << ": no box";
      EXPECT_EQ(bottom - top, mScreen->CheckBoxFrames[checked].Height) << name << ": the box is whole";
      // The bottom edge is closed: its lowest row stands out along most of the box.
      UINT32 edge = 0;
      for (UINT32 column = left; column < right; ++column)
        edge += Differs(Shown(*image, bottom - 1, column), background) || Differs(Shown(*image, bottom - 2, column), background);
      EXPECT_GE(edge, (right - left) * 2 / 3) << name << ": closed at the bottom";
      if (checked) {
        EXPECT_GT(filled, (bottom - top) * (right - left) / 2) << name << ": a filled box that stands out";
        const UINT32 fill = Shown(*image, top + 3, left + 3);
        UINT32 tick = 0;
        for (UINT32 row = top + 3; row + 3 < bottom; ++row)
          for (UINT32 column = left + 3; column + 3 < right; ++column) tick += Differs(Shown(*image, row, column), fill);
        EXPECT_GT(tick, 20u) << name << ": the tick";
      }
    }
  }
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
