#include "draw_test_env.h"
#include "setup_ui/draw/text.h"

namespace drawtest {
namespace {

// Letters are solid 8 x 8 blocks (2 x 2 pixels after the reduction by 4) so that a
// rendered block can be read back as text: '#' where a letter is, '.' elsewhere.
class TextWrapTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    const std::initializer_list<std::string> solid = {"########", "########", "########", "########",
                                                      "########", "########", "########", "########"};
    TestFont font(8, 8);
    for (CHAR16 c = u'a'; c <= u'z'; ++c) font.Glyph(c, 8, 0, 0, solid);
    font.Glyph(u'\u3002', 8, 0, 0, solid).Glyph(u'\u3001', 8, 0, 0, solid).Glyph(u'\u3042', 8, 0, 0, solid);
    // A space shows one dot in its block's corner, so that a shown space can be seen.
    font.Glyph(u' ', 8, 0, 7, {"#"});
    font.Install();
  }
  void TearDown() override {
    UiResetText(&text_);
    DrawTest::TearDown();
  }
  // Wraps s and returns the block as one string per output row, a character per two
  // pixels: '#' for foreground, '.' for background, 's' for a space's dot.
  std::vector<std::string> Wrap(const CHAR16* s, UINT32 maxWidth, UINT32 indent) {
    text_.Text = const_cast<CHAR16*>(s);
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL fg = UiPixel(0xFF000000), bg = UiPixel(0xFFFFFFFF);
    EXPECT_EQ(UiWrapText(&text_, &fg, &bg, maxWidth, indent), EFI_SUCCESS);
    text_.Text = nullptr;
    std::vector<std::string> rows;
    for (UINT32 r = 0; r < text_.Image.Height; r += 2) {
      std::string row;
      for (UINT32 c = 0; c < text_.Image.Width; c += 2) {
        const UINT32 p = PixelAt(text_.Image, r, c);
        row += p == 0xFF000000 ? '#' : p == 0xFFFFFFFF ? '.' : 's';
      }
      rows.push_back(row);
    }
    return rows;
  }
  UI_TEXT text_ = {};
};

using Rows = std::vector<std::string>;

TEST_F(TextWrapTest, FitsOnOneLine) { EXPECT_EQ(Wrap(u"ab cd", 40, 4), (Rows{"##s##"})); }

TEST_F(TextWrapTest, SecondWordGoesToTheNextLineAtTheIndent) {
  // "ab" is 4 pixels, "ab cd" 10: only the first word fits in 6.
  EXPECT_EQ(Wrap(u"ab cd", 6, 2), (Rows{"##.", ".##"}));
  EXPECT_EQ(Wrap(u"ab   cd", 6, 2), (Rows{"##.", ".##"})) << "runs of spaces are dropped at the break";
}

TEST_F(TextWrapTest, ContinuationLinesShareTheIndentAndTheNarrowerWidth) {
  // Width 10: "ab cd" fits the first line; then 10 - 4 = 6 leaves room for one word a line.
  EXPECT_EQ(Wrap(u"ab cd ef gh", 10, 4), (Rows{"##s##", "..##.", "..##."}));
}

TEST_F(TextWrapTest, TextAfterALineFeedStartsANewBlockAtColumnZero) {
  EXPECT_EQ(Wrap(u"ab cd\nef gh", 6, 2), (Rows{"##.", ".##", "##.", ".##"}));
  EXPECT_EQ(Wrap(u"ab\n\ncd", 40, 2), (Rows{"##", "..", "##"})) << "an empty line keeps its height";
}

TEST_F(TextWrapTest, IdeographicPunctuationBreaksAndStaysVisible) {
  EXPECT_EQ(Wrap(u"ab\u3002cd", 6, 0), (Rows{"###", "##."}));
  EXPECT_EQ(Wrap(u"ab\u3001cd\u3002ef", 8, 0), (Rows{"###", "###", "##."}));
}

TEST_F(TextWrapTest, TextWithoutSpacesBreaksBetweenEastAsianCharacters) {
  EXPECT_EQ(Wrap(u"\u3042\u3042\u3042\u3042\u3042", 6, 2), (Rows{"###", ".##"}));
  // Punctuation stays with the character before it.
  EXPECT_EQ(Wrap(u"\u3042\u3042\u3042\u3002", 6, 0), (Rows{"##", "##"}));
}

TEST_F(TextWrapTest, WordWithoutBreakPointIsClippedToTheWidth) {
  EXPECT_EQ(Wrap(u"abcdef", 6, 2), (Rows{"###"}));
  EXPECT_EQ(Wrap(u"abcdef gh", 6, 2), (Rows{"###", ".##"}));
}

TEST_F(TextWrapTest, MissingArgumentsAndMissingFont) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL fg = UiPixel(0xFF000000);
  EXPECT_EQ(UiWrapText(&text_, &fg, nullptr, 10, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiWrapText(nullptr, &fg, &fg, 10, 0), EFI_INVALID_PARAMETER);
  RemoveFont();
  EXPECT_EQ(UiWrapText(&text_, &fg, &fg, 10, 0), EFI_NOT_FOUND);
}

}  // namespace
}  // namespace drawtest
