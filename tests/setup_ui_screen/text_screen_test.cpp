// The 80 x 25 text-console form of the screen.
#include <string>

#include "screen_test_env.h"
#include "setup_ui/draw/draw_mode.h"

namespace screentest {
namespace {

class TextScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // This must follow the base SetUp, which switches text mode off.
    mTextMode = TRUE;
  }
  // Row reads the UI's own copy of the screen, Line what the console shows. Content drawn but not
  // yet presented is visible only in the first.
  static std::u16string Row(UINT32 row) { return mTextConsole.Rows[row]; }
  static std::string Line(int row) { return Env().consoles->ScreenLines().at(row); }
};

TEST_F(TextScreenTest, FrameWritesRowsZeroTo23Only) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  EXPECT_EQ(mScreen->BackBuffer.Pixels, nullptr);
  std::vector<int> rows;
  // The cursor log stands for the order of writing: one move to column 0 for each row from 0 to
  // 23. Row 24 is left alone.
  for (auto [column, row] : Env().cursorMoves) {
    EXPECT_EQ(column, 0);
    rows.push_back(row);
  }
  std::vector<int> expected;
  for (int r = 0; r < 24; ++r) expected.push_back(r);
  EXPECT_EQ(rows, expected);
  // Nothing scrolled: the rule on row 1 is still there.
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\u2500";
  EXPECT_EQ(Line(1), rule);
  EXPECT_EQ(Line(22), rule);
  EXPECT_EQ(Env().consoles->Screen().At(0, 1).attribute, 0x70);
  EXPECT_EQ(Env().consoles->Screen().At(0, 23).attribute, 0x78);
}

TEST_F(TextScreenTest, HelpLineAndAttributes) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  // Items at columns 1, 21, 42 and 64.
  EXPECT_EQ(Line(23), " \u2191\u2193 = Change Items   \u2190\u2192 = Change Window   ENTER = Select Item   ESC = Back/Exit");
  EXPECT_EQ(Row(23).find(u"ENTER"), 42u);
  EXPECT_EQ(Row(23).find(u"ESC"), 64u);
  EXPECT_EQ(mTextConsole.Attributes[0], 0x1Fu);
  for (UINT32 row = 1; row <= 22; ++row) EXPECT_EQ(mTextConsole.Attributes[row], 0x70u) << row;
  EXPECT_EQ(mTextConsole.Attributes[23], 0x78u);
  EXPECT_EQ(mTextConsole.Attributes[24], 0x78u);
  // Each row is filled to the full 80 characters before its terminator, so writing it also
  // overwrites older text.
  for (UINT32 row = 0; row < 25; ++row) EXPECT_EQ(Row(row).size(), 80u) << row;
}

TEST_F(TextScreenTest, TabRowMarksTheCurrentTitleAndCutsLongOnes) {
  const CHAR16* const titles[5] = {u"Main", u"A title much too long for its stop", u"Security", u"Exit", u"Fifth"};
  // The fifth form set only needs an address unlike the others, and sources_ supplies one.
  VOID* const sets[5] = {kFormSets[0], kFormSets[1], kFormSets[2], kFormSets[3], &sources_};
  // SetUp registered the address of sources_, so assigning new contents is enough for the next
  // build to see them.
  sources_ = {5, sets, titles, u"Help", u""};
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  UiDrawTabBar(kFormSets[2], nullptr);
  const std::u16string row = Row(0);
  ASSERT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 6), u"  Main");
  EXPECT_EQ(row.substr(21, 17), u"A title much too ");  // stops two columns before column 40
  // Titles begin at columns 2, 21, 40 and 59, which is 19 apart. The marker takes the column just
  // before the current title, here 39, and a fifth stop would be at 78, too close to the edge for
  // a title.
  EXPECT_EQ(row.substr(37, 12), u"  >Security ");
  EXPECT_EQ(row.substr(59, 4), u"Exit");
  EXPECT_EQ(row.find(u"Fifth"), std::u16string::npos);
  EXPECT_EQ(Line(0).substr(0, 6), "  Main");
}

TEST_F(TextScreenTest, WithMoreThanFourTabsTheCurrentOneStaysOnTheRow) {
  const CHAR16* const titles[5] = {u"Main", u"Advanced", u"Security", u"Exit", u"Fifth"};
  VOID* const sets[5] = {kFormSets[0], kFormSets[1], kFormSets[2], kFormSets[3], &sources_};
  sources_ = {5, sets, titles, u"Help", u""};
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  struct Case {
    UINT32 current;
    const char16_t* row;  // columns 0 to 79: four titles at 2, 21, 40, 59; triangles where tabs are hidden
  };
  const Case cases[] = {
      {0, u" >Main               Advanced           Security           Exit                \u25BA"},
      {3, u"  Main               Advanced           Security          >Exit                \u25BA"},
      {4, u"\u25C4 Advanced           Security           Exit              >Fifth                "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    UiDrawTabBar(sets[c.current], nullptr);
    EXPECT_EQ(Row(0), std::u16string(c.row));
  }
}

TEST_F(TextScreenTest, ContentShowsTwentyLinesFromTheOffset) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  std::vector<CHAR16> text(30 * 78, u' ');
  std::vector<UINT64> attributes(30, 0x70);
  for (int line = 0; line < 30; ++line) {
    const std::u16string label = u"Line " + std::u16string(1, u'A' + line);
    std::copy(label.begin(), label.end(), text.begin() + line * 78);
  }
  attributes[12] = 0x71;
  UI_FORM_VIEW view = {nullptr, nullptr, text.data(), attributes.data(), 30, 1};
  UINT64 offset = 10;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(Row(2).substr(0, 8), u" Line K ");
  EXPECT_EQ(Row(21).substr(0, 7), u" Line " + std::u16string(1, u'A' + 29));
  EXPECT_EQ(mTextConsole.Attributes[4], 0x71u);

  offset = 25;  // clamped to the last 20 lines
  UiDrawContent(&view, &offset);
  EXPECT_EQ(offset, 10u);

  // Five lines need no scrolling, so the offset returns to 0 and line E, the fifth, lands on row
  // 6. The rows below must be blanked, because they still hold text from the previous draw.
  view.TextLineCount = 5;
  offset = 3;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(offset, 0u);
  EXPECT_EQ(Row(6).substr(0, 8), u" Line E ");
  EXPECT_EQ(Row(7), std::u16string(80, u' '));
  EXPECT_EQ(mTextConsole.Attributes[7], 0x78u);
}

}  // namespace
}  // namespace screentest
