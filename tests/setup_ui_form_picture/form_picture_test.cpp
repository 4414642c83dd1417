// The Main test form (subtitles, texts with and without help, check boxes in both states,
// links, an ordered list, a greyed question, dates and times) on the setup screen: the
// screenshot (form_graphics.png, also for a person to look at) shows the display, its check
// boxes whole and its date and time values; form_text.txt holds the 25 console lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form_picture_platform.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/widgets/statement_classes.h"
#include "tests/graphics/picture_regions.h"
#include "uefi/ifr.h"

namespace formpicture {
namespace {

const std::filesystem::path kOutput = VELK_FORM_PICTURE_OUTPUT_DIR;

// The screenshot read back shows the display pixel for pixel.
void ExpectScreenshotOfTheDisplay(FormPicturePlatform& platform, const RgbImage& png) {
  const host::GraphicsOutput& output = platform.Graphics().Output();
  ASSERT_EQ(png.width, output.Current().width);
  ASSERT_EQ(png.height, output.Current().height);
  const auto pixels = output.Pixels();
  size_t differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const picture::Rgb shown = {png.rgb[i * 3], png.rgb[i * 3 + 1], png.rgb[i * 3 + 2]};
    differing += shown != picture::Rgb{pixels[i].Red, pixels[i].Green, pixels[i].Blue};
  }
  EXPECT_EQ(differing, 0u);
}

// The statements of Opcode on the screen, as rows of the screenshot: [top, bottom).
std::vector<picture::Rect> ShownLines(const UI_FORM* form, UINT8 opcode, UINT64 scrollOffset) {
  std::vector<picture::Rect> lines;
  for (UINT32 i = 0; i < form->StatementCount; ++i) {
    const UI_STATEMENT* statement = form->Statements[i];
    if (statement->Opcode != opcode || statement->NormalImage.Pixels == nullptr) continue;
    const INT64 top = INT64{UI_CONTENT_RECT.Row} + statement->PageRow - static_cast<INT64>(scrollOffset);
    if (top < UI_CONTENT_RECT.Row || top + statement->NormalImage.Height > UI_CONTENT_RECT.Row + UI_CONTENT_RECT.Height)
      continue;
    lines.push_back({UI_CONTENT_RECT.Column, static_cast<uint32_t>(top), UI_CONTENT_RECT.Column + UI_CONTENT_RECT.Width,
                     static_cast<uint32_t>(top) + statement->NormalImage.Height});
  }
  return lines;
}

// Every check box shows its whole box (24 rows) at the start of its line.
void ExpectWholeCheckBoxes(const RgbImage& png, const UI_FORM* form, UINT64 scrollOffset) {
  const std::vector<picture::Rect> lines = ShownLines(form, EFI_IFR_CHECKBOX_OP, scrollOffset);
  EXPECT_GE(lines.size(), 3u);
  for (const picture::Rect& line : lines) {
    const picture::Rect start = {line.left, line.top, line.left + 32, line.bottom};
    const std::optional<picture::Rect> box = picture::BoundsOfDiffering(png, start, picture::kWhite, 20);
    ASSERT_TRUE(box.has_value()) << "check box at row " << line.top;
    EXPECT_EQ(box->Height(), mScreen->CheckBoxFrames[0].Height) << "check box at row " << line.top;
  }
}

// Every date and time shows its value right of the prompt.
void ExpectDateAndTimeValues(const RgbImage& png, const UI_FORM* form, UINT64 scrollOffset) {
  size_t shown = 0;
  for (UINT8 opcode : {EFI_IFR_DATE_OP, EFI_IFR_TIME_OP}) {
    for (const picture::Rect& line : ShownLines(form, opcode, scrollOffset)) {
      const picture::Rect value = {line.left + UiValueColumn(line.Width()), line.top, line.right, line.bottom};
      EXPECT_GT(picture::CountDiffering(png, value, picture::kWhite), 80u) << "value at row " << line.top;
      ++shown;
    }
  }
  EXPECT_GE(shown, 4u);
}

// The first check box (checked) is on the display with its check-box picture left of the
// prompt, and its hit code is on the screen's hit buffer: the form was laid out with the
// screen's pictures and drawn into the content area.
void ExpectCheckBoxPictureShown(FormPicturePlatform& platform, const UI_FORM* form) {
  const UI_STATEMENT* checkBox = nullptr;
  for (UINT32 i = 0; i < form->StatementCount && checkBox == nullptr; ++i)
    if (form->Statements[i]->Opcode == EFI_IFR_CHECKBOX_OP) checkBox = form->Statements[i];
  ASSERT_NE(checkBox, nullptr);
  ASSERT_NE(checkBox->HitMap.Pixels, nullptr);
  const UINT32 top = UI_CONTENT_RECT.Row + static_cast<UINT32>(checkBox->PageRow);
  const UINT32 middle = top + checkBox->NormalImage.Height / 2;
  EXPECT_EQ(UiPixelValue(mScreen->HitBuffer.Pixels[size_t{middle} * mScreen->HitBuffer.Width + UI_CONTENT_RECT.Column]),
            UiPixelValue(checkBox->HitMap.Pixels[size_t{checkBox->HitMap.Height / 2} * checkBox->HitMap.Width]));

  const host::GraphicsOutput& output = platform.Graphics().Output();
  const auto pixels = output.Pixels();
  size_t coloured = 0;  // neither white nor grey: the blue of the checked picture
  for (UINT32 row = top; row < top + checkBox->NormalImage.Height; ++row) {
    for (UINT32 column = UI_CONTENT_RECT.Column + 4; column < UI_CONTENT_RECT.Column + 24; ++column) {
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = pixels.at(size_t{row} * output.Current().width + column);
      if (p.Blue > p.Red + 64) ++coloured;
    }
  }
  EXPECT_GT(coloured, 20u);
}

TEST(FormPictureTest, GraphicsScreenIsSavedAtDesignSize) {
  // The page is taller than the content area: its top, and its end with the links.
  for (const auto& [offset, name] : {std::pair<UINT64, const char*>{0, "form_graphics.png"},
                                     std::pair<UINT64, const char*>{~UINT64{0}, "form_graphics_end.png"}}) {
    FormPicturePlatform platform(DisplayKind::Graphics);
    UI_FORM* form = platform.ShowMainForm(offset);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->VisualPage.Pixels, nullptr);
    ASSERT_GT(form->VisualPage.Height, UI_CONTENT_RECT.Height);
    EXPECT_EQ(platform.ScrollOffset(), offset == 0 ? 0 : form->VisualPage.Height - UI_CONTENT_RECT.Height);
    if (offset == 0) ExpectCheckBoxPictureShown(platform, form);
    const auto path = kOutput / name;
    std::filesystem::remove(path);
    platform.Graphics().SaveScreenshot(path);
    const RgbImage png = ReadRgbPng(path);
    EXPECT_EQ(png.width, 1024u) << name;
    EXPECT_EQ(png.height, 768u) << name;
    ExpectScreenshotOfTheDisplay(platform, png);
    if (offset == 0) {
      ExpectWholeCheckBoxes(png, form, platform.ScrollOffset());
    } else {
      ExpectDateAndTimeValues(png, form, platform.ScrollOffset());
    }
  }
}

TEST(FormPictureTest, TextPageShowsThePromptsInTheFormRows) {
  FormPicturePlatform platform(DisplayKind::TextConsole);
  UI_FORM* form = platform.ShowMainForm();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->TextPage, nullptr);
  const std::vector<std::string> lines = platform.Consoles().ScreenLines();
  ASSERT_EQ(lines.size(), 25u);
  {
    std::ofstream out(kOutput / "form_text.txt");
    for (const std::string& line : lines) out << line << '\n';
  }

  // The row of the first line holding Text, or -1.
  auto rowOf = [&](const std::string& text) {
    for (size_t row = 0; row < lines.size(); ++row)
      if (lines[row].find(text) != std::string::npos) return static_cast<int>(row);
    return -1;
  };
  // Each shown statement on a form row, in its row attribute: selectable black, plain blue,
  // greyed dark grey (0: not checked here).
  struct Shown {
    const char* prompt;
    UINT64 attribute;
  };
  const host::TextScreen& screen = platform.Consoles().Screen();
  for (const Shown& shown : {Shown{"General", 0x71}, Shown{"Firmware version 1.0", 0},
                             Shown{"A note without help", 0x71}, Shown{"Feature enabled", 0x70},
                             Shown{"Shown while not hidden", 0x71}, Shown{"Option A", 0x70}, Shown{"Option B", 0x78},
                             Shown{"Boot order", 0x70}, Shown{"Actions", 0x71}, Shown{"[Details]", 0x70},
                             Shown{"[Advanced options]", 0x70}, Shown{"[Switch language]", 0x70},
                             Shown{"[Save and go back]", 0x70}}) {
    const int row = rowOf(shown.prompt);
    EXPECT_GE(row, 2) << shown.prompt;
    EXPECT_LE(row, 21) << shown.prompt;
    if (row >= 0 && shown.attribute != 0) {
      EXPECT_EQ(screen.At(2, row).attribute, shown.attribute) << shown.prompt;
    }
  }
  EXPECT_EQ(rowOf("Option C"), -1) << "built after the form's DISABLE_IF";
  EXPECT_EQ(lines[0].substr(0, 6), " >Main");

  // Check marks at page columns 44 to 46, one console column further right.
  for (const auto& [prompt, mark] : {std::pair<const char*, const char*>{"Feature enabled", "[X]"},
                                     std::pair<const char*, const char*>{"Option B", "[ ]"}}) {
    const int row = rowOf(prompt);
    ASSERT_GE(row, 0) << prompt;
    EXPECT_EQ(lines[row].substr(45, 3), mark) << prompt;
  }
}

}  // namespace
}  // namespace formpicture
