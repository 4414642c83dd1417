// Pictures of laid-out statements for a person to look at: the Main test form's visual page
// (subtitles, texts with and without help, check boxes in both states, links, an ordered
// list, a greyed question) as a PNG, and its text page as a text file, in the build directory.
#include <filesystem>
#include <fstream>

#include "platform/host/graphics/png_writer.h"
#include "setup_ui/draw/draw_mode.h"
#include "statement_env.h"

namespace statementtest {
namespace {

using StatementPictureTest = StatementTest;

const std::filesystem::path kOutput = VELK_STATEMENT_TEST_OUTPUT_DIR;

TEST_F(StatementPictureTest, GraphicsPage) {
  UI_FORM* form = MainForm(1);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->VisualPage.Pixels, nullptr);
  // White under the page, as the content area shows it.
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(size_t{form->VisualPage.Width} * form->VisualPage.Height,
                                                    UiPixel(0xFFFFFFFF));
  UI_BITMAP picture = {pixels.data(), form->VisualPage.Height, form->VisualPage.Width};
  UiBlendBitmap(&picture, &form->VisualPage, 0, 0);
  const auto path = kOutput / "statements.png";
  host::WritePng(path, pixels, picture.Width, picture.Height);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(StatementPictureTest, TextPage) {
  mTextMode = TRUE;
  UI_FORM* form = MainForm(1);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->TextPage, nullptr);
  std::ofstream out(kOutput / "statements.txt");
  for (UINT32 line = 0; line < form->TextLineCount; ++line) {
    const CHAR16* text = form->TextPage + size_t{line} * UI_FORM_TEXT_WIDTH;
    out << std::hex << form->TextAttributes[line] << std::dec << " |";
    for (UINT32 column = 0; column < UI_FORM_TEXT_WIDTH; ++column) out << static_cast<char>(text[column] < 0x80 ? text[column] : '?');
    out << "|\n";
  }
  EXPECT_GT(form->TextLineCount, 5u);
}

}  // namespace
}  // namespace statementtest
