// Pictures of the setup screen: the graphics screen with four tabs, a scrolled form in the
// content frame, the back control, the scroll column and the help button (PNG, read back
// and looked at), and the 80 x 25 text-mode frame (text file), both left in the build
// directory for a person to look at.
#include <fstream>
#include <vector>

#include "screen_test_env.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/draw/draw_mode.h"
#include "tests/graphics/picture_regions.h"

namespace screentest {
namespace {

constexpr UINT32 kLineHeight = 40;
constexpr UINT32 kLines = 16;

using ScreenPictureTest = ScreenTest;

TEST_F(ScreenPictureTest, GraphicsScreen) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  // A form page of text lines, the third one selected.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> visual(size_t{754} * kLines * kLineHeight), hits(visual.size());
  UI_BITMAP page = {visual.data(), kLines * kLineHeight, 754};
  UI_BITMAP hitPage = {hits.data(), kLines * kLineHeight, 754};
  for (UINT32 line = 0; line < kLines; ++line) {
    const bool selected = line == 2;
    const UI_COLOUR_PAIR colours = mScreen->StatementColours[selected ? 2 : 0];
    if (selected) UiFillRect(&page, line * kLineHeight, 0, kLineHeight, 754, colours.Background);
    std::u16string text = u"Setting number " + std::u16string(1, u'A' + line) + u"   Enabled";
    UI_TEXT label{};
    label.Text = text.data();
    ASSERT_EQ(UiRenderLabel(&label, {colours.Foreground, UI_COLOUR_CLEAR_WHITE}), EFI_SUCCESS);
    // Statement pictures are copied into the page with their alpha, as the form layout does.
    const UINT32 row = line * kLineHeight + (kLineHeight - label.Image.Height) / 2;
    if (selected) UiBlendBitmap(&page, &label.Image, row, 20);
    else UiCopyBitmap(&page, &label.Image, row, 20);
    UiResetText(&label);
  }
  UI_FORM_VIEW view = {&page, &hitPage, nullptr, nullptr, 0, 2};
  UINT64 offset = 60;
  UiDrawTabBar(kFormSets[0], kFormSets[2]);
  UiDrawContent(&view, &offset);
  UiNotePointerImage(600, 300, TRUE);
  UiPresentScreen(TRUE);
  const auto path = std::filesystem::path(VELK_SCREEN_TEST_OUTPUT_DIR) / "setup_screen.png";
  Env().graphics->SaveScreenshot(path);
  // Read back: the selected line, scrolled up by the offset, is the selection bar in the
  // content frame, from its first row to its last; the lines after it show their text on
  // white; the pointer is drawn where it was noted.
  const RgbImage png = ReadRgbPng(path);
  const uint32_t barTop = UI_CONTENT_RECT.Row + 2 * kLineHeight - static_cast<uint32_t>(offset);
  const uint32_t right = UI_CONTENT_RECT.Column + UI_CONTENT_RECT.Width - 3;
  EXPECT_NE(picture::At(png, right, barTop - 1), picture::kSelectionBlue);
  EXPECT_EQ(picture::At(png, right, barTop), picture::kSelectionBlue);
  EXPECT_EQ(picture::At(png, right, barTop + kLineHeight - 1), picture::kSelectionBlue);
  EXPECT_EQ(picture::At(png, right, barTop + kLineHeight), picture::kWhite);
  const picture::Rect bar = {UI_CONTENT_RECT.Column, barTop, UI_CONTENT_RECT.Column + 400, barTop + kLineHeight};
  EXPECT_GT(picture::CountNear(png, bar, picture::kWhite, 60), 200u) << "the selected line's white text";
  for (uint32_t line = 1; line <= 3; ++line) {
    const uint32_t top = barTop + line * kLineHeight;
    const picture::Rect text = {UI_CONTENT_RECT.Column, top, UI_CONTENT_RECT.Column + 400, top + kLineHeight};
    EXPECT_GT(picture::CountNear(png, text, picture::Rgb{0, 0, 0}, 100), 200u) << "line " << line << " after the bar";
  }
  EXPECT_GT(picture::CountNear(png, {600, 300, 608, 312}, picture::Rgb{0, 0, 0}, 60), 10u) << "the pointer";
}

TEST_F(ScreenPictureTest, TextScreen) {
  mTextMode = TRUE;
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  std::vector<CHAR16> text(size_t{24} * UI_TEXT_PAGE_WIDTH, u' ');
  std::vector<UINT64> attributes(24, UI_TEXT_ATTR_FORM);
  for (UINT32 line = 0; line < 24; ++line) {
    const std::u16string label = u"Setting number " + std::u16string(1, u'A' + line);
    std::copy(label.begin(), label.end(), text.begin() + line * UI_TEXT_PAGE_WIDTH);
    std::copy(label.begin(), label.begin() + 7, text.begin() + line * UI_TEXT_PAGE_WIDTH + 40);
  }
  UI_FORM_VIEW view = {nullptr, nullptr, text.data(), attributes.data(), 24, 1};
  UINT64 offset = 2;
  UiDrawTabBar(kFormSets[1], nullptr);
  UiDrawContent(&view, &offset);
  mTextConsole.Rows[4][0] = u'>';
  UiPresentScreen(FALSE);
  std::ofstream out(std::filesystem::path(VELK_SCREEN_TEST_OUTPUT_DIR) / "setup_screen.txt");
  const auto lines = Env().consoles->ScreenLines();
  for (const std::string& line : lines) out << line << "\n";
  EXPECT_EQ(lines.at(0).substr(0, 29), "  Main              >Advanced");
  EXPECT_EQ(lines.at(4).substr(0, 17), ">Setting number E");
}

}  // namespace
}  // namespace screentest
