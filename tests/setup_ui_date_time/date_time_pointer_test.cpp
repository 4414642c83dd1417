// The DATE and TIME statements in graphics mode: the statement line with its fields' screen
// columns, the focused field's colours, and the editor driven by the mouse (a field, the
// step arrows, the OK button, the click that starts the editor). Pictures of the editor,
// read back and looked at, stay in the build directory for a person to look at.
#include <cstring>
#include <filesystem>

#include "date_time_env.h"
#include "lib/globals.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/pointer_devices.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "tests/graphics/picture_regions.h"

namespace datetimetest {
namespace {

const std::filesystem::path kOutput = VELK_DATE_TIME_TEST_OUTPUT_DIR;

class DateTimePointerTest : public DateTimeTest {
 protected:
  void SetUp() override {
    DateTimeTest::SetUp();
    InstallMouse();
  }
  // Screen rows of the question and the column where its editor's controls start.
  void Place(UI_DATE_TIME* question, UINT32* top, UINT32* controls) {
    UINT32 left = 0;
    UiStatementScreenPoint(&question->Header, 0, 0, &left, top);
    *controls = 0;
    for (const UI_DT_FIELD& field : question->Fields) *controls = std::max(*controls, field.Right);
    *controls += 10;
  }
  static bool IsDark(EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixel) {
    return pixel.Red < 0x40 && pixel.Green < 0x40 && pixel.Blue < 0x40;
  }
  // Dark pixels (the normal colour pair's black text) in the screen columns [from, to) of Image.
  static size_t DarkPixels(const UI_BITMAP& image, UINT32 from, UINT32 to) {
    const UINT32 content = mScreen->ContentRect.Column;
    size_t count = 0;
    for (UINT32 row = 0; row < image.Height; ++row)
      for (UINT32 column = from - content; column < to - content && column < image.Width; ++column)
        if (IsDark(image.Pixels[size_t{row} * image.Width + column])) ++count;
    return count;
  }
  // The editor's picture as saved: the question's line is the selection bar over a dimmed
  // page; the focused field's digits are dark (the normal colours), the others white.
  static void ExpectEditorPicture(const std::filesystem::path& path, UI_DATE_TIME* question, UINT32 top,
                                  UINT32 focused) {
    const RgbImage png = ReadRgbPng(path);
    const UINT32 height = question->Header.SelectedImage.Height;
    ASSERT_LT(top + height, png.height);
    EXPECT_EQ(picture::At(png, mScreen->ContentRect.Column + 2, top), picture::kSelectionBlue) << "the line's bar";
    for (UINT32 i = 0; i < UI_DT_FIELD_COUNT; ++i) {
      const UI_DT_FIELD& field = question->Fields[i];
      if (field.Suppressed) continue;
      const picture::Rect digits = {field.Left, top, field.Right, top + height};
      const size_t dark = picture::CountNear(png, digits, picture::Rgb{0, 0, 0}, 0x40);
      const size_t white = picture::CountNear(png, digits, picture::kWhite, 0x40);
      if (i == focused) {
        EXPECT_GT(dark, 10u) << "the focused field " << i;
      } else {
        EXPECT_EQ(dark, 0u) << "field " << i;
        EXPECT_GT(white, 10u) << "field " << i;
      }
    }
    const picture::Rgb page = picture::At(png, mScreen->ContentRect.Column + mScreen->ContentRect.Width / 2,
                                          mScreen->ContentRect.Row + 10);
    EXPECT_TRUE(picture::Differs(page, picture::kWhite, 20)) << "the page behind the editor is dimmed";
  }
  EFI_HII_DATE StoredDateValue() {
    EFI_HII_DATE date;
    std::memcpy(&date, Shared() + kDateOffset, sizeof(date));
    return date;
  }
};

TEST_F(DateTimePointerTest, FieldsOfTheStatementLine) {
  UI_DATE_TIME* date = StoredDate();
  ASSERT_NE(date, nullptr);
  const UI_STATEMENT& header = date->Header;
  ASSERT_NE(header.NormalImage.Pixels, nullptr);
  EXPECT_EQ(header.NormalImage.Height, date->Prompt.Image.Height + 2);
  EXPECT_EQ(header.NormalImage.Width, mScreen->ContentRect.Width);
  EXPECT_EQ(date->Fields[0].Left, mScreen->ContentRect.Column + UiValueColumn(mScreen->ContentRect.Width));
  for (UINT32 i = 0; i < 3; ++i) {
    EXPECT_LT(date->Fields[i].Left, date->Fields[i].Right) << i;
    if (i > 0) {
      EXPECT_GT(date->Fields[i].Left, date->Fields[i - 1].Right) << "a separator between " << i;
    }
  }
  // The year's four digits are wider than the month's two.
  EXPECT_GT(date->Fields[2].Right - date->Fields[2].Left, date->Fields[0].Right - date->Fields[0].Left);
  // The hit map covers the line.
  EXPECT_EQ(UiPixelValue(header.HitMap.Pixels[0]) & 0xFF, UI_HIT_PART_BODY);
}

TEST_F(DateTimePointerTest, ClockTimeFollowsTheClock) {
  UI_DATE_TIME* time = ClockTime();
  UI_STATEMENT* header = &time->Header;
  ASSERT_EQ(UiClassOf(header)->RenderNormal(header), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(time->ShownValue, time->ShownValue + 3), (std::vector<UINT8>{8, 30, 0}));
  SetClock(2026, 1, 1, 9, 41, 7);
  ASSERT_EQ(UiClassOf(header)->RenderNormal(header), EFI_SUCCESS);
  EXPECT_EQ(std::vector<UINT8>(time->ShownValue, time->ShownValue + 3), (std::vector<UINT8>{9, 41, 7}));
  ASSERT_NE(header->NormalImage.Pixels, nullptr) << "redrawn with the new reading";
  // While the editor has a field focused the clock is not read: the edit is not overrun.
  UiFocusField(time, 0);
  SetClock(2026, 1, 1, 11, 0, 0);
  ASSERT_EQ(UiClassOf(header)->RenderNormal(header), EFI_SUCCESS);
  EXPECT_EQ(time->ShownValue[0], 9);
  UiFocusField(time, UI_DT_NO_FOCUS);
}

TEST_F(DateTimePointerTest, FocusedFieldInTheNormalColours) {
  UI_DATE_TIME* date = StoredDate();
  UI_STATEMENT* header = &date->Header;
  UiFocusField(date, 1);
  ASSERT_EQ(UiClassOf(header)->RenderSelected(header), EFI_SUCCESS);
  const UI_DT_FIELD* fields = date->Fields;
  EXPECT_GT(DarkPixels(header->SelectedImage, fields[1].Left, fields[1].Right), 10u);
  EXPECT_EQ(DarkPixels(header->SelectedImage, fields[0].Left, fields[0].Right), 0u);
  EXPECT_EQ(DarkPixels(header->SelectedImage, fields[2].Left, fields[2].Right), 0u);
  UiFocusField(date, UI_DT_NO_FOCUS);
  ASSERT_EQ(UiClassOf(header)->RenderSelected(header), EFI_SUCCESS);
  EXPECT_EQ(DarkPixels(header->SelectedImage, fields[1].Left, fields[1].Right), 0u);
}

TEST_F(DateTimePointerTest, ClickFieldStepArrowsAndOk) {
  UI_DATE_TIME* date = StoredDate();
  UINT32 top = 0, controls = 0;
  Place(date, &top, &controls);
  const UINT32 upColumn = controls + 2;
  const UINT32 downColumn = controls + mScreen->StatementIconA.Width + 2;
  const UINT32 arrowRow = top + 1 + mScreen->StatementIconA.Height / 2;
  const UINT32 okColumn = controls + mScreen->StatementIconA.Width + mScreen->StatementIconB.Width + 10 + 6;
  MouseClick((date->Fields[2].Left + date->Fields[2].Right) / 2, top + 5);  // the year
  MouseClick(upColumn, arrowRow);
  MouseClick(upColumn, arrowRow);
  MouseClick(downColumn, arrowRow);
  MouseMove(okColumn, top + 8);  // hovered: highlighted
  mouse.states.push_back({0, 0, 0, TRUE, FALSE});
  mouse.states.push_back({0, 0, 0, FALSE, FALSE});
  EXPECT_EQ(Activate(date), EFI_SUCCESS);
  const EFI_HII_DATE stored = StoredDateValue();
  EXPECT_EQ(stored.Year, 2027);
  EXPECT_EQ(stored.Month, 3);
  EXPECT_EQ(stored.Day, 14);
  EXPECT_FALSE(mouse.escapeTyped) << "the OK button ended the editor";
}

TEST_F(DateTimePointerTest, TheStartingClickPicksItsField) {
  UI_DATE_TIME* time = StoredTime();
  UINT32 top = 0, controls = 0;
  Place(time, &top, &controls);
  UiNotePointerImage((time->Fields[1].Left + time->Fields[1].Right) / 2, top + 5, TRUE);
  UiPointerImagePosition(&pointerX, &pointerY);
  mouse.onIdle = [] { screentest::Env().graphics->SaveScreenshot(kOutput / "time_editor.png"); };
  Type({Up});
  EXPECT_EQ(Activate(time), EFI_SUCCESS);  // ended by the mouse's Esc: the value comes back
  EXPECT_EQ(Shared()[kTimeOffset + 1], 20);
  ExpectEditorPicture(kOutput / "time_editor.png", time, top, 1);
  Type({Up, Enter});
  EXPECT_EQ(Activate(time), EFI_SUCCESS);
  EXPECT_EQ(Shared()[kTimeOffset + 0], 10);
  EXPECT_EQ(Shared()[kTimeOffset + 1], 21) << "the minute under the pointer was edited";
}

TEST_F(DateTimePointerTest, PictureOfTheDateEditor) {
  UI_DATE_TIME* date = StoredDate();
  UINT32 top = 0, controls = 0;
  Place(date, &top, &controls);
  UiNotePointerImage(2, 2, TRUE);
  mouse.onIdle = [] { screentest::Env().graphics->SaveScreenshot(kOutput / "date_editor.png"); };
  Type({Right});  // the day
  EXPECT_EQ(Activate(date), EFI_SUCCESS);
  ExpectEditorPicture(kOutput / "date_editor.png", date, top, 1);
}

}  // namespace
}  // namespace datetimetest
