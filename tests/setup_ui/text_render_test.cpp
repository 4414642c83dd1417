/*
 * Checks the step from a one-bit raster to a coloured image, and the frame that can be put around
 * it. Small fonts with known coverage are installed, a string is rendered at a reduction factor,
 * and single pixels are compared with values worked out by hand. The raster and image are cached
 * in the UI_TEXT, so tests that change the string through the Render helper reset the object
 * first, while others keep it to check reuse. Frame tests call UiFrameBitmap directly or go
 * through UiRenderText.
 */
#include "draw_test_env.h"
#include "setup_ui/draw/text.h"

namespace drawtest {
namespace {

class TextRenderTest : public DrawTest {
 protected:
  void TearDown() override {
    UiResetText(&text_);
    DrawTest::TearDown();
  }
  EFI_STATUS Render(const CHAR16* s, UINT32 factor, const UI_FRAME* frame = nullptr, BOOLEAN framed = FALSE) {
    text_.Text = const_cast<CHAR16*>(s);
    // UiRenderText works from a raster that is already present, so the one made from the previous
    // string has to go first.
    UiResetText(&text_);
    const EFI_STATUS status = UiRenderText(&text_, &kForeground, &kBackground, frame, framed, factor);
    // The string is the caller's; the object drops it but keeps the image for the test to inspect.
    text_.Text = nullptr;
    return status;
  }
  static constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kForeground = UiPixel(0xFF000000);
  static constexpr EFI_GRAPHICS_OUTPUT_BLT_PIXEL kBackground = UiPixel(0x00FFFFFF);
  UI_TEXT text_ = {};
};

// One glyph per coverage pattern of a 4 x 4 block.
void InstallBlockFont() {
  TestFont(4, 4)
      .Glyph(u'F', 4, 0, 0, {"####", "####", "####", "####"})  // fully covered
      .Glyph(u'H', 4, 0, 0, {"####", "####", "....", "...."})  // half covered
      .Glyph(u'C', 4, 0, 0, {"#...", "#...", "#...", "#..."})  // one column of height 4
      .Glyph(u'E', 4, 0, 0, {"....", "....", "....", "...."})
      .Glyph(u'N', 9, 0, 0, {"........#", "........#", "........#", "........#"})  // 9 columns
      .Install();
}

TEST_F(TextRenderTest, ReductionByFourTakesThePaletteEntryOfTheBlockCoverage) {
  InstallBlockFont();
  struct Case {
    const CHAR16* text;
    UINT32 expected;
  } cases[] = {
      {u"F", 0xFF000000},  // entry 16: pure foreground
      {u"H", 0x7F7F7F7F},  // entry 8: (255 * 8) / 16 in every byte
      {u"C", 0x3FBFBFBF},  // entry 4: alpha (255 * 4) / 16, colour (255 * 12) / 16
      {u"E", 0x00FFFFFF},  // entry 0: the background
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(c.text, 4), EFI_SUCCESS);
    // At 1 x 1 the whole 4 x 4 glyph has become this one pixel, so its value depends on the
    // block's coverage alone.
    ASSERT_EQ(text_.Image.Width, 1u);
    ASSERT_EQ(text_.Image.Height, 1u);
    EXPECT_EQ(PixelAt(text_.Image, 0, 0), c.expected) << std::hex << c.expected;
  }
}

// The third output pixel stands for raster columns 8 to 11, of which only column 8 exists. Its 4
// set bits still count against a full block of 16, giving entry 4 and not full foreground.
TEST_F(TextRenderTest, PartialBlocksAtTheRightEdgeCoverWhatIsLeft) {
  InstallBlockFont();
  ASSERT_EQ(Render(u"N", 4), EFI_SUCCESS);
  ASSERT_EQ(text_.Image.Width, 3u) << "9 raster columns give 3 output columns";
  EXPECT_EQ(PixelAt(text_.Image, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(PixelAt(text_.Image, 0, 2), 0x3FBFBFBFu) << "the last pixel covers raster column 8 only";
}

// "FH" is 8 columns by 4 rows. At factor 8 the block has 16 + 8 = 24 set bits of 64, the four rows
// below the raster counting as uncovered: alpha is 255 * 24 / 64 = 95 (0x5F) and colour 255 * 40 /
// 64 = 159 (0x9F).
TEST_F(TextRenderTest, EveryFactorReducesToItsSize) {
  InstallBlockFont();
  struct Case {
    UINT32 factor, height, width, firstPixel;
  } cases[] = {
      {1, 4, 8, 0xFF000000}, {2, 2, 4, 0xFF000000}, {4, 1, 2, 0xFF000000}, {8, 1, 1, 0x5F9F9F9F},  // 24 of 64 bits
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(u"FH", c.factor), EFI_SUCCESS) << c.factor;
    EXPECT_EQ(text_.Image.Height, c.height) << c.factor;
    EXPECT_EQ(text_.Image.Width, c.width) << c.factor;
    EXPECT_EQ(PixelAt(text_.Image, 0, 0), c.firstPixel) << c.factor;
  }
  EXPECT_EQ(Render(u"F", 3), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiRenderText(&text_, nullptr, &kBackground, nullptr, FALSE, 4), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiRenderText(nullptr, &kForeground, &kBackground, nullptr, FALSE, 4), EFI_INVALID_PARAMETER);
}

TEST_F(TextRenderTest, ImagePixelsAreReusedWhileTheSizeStays) {
  InstallBlockFont();
  text_.Text = const_cast<CHAR16*>(u"FF");
  ASSERT_EQ(UiRenderText(&text_, &kForeground, &kBackground, nullptr, FALSE, 4), EFI_SUCCESS);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = text_.Image.Pixels;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = UiPixel(0xFFFFFFFF);
  // No reset in between: the size is 2 x 1 both times, so the same buffer must be painted again
  // with the new colours.
  ASSERT_EQ(UiRenderText(&text_, &white, &kBackground, nullptr, FALSE, 4), EFI_SUCCESS);
  EXPECT_EQ(text_.Image.Pixels, pixels);
  EXPECT_EQ(PixelAt(text_.Image, 0, 1), 0xFFFFFFFFu) << "new colours";
  text_.Text = nullptr;
}

TEST_F(TextRenderTest, FrameSurroundsTheContentWithItsPieces) {
  PoolBitmap content(2, 5, 0xFF0000AA);
  // Every piece has its own size and colour, so a pixel tells which piece was drawn there.
  PoolBitmap top(1, 2, 0xFF000001), bottom(2, 3, 0xFF000002), left(1, 1, 0xFF000003), right(1, 2, 0xFF000004);
  PoolBitmap topLeft(3, 3, 0xFF000005), bottomRight(1, 1, 0xFF000006);
  // Each margin is the larger of its edge and the corners present: the top takes 3 rows from the
  // corner over 1 from the edge, the right takes 2 columns from the edge over 1 from the corner.
  // The two null entries are corners left out.
  UI_FRAME frame = {&left.Bitmap, &right.Bitmap, &top.Bitmap, &bottom.Bitmap, &topLeft.Bitmap, nullptr, nullptr,
                    &bottomRight.Bitmap};
  UI_BITMAP result = {};
  ASSERT_EQ(UiFrameBitmap(&result, &content.Bitmap, &frame, TRUE), EFI_SUCCESS);
  // Margins: top 3 (corner), bottom 2 (edge), left 3 (corner), right 2 (edge).
  ASSERT_EQ(result.Height, 3u + 2 + 2);
  ASSERT_EQ(result.Width, 3u + 5 + 2);
  EXPECT_EQ(PixelAt(result, 3, 3), 0xFF0000AAu) << "content at (top, left)";
  EXPECT_EQ(PixelAt(result, 2, 4), 0xFF000001u) << "top edge bottom-aligned to the content";
  // The top edge is one row high in a margin of three, so it fills row 2 only and row 1 stays
  // empty.
  EXPECT_EQ(PixelAt(result, 1, 4), 0u);
  EXPECT_EQ(PixelAt(result, 5, 3), 0xFF000002u) << "bottom edge below the content";
  EXPECT_EQ(PixelAt(result, 4, 2), 0xFF000003u) << "left edge beside the content";
  EXPECT_EQ(PixelAt(result, 3, 8), 0xFF000004u);
  EXPECT_EQ(PixelAt(result, 0, 0), 0xFF000005u) << "corner outside the content's corner";
  // The corner starts where the content ends: row 3 + 2 = 5, column 3 + 5 = 8.
  EXPECT_EQ(PixelAt(result, 5, 8), 0xFF000006u);
  UiFreeBitmap(&result);

  ASSERT_EQ(UiFrameBitmap(&result, &content.Bitmap, &frame, FALSE), EFI_SUCCESS);
  EXPECT_EQ(result.Width, 5u) << "unframed: no side margins";
  // The top and bottom margins stay, 3 + 2 + 2, so the framed and unframed images have equal
  // height and the content keeps its row.
  EXPECT_EQ(result.Height, 7u);
  EXPECT_EQ(PixelAt(result, 2, 0), 0u) << "and no pieces";
  EXPECT_EQ(PixelAt(result, 3, 0), 0xFF0000AAu);
  UiFreeBitmap(&result);
}

TEST_F(TextRenderTest, RenderingWithAFrameKeepsOnlyTheFramedImage) {
  InstallBlockFont();
  PoolBitmap edge(1, 1, 0xFF000001);
  UI_FRAME frame = {&edge.Bitmap, &edge.Bitmap, &edge.Bitmap, &edge.Bitmap, nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(Render(u"FF", 4, &frame, TRUE), EFI_SUCCESS);
  // "FF" reduces to 2 x 1 pixels, and one pixel of edge on every side makes it 4 x 3.
  EXPECT_EQ(text_.Image.Width, 4u);
  EXPECT_EQ(text_.Image.Height, 3u);
  EXPECT_EQ(PixelAt(text_.Image, 1, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(text_.Image, 1, 0), 0xFF000001u);
}

TEST_F(TextRenderTest, ResetFreesTheRenderingButKeepsTheString) {
  InstallBlockFont();
  CHAR16 string[] = u"F";
  text_.StringId = 12;
  text_.Text = string;
  // A non-zero value shows that the reset spares this field and does not simply clear the whole
  // structure.
  text_.Reserved = 0xCAFE;
  ASSERT_EQ(UiRenderText(&text_, &kForeground, &kBackground, nullptr, FALSE, 4), EFI_SUCCESS);
  UiResetText(&text_);
  EXPECT_EQ(text_.StringId, 12);
  EXPECT_EQ(text_.Text, string);
  EXPECT_EQ(text_.Reserved, 0xCAFEu);
  EXPECT_EQ(text_.Raster, nullptr);
  EXPECT_EQ(text_.Image.Pixels, nullptr);
  EXPECT_EQ(text_.RasterWidth, 0u);
  text_.Text = nullptr;
}

TEST_F(TextRenderTest, AllocationFailureLeavesNoImage) {
  InstallBlockFont();
  text_.Text = const_cast<CHAR16*>(u"FF");
  // The raster is made beforehand, so the allocations counted below begin with the image.
  ASSERT_EQ(UiRasterizeText(&text_), EFI_SUCCESS);
  for (size_t failing : {0, 1}) {  // the image, then the working counts
    // The number is how many allocations succeed first. With 1, the image exists when the counts
    // fail, and it must be released again.
    FailAllocationAfter(failing);
    EXPECT_EQ(UiRenderText(&text_, &kForeground, &kBackground, nullptr, FALSE, 4), EFI_OUT_OF_RESOURCES) << failing;
    EXPECT_EQ(text_.Image.Pixels, nullptr) << failing;
  }
  text_.Text = nullptr;
}

}  // namespace
}  // namespace drawtest
