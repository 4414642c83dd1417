// The Main test form (subtitles, texts with and without help, check boxes in both states,
// links, an ordered list, a greyed question) on the setup screen, saved for a person to look
// at: form_graphics.png of the display, form_text.txt of the 25 console lines.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "form_picture_platform.h"
#include "setup_ui/draw/bitmap.h"
#include "uefi/ifr.h"

namespace formpicture {
namespace {

const std::filesystem::path kOutput = VELK_FORM_PICTURE_OUTPUT_DIR;

// Width and height from a PNG's IHDR chunk.
std::array<UINT32, 2> PngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (!in) return {0, 0};
  auto big = [&](size_t at) {
    return UINT32{head[at]} << 24 | UINT32{head[at + 1]} << 16 | UINT32{head[at + 2]} << 8 | head[at + 3];
  };
  return {big(16), big(20)};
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
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(PngSize(path), (std::array<UINT32, 2>{1024, 768})) << name;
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
