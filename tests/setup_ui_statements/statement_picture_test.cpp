// Pictures of laid-out statements: the Main test form's visual page (subtitles, texts with
// and without help, check boxes in both states, links, an ordered list, a greyed question,
// dates and times) as a PNG that is read back and looked at, and its text page as a text
// file, both left in the build directory for a person to look at.
#include <filesystem>
#include <fstream>

#include "platform/host/graphics/png_writer.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/statement_classes.h"
#include "statement_env.h"
#include "tests/graphics/picture_regions.h"
#include "uefi/ifr.h"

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
  // Read back: every drawn statement shows on its line, and dates and times show their
  // values right of the prompt.
  const RgbImage png = ReadRgbPng(path);
  ASSERT_EQ(png.width, picture.Width);
  ASSERT_EQ(png.height, picture.Height);
  size_t values = 0;
  for (UINT32 i = 0; i < form->StatementCount; ++i) {
    const UI_STATEMENT* statement = form->Statements[i];
    if (statement->NormalImage.Pixels == nullptr || statement->PageRow < 0) continue;
    const uint32_t top = static_cast<uint32_t>(statement->PageRow);
    const picture::Rect line = {0, top, png.width, top + statement->NormalImage.Height};
    EXPECT_GT(picture::CountDiffering(png, line, picture::kWhite), 20u) << "statement " << i << " at row " << top;
    if (statement->Opcode == EFI_IFR_DATE_OP || statement->Opcode == EFI_IFR_TIME_OP) {
      const picture::Rect value = {UiValueColumn(png.width), line.top, line.right, line.bottom};
      EXPECT_GT(picture::CountDiffering(png, value, picture::kWhite), 80u) << "the value of statement " << i;
      ++values;
    }
  }
  EXPECT_GE(values, 4u) << "the form's dates and times";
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
