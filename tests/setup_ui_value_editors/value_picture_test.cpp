// Pictures of the value questions, read back and looked at (and left for a person to look
// at): the Main and Details forms' value questions in the three states, and the screen
// while the pop-up and the number and string editors are open.
#include <filesystem>

#include "platform/host/graphics/png_writer.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/statement_classes.h"
#include "tests/graphics/picture_regions.h"
#include "value_editor_env.h"

namespace valuetest {
namespace {

// VELK_VALUE_EDITOR_TEST_OUTPUT_DIR has to be defined by the build; each picture written below
// lands in that directory.
const std::filesystem::path kOutput = VELK_VALUE_EDITOR_TEST_OUTPUT_DIR;

// Stacks the images top to bottom on one white canvas. The first pass sizes it: heights add up and
// the widest image sets the width, so images 10 and 20 rows high give a 30-row canvas and start at
// rows 0 and 10. Narrower images leave white on their right.
void WriteOnWhite(const UI_BITMAP* images[], size_t count, const std::filesystem::path& path) {
  UINT32 height = 0, width = 0;
  for (size_t i = 0; i < count; ++i) {
    height += images[i]->Height;
    width = std::max(width, images[i]->Width);
  }
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels(size_t{width} * height, UiPixel(0xFFFFFFFF));
  UI_BITMAP picture = {pixels.data(), height, width};
  UINT32 row = 0;
  for (size_t i = 0; i < count; ++i) {
    UiBlendBitmap(&picture, images[i], row, 0);
    row += images[i]->Height;
  }
  host::WritePng(path, pixels, width, height);
}

class ValuePictureTest : public ValueEditorTest {};

TEST_F(ValuePictureTest, QuestionsInThreeStates) {
  std::vector<const UI_BITMAP*> images;
  UI_FORM* main = MainForm(1);
  UI_FORM* details = MainForm(2);
  UI_STATEMENT* statements[] = {Find(main, EFI_IFR_ONE_OF_OP), Find(main, EFI_IFR_NUMERIC_OP),
                                Find(details, EFI_IFR_NUMERIC_OP), Find(details, EFI_IFR_STRING_OP)};
  for (UI_STATEMENT* statement : statements) {
    ASSERT_NE(statement, nullptr);
    ASSERT_EQ(UiClassOf(statement)->RenderHover(statement), EFI_SUCCESS);
    ASSERT_EQ(UiClassOf(statement)->RenderSelected(statement), EFI_SUCCESS);
    images.insert(images.end(), {&statement->NormalImage, &statement->HoverImage, &statement->SelectedImage});
  }
  const auto path = kOutput / "value_questions.png";
  WriteOnWhite(images.data(), images.size(), path);
  // Read back: each state's line has its background at its right end (white, hover grey,
  // the selection blue), and its prompt and value stand out from it.
  const RgbImage png = ReadRgbPng(path);
  const picture::Rgb backgrounds[] = {picture::kWhite, picture::kHoverGrey, picture::kSelectionBlue};
  uint32_t top = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    const uint32_t bottom = top + images[i]->Height;
    const picture::Rgb background = backgrounds[i % 3];
    EXPECT_EQ(picture::At(png, images[i]->Width - 2, (top + bottom) / 2), background) << "image " << i;
    const uint32_t valueColumn = UiValueColumn(images[i]->Width);
    EXPECT_GT(picture::CountDiffering(png, {0, top, valueColumn, bottom}, background), 40u) << "prompt of image " << i;
    EXPECT_GT(picture::CountDiffering(png, {valueColumn, top, images[i]->Width, bottom}, background), 40u)
        << "value of image " << i;
    top = bottom;
  }
}

// Saves the display the first time the editor waits for a key.
EFI_INPUT_READ_KEY gRealReadKey = nullptr;
std::filesystem::path gShotPath;
// Stands in for ReadKeyStroke. The shot is taken before the key is passed on, while the editor is
// still open.
EFI_STATUS EFIAPI ReadKeyTakingShot(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  if (!gShotPath.empty()) {
    screentest::Env().graphics->SaveScreenshot(gShotPath);
    // An empty path disarms the hook, so further reads in the same editor don't overwrite the
    // picture.
    gShotPath.clear();
  }
  return gRealReadKey(This, Key);
}

TEST_F(ValuePictureTest, OpenEditors) {
  UI_FORM* main = MainForm(1);
  UI_FORM* details = MainForm(2);
  gRealReadKey = gST->ConIn->ReadKeyStroke;
  gST->ConIn->ReadKeyStroke = ReadKeyTakingShot;
  struct Shot {
    UI_FORM* form;
    UINT8 opcode;
    const char* file;
    bool dimmed;  // the editor dims the page behind the statement; the pop-up leaves it
  };
  for (const Shot& shot : {Shot{main, EFI_IFR_ONE_OF_OP, "one_of_popup.png", false},
                           Shot{details, EFI_IFR_NUMERIC_OP, "numeric_editor.png", true},
                           Shot{main, EFI_IFR_NUMERIC_OP, "numeric_editor_main.png", true},
                           Shot{details, EFI_IFR_STRING_OP, "string_editor.png", true}}) {
    UI_FORM_VIEW view = UiFormView(shot.form, 1);
    UINT64 scroll = 0;
    UiDrawContent(&view, &scroll);
    UI_STATEMENT* statement = Find(shot.form, shot.opcode);
    ASSERT_NE(statement, nullptr);
    gShotPath = kOutput / shot.file;
    Type({Esc});
    EXPECT_EQ(UiClassOf(statement)->Activate(statement), EFI_SUCCESS);
    // Read back: the edited statement's line is the selection bar; the page around it is
    // dimmed or not.
    const RgbImage png = ReadRgbPng(kOutput / shot.file);
    const uint32_t top = UI_CONTENT_RECT.Row + static_cast<uint32_t>(statement->PageRow);
    const uint32_t right = UI_CONTENT_RECT.Column + UI_CONTENT_RECT.Width - 3;
    EXPECT_EQ(picture::At(png, right, top), picture::kSelectionBlue) << shot.file;
    const picture::Rgb page = picture::At(png, right, UI_CONTENT_RECT.Row + UI_CONTENT_RECT.Height - 10);
    EXPECT_EQ(picture::Differs(page, picture::kWhite, 20), shot.dimmed) << shot.file;
  }
  gST->ConIn->ReadKeyStroke = gRealReadKey;
}

}  // namespace
}  // namespace valuetest
