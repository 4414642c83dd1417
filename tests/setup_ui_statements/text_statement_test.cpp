// Subtitles and texts of the Main test form: "General", "Firmware version 1.0" (with help)
// and "A note without help".
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/statement_screen.h"
#include "statement_env.h"
#include "uefi/ifr.h"

namespace statementtest {
namespace {

struct BalloonCall {
  std::u16string text;
  UINT32 column, row;
};
// Kept at namespace scope because the balloon hook is a plain function pointer and has no way to
// carry the fixture.
std::vector<BalloonCall> gBalloons;
VOID RecordBalloon(CHAR16* Title, CHAR16* Text, UINT32 Column, UINT32 Row) {
  EXPECT_NE(Title, nullptr);  // anchored form
  gBalloons.push_back({Text, Column, Row});
}

class TextStatementTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    gBalloons.clear();
    mStatementHelpBalloon = RecordBalloon;
  }
  void TearDown() override {
    mStatementHelpBalloon = nullptr;
    // The help test points this at one of its own local variables, so the pointer must not outlast
    // that test.
    mStatementScrollOffset = nullptr;
    StatementTest::TearDown();
  }
};

TEST_F(TextStatementTest, OnlyATextWithHelpTakesTheFocus) {
  UI_FORM* form = MainForm(1);
  UI_STATEMENT* subtitle = Find(form, EFI_IFR_SUBTITLE_OP);
  UI_STATEMENT* version = Find(form, EFI_IFR_TEXT_OP, 0);
  UI_STATEMENT* note = Find(form, EFI_IFR_TEXT_OP, 1);
  ASSERT_TRUE(subtitle && version && note);
  UI_FILTER_RESULT result{};
  struct Case {
    UI_STATEMENT* statement;
    BOOLEAN selectable;
    BOOLEAN hitMap;
  };
  // Selectable and the hit map go together: the text with help has both, the subtitle and the
  // plain text have neither, yet all three get a normal image as wide as the content area.
  for (const Case& c : {Case{subtitle, FALSE, FALSE}, Case{version, TRUE, TRUE}, Case{note, FALSE, FALSE}}) {
    ASSERT_EQ(UiGetStatementVisibility(c.statement, &result), EFI_SUCCESS);
    EXPECT_EQ(result.Selectable, c.selectable);
    EXPECT_EQ(c.statement->HitMap.Pixels != nullptr, c.hitMap);
    ASSERT_NE(c.statement->NormalImage.Pixels, nullptr);
    EXPECT_EQ(c.statement->NormalImage.Width, UI_CONTENT_RECT.Width);
  }
  // The selected image of a selectable text uses the selected colours, the others do not.
  EXPECT_EQ(UiPixelValue(version->SelectedImage.Pixels[0]), UI_COLOUR_SELECTION_BLUE);
  // For a text that cannot take the focus, the selected image shows the same corner pixel as the
  // normal one.
  EXPECT_EQ(UiPixelValue(note->SelectedImage.Pixels[0]), UiPixelValue(note->NormalImage.Pixels[0]));
}

TEST_F(TextStatementTest, HelpIconOpensTheBalloonAtItsPlace) {
  UI_FORM* form = MainForm(1);
  UI_STATEMENT* version = Find(form, EFI_IFR_TEXT_OP, 0);
  ASSERT_NE(version, nullptr);
  // Find the help icon in the hit map.
  const UI_BITMAP& hits = version->HitMap;
  UINT32 iconColumn = 0, iconRow = 0;
  bool found = false;
  // The scan goes row by row and stops at the first match, so iconRow is the topmost row of the
  // icon and iconColumn its leftmost pixel in that row.
  for (UINT32 row = 0; row < hits.Height && !found; ++row)
    for (UINT32 column = 0; column < hits.Width && !found; ++column)
      if ((UiPixelValue(hits.Pixels[size_t{row} * hits.Width + column]) & 0xFF) == 46) {
        iconColumn = column, iconRow = row, found = true;
      }
  ASSERT_TRUE(found);
  EXPECT_GT(iconColumn, 100u);
  const UINT64 scroll = 7;
  mStatementScrollOffset = &scroll;
  ASSERT_EQ(UiClassOf(version)->ShowHelp(version), EFI_SUCCESS);
  ASSERT_EQ(gBalloons.size(), 1u);
  EXPECT_FALSE(gBalloons[0].text.empty());
  EXPECT_EQ(gBalloons[0].column, UI_CONTENT_RECT.Column + iconColumn);
  // The icon's row is relative to the statement, PageRow places the statement on the page, and
  // scrolling moves the page up. With PageRow 40, iconRow 3 and scroll 7 the balloon belongs 36
  // rows below the top of the content area.
  EXPECT_EQ(gBalloons[0].row, UI_CONTENT_RECT.Row + static_cast<UINT32>(version->PageRow) + iconRow - scroll);
  // A text without help shows nothing.
  UI_STATEMENT* note = Find(form, EFI_IFR_TEXT_OP, 1);
  EXPECT_EQ(UiClassOf(note)->ShowHelp(note), EFI_NOT_FOUND);
  EXPECT_EQ(gBalloons.size(), 1u);
}

TEST_F(TextStatementTest, TextModeLines) {
  // Must come before MainForm, which lays the form out in the current mode.
  mTextMode = TRUE;
  UI_FORM* form = MainForm(1);
  // Seven letters and 73 spaces make 80 characters: the line is padded to its full width, and Line
  // returns the padding too.
  EXPECT_EQ(Line(Find(form, EFI_IFR_SUBTITLE_OP)), u"General" + std::u16string(73, u' '));
  EXPECT_EQ(Line(Find(form, EFI_IFR_TEXT_OP, 1)).substr(0, 20), u"A note without help ");
}

}  // namespace
}  // namespace statementtest
