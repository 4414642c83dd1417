/*
 * Checks how a UI_TEXT follows the platform string named by its StringId. Each test sets a fake
 * HII string, calls UiRefreshText and then looks at the string, the raster and the image. An equal
 * string leaves everything alone, while a changed one drops the rendering and the owner's cached
 * pictures. The fixture owns the text object, and its string is freed at the end of each test.
 */
#include "draw_test_env.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/draw/text_refresh.h"

namespace drawtest {
namespace {

class TextRefreshTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    TestFont(2, 4).Install();
    text_.StringId = 5;
  }
  void TearDown() override {
    UiResetText(&text_);
    // UiResetText releases the rendering but leaves Text in place, so the string needs its own
    // release.
    FreePool(text_.Text);
    DrawTest::TearDown();
  }
  UI_TEXT text_ = {};
};

TEST_F(TextRefreshTest, TakesTheStringAndKeepsItWhileItIsUnchanged) {
  SetHiiString(5, u"Boot Order");
  ASSERT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_SUCCESS);
  ASSERT_NE(text_.Text, nullptr);
  EXPECT_EQ(StrCmp(text_.Text, u"Boot Order"), 0);
  // The address is compared later, since equal characters alone would not tell a kept buffer from
  // a fresh copy.
  const CHAR16* kept = text_.Text;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = UiPixel(0xFF000000);
  ASSERT_EQ(UiRenderText(&text_, &black, &black, nullptr, FALSE, 4), EFI_SUCCESS);
  ASSERT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_SUCCESS);
  EXPECT_EQ(text_.Text, kept) << "an equal string is dropped";
  EXPECT_NE(text_.Image.Pixels, nullptr) << "and the rendering stays";
}

TEST_F(TextRefreshTest, ChangedStringResetsTheTextAndReleasesTheOwnersPictures) {
  SetHiiString(5, u"Boot Order");
  ASSERT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_SUCCESS);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = UiPixel(0xFF000000);
  ASSERT_EQ(UiRenderText(&text_, &black, &black, nullptr, FALSE, 4), EFI_SUCCESS);
  // Real allocations go into the owner, so that the null pointers checked below can only come from
  // the refresh.
  UI_STATE_IMAGES images = {};
  ASSERT_EQ(UiAllocateBitmap(&images.NormalImage, 2, 2), EFI_SUCCESS);
  ASSERT_EQ(UiAllocateBitmap(&images.HitMap, 2, 2), EFI_SUCCESS);
  images.TextLine = static_cast<CHAR16*>(AllocateZeroPool(160));

  SetHiiString(5, u"Startreihenfolge");  // the platform language changed
  ASSERT_EQ(UiRefreshText(FakeHiiHandle(), &text_, &images), EFI_SUCCESS);
  EXPECT_EQ(StrCmp(text_.Text, u"Startreihenfolge"), 0);
  EXPECT_EQ(text_.Raster, nullptr);
  EXPECT_EQ(text_.Image.Pixels, nullptr);
  EXPECT_EQ(images.NormalImage.Pixels, nullptr);
  EXPECT_EQ(images.HitMap.Pixels, nullptr);
  EXPECT_EQ(images.TextLine, nullptr);
}

TEST_F(TextRefreshTest, MissingStringOrIdKeepsTheOldText) {
  EXPECT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(text_.Text, nullptr);
  SetHiiString(5, u"Old");
  ASSERT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_SUCCESS);
  // An empty string counts as missing: the refresh reports EFI_NOT_FOUND and "Old" survives.
  SetHiiString(5, u"");
  EXPECT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(StrCmp(text_.Text, u"Old"), 0);
  text_.StringId = 0;
  EXPECT_EQ(UiRefreshText(FakeHiiHandle(), &text_, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiRefreshText(FakeHiiHandle(), nullptr, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace drawtest
