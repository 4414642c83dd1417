#include "draw_test_env.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/text.h"

namespace drawtest {
namespace {

class FontTest : public DrawTest {
 protected:
  void TearDown() override {
    UiResetText(&text_);
    mTextMode = FALSE;
    DrawTest::TearDown();
  }
  // Rasterises s and returns its rows as '#' / '.' strings.
  std::vector<std::string> Rasterise(const CHAR16* s) {
    text_.Text = const_cast<CHAR16*>(s);
    EXPECT_EQ(UiRasterizeText(&text_), EFI_SUCCESS);
    std::vector<std::string> rows;
    const UINT32 rowBytes = (text_.RasterWidth + 7) / 8;
    for (UINT32 r = 0; r < text_.RasterHeight; ++r) {
      std::string row;
      for (UINT32 c = 0; c < rowBytes * 8; ++c) {
        const bool set = text_.Raster[r * rowBytes + c / 8] & (0x80 >> (c % 8));
        if (c < text_.RasterWidth) {
          row += set ? '#' : '.';
        } else {
          EXPECT_FALSE(set) << "bit beyond the raster width";
        }
      }
      rows.push_back(row);
    }
    text_.Text = nullptr;
    return rows;
  }
  UI_TEXT text_ = {};
};

TEST_F(FontTest, UnknownCharactersBecomeSolidBoxes) {
  TestFont(3, 4).Glyph(u'a', 2, 0, 0, {"#"}).Install();
  EXPECT_EQ(Rasterise(u"xy"), (std::vector<std::string>{"######", "######", "######", "######"}));
  EXPECT_EQ(Rasterise(u"xa"), (std::vector<std::string>{"###..", "###..", "###..", "####."}));
}

TEST_F(FontTest, GlyphsArePlacedByOffsetsMarginAndBaseline) {
  // Line height 8, two blank columns on each side, baseline raised by 1.
  TestFont(4, 8, -2, 1)
      .Glyph(u'a', 3, 1, 2, {"##", "#."})   // top row = 8 + 1 - 2 - 2 = 5, left = 2 + 1
      .Glyph(u'b', 2, -9, 0, {"#"})         // left clamped to column 0, top row 8
      .Glyph(u' ', 2, 0, 0, {})
      .Install();
  EXPECT_EQ(Rasterise(u"a"), (std::vector<std::string>{".......", ".......", ".......", ".......", ".......",
                                                       "...##..", "...#...", "......."}));
  // 'b' sits below the last row (top row 8 of 8 rows) and is cut away; the space advances only.
  EXPECT_EQ(Rasterise(u" b"), (std::vector<std::string>(8, "........")));
}

TEST_F(FontTest, GlyphWiderThanTheRasterIsCutAtItsEdge) {
  TestFont(2, 2).Glyph(u'w', 1, 0, 0, {"##########", "##########"}).Install();
  EXPECT_EQ(Rasterise(u"ww"), (std::vector<std::string>{"##", "##"}));
}

TEST_F(FontTest, GlyphBytesLandAcrossRasterBytes) {
  // A 10-pixel glyph at column 5 spans three raster bytes; its padding bits stay clear.
  TestFont(5, 1).Glyph(u'g', 12, 0, 0, {"#.#######."}).Install();
  EXPECT_EQ(Rasterise(u"\x01g"), (std::vector<std::string>{"######.#######..."}));
}

TEST_F(FontTest, LaterRecordForTheSameCharacterWins) {
  TestFont(1, 1).Glyph(u'a', 1, 0, 0, {"#"}).Glyph(u'a', 3, 0, 0, {".#"}).Install();
  EXPECT_EQ(Rasterise(u"a"), (std::vector<std::string>{".#."}));
}

TEST_F(FontTest, EmptyTextHasARasterOfWidthZero) {
  TestFont(1, 5).Install();
  EXPECT_EQ(Rasterise(u""), (std::vector<std::string>(5, "")));
  EXPECT_EQ(text_.Raster, nullptr);
}

TEST_F(FontTest, NoFontInTextModeOrWithoutTheProtocol) {
  text_.Text = const_cast<CHAR16*>(u"abc");
  EXPECT_EQ(UiLoadFont(), EFI_NOT_FOUND);
  EXPECT_EQ(UiRasterizeText(&text_), EFI_NOT_FOUND);
  EXPECT_EQ(text_.Raster, nullptr);
  TestFont(1, 1).Install();
  mTextMode = TRUE;
  EXPECT_EQ(UiLoadFont(), EFI_UNSUPPORTED);
  mTextMode = FALSE;
  EXPECT_EQ(UiLoadFont(), EFI_SUCCESS);
  text_.Text = nullptr;
}

}  // namespace
}  // namespace drawtest
