#include "draw_test_env.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/builtin_images.h"

namespace drawtest {
namespace {

class BitmapTest : public DrawTest {};

// Rows of the destination that the source (value 1 everywhere) reached.
UINT32 CountCovered(const UI_BITMAP& bitmap, UINT32 value) {
  UINT32 n = 0;
  // Walks the pixels as one flat array, which relies on rows following each other without padding.
  // Each match adds 1.
  for (UINT32 i = 0; i < bitmap.Height * bitmap.Width; ++i) n += UiPixelWords(&bitmap)[i] == value;
  return n;
}

// The destination is 40 rows by 50 columns and the source 24 by 12, so the expected count is the
// part that still fits: row 30 leaves 40 - 30 = 10 rows of 12 pixels, column 49 leaves 1 column of
// 24, and (35, 45) leaves 5 by 5.
TEST_F(BitmapTest, CopyAndBlendClipAtTheRightAndBottomEdges) {
  struct Case {
    const char* name;
    UINT32 row, column, expectedPixels;
  } cases[] = {
      {"pointer 10 rows above the bottom", 30, 0, 10 * 12},
      {"at the last column", 0, 49, 24 * 1},
      {"at column Width", 0, 50, 0},
      {"beyond the width", 0, 70, 0},
      {"at row Height", 40, 0, 0},
      {"bottom-right corner", 35, 45, 5 * 5},
  };
  // With alpha 0xFF the blend yields the exact source colour, and the destination's own alpha is
  // 0xFF too, so copy and blend can share one expected value.
  PoolBitmap source(24, 12, 0xFF123456);
  for (const Case& c : cases) {
    for (bool blend : {false, true}) {
      PoolBitmap destination(40, 50, 0xFF000000);
      if (blend) {
        UiBlendBitmap(&destination.Bitmap, &source.Bitmap, c.row, c.column);
      } else {
        UiCopyBitmap(&destination.Bitmap, &source.Bitmap, c.row, c.column);
      }
      EXPECT_EQ(CountCovered(destination.Bitmap, 0xFF123456), c.expectedPixels) << c.name << (blend ? " blend" : " copy");
      // Where nothing is drawn, the start lies outside the bitmap: At(0, 50) would land in row 1
      // and At(40, 0) past the last pixel.
      if (c.expectedPixels != 0) {
        EXPECT_EQ(destination.At(c.row, c.column), 0xFF123456u) << c.name;
      }
    }
  }
  UiCopyBitmap(nullptr, &source.Bitmap, 0, 0);  // a missing descriptor is no error
  PoolBitmap destination(4, 4);
  UiCopyBitmap(&destination.Bitmap, nullptr, 0, 0);
}

TEST_F(BitmapTest, BlendSkipsTransparentPixelsAndKeepsDestinationAlpha) {
  PoolBitmap destination(1, 3, 0x40102030);
  PoolBitmap source(1, 3);
  source.At(0, 0) = 0x00FFFFFF;
  source.At(0, 1) = 0xFFABCDEF;
  // Alpha 128 leaves the destination a weight of 256 - 128 = 128. For red, 128 * 16 + 128 * 255 =
  // 34688, and shifted right by 8 that is 135, or 0x87.
  source.At(0, 2) = 0x80FFFFFF;
  UiBlendBitmap(&destination.Bitmap, &source.Bitmap, 0, 0);
  EXPECT_EQ(destination.At(0, 0), 0x40102030u);
  EXPECT_EQ(destination.At(0, 1), 0x40ABCDEFu);
  EXPECT_EQ(destination.At(0, 2), 0x40878F97u);  // (128 * d + 128 * 255) >> 8 per channel
}

TEST_F(BitmapTest, ComposeKeepsTheSourceOpacityOnClearPixelsAndBlendsOnTheOthers) {
  // A clear background (text drawn onto a statement's normal image) and an opaque bar.
  PoolBitmap destination(1, 4);
  destination.At(0, 0) = 0x00000000;
  destination.At(0, 1) = 0x00000000;
  destination.At(0, 2) = 0xFF102030;
  destination.At(0, 3) = 0xFF102030;
  PoolBitmap source(1, 4);
  source.At(0, 0) = 0x80000000;  // half-covered black text pixel
  source.At(0, 1) = 0x00FFFFFF;  // nothing
  source.At(0, 2) = 0x80FFFFFF;
  source.At(0, 3) = 0x00FFFFFF;
  UiComposeBitmap(&destination.Bitmap, &source.Bitmap, 0, 0);
  EXPECT_EQ(destination.At(0, 0), 0x80000000u) << "the pixel keeps its opacity on a clear image";
  EXPECT_EQ(destination.At(0, 1), 0x00FFFFFFu);
  EXPECT_EQ(destination.At(0, 2), 0xFF878F97u) << "blended on an opaque one";
  EXPECT_EQ(destination.At(0, 3), 0xFF102030u);
  // Clipped like the other placements.
  PoolBitmap small(2, 2, 0);
  UiComposeBitmap(&small.Bitmap, &source.Bitmap, 1, 1);
  EXPECT_EQ(small.At(1, 1), 0x80000000u);
  EXPECT_EQ(small.At(0, 0), 0u);
}

TEST_F(BitmapTest, GrabRegionTakesTheRectangleAndClipsAtTheSource) {
  PoolBitmap source(4, 4);
  // Each value spells its own position, row * 10 + column, so 12 can only have come from row 1,
  // column 2.
  for (UINT32 r = 0; r < 4; ++r)
    for (UINT32 c = 0; c < 4; ++c) source.At(r, c) = r * 10 + c;
  PoolBitmap inside(2, 2, 0xEE);
  UiGrabRegion(&inside.Bitmap, &source.Bitmap, 1, 2);
  EXPECT_EQ(inside.At(0, 0), 12u);
  EXPECT_EQ(inside.At(1, 1), 23u);
  PoolBitmap over(2, 2, 0xEE);
  // Only the source's last pixel lies inside this 2 by 2 rectangle; the other three cells fall
  // outside.
  UiGrabRegion(&over.Bitmap, &source.Bitmap, 3, 3);
  EXPECT_EQ(over.At(0, 0), 33u);
  EXPECT_EQ(over.At(0, 1), 0xEEu) << "outside the source stays as it was";
  EXPECT_EQ(over.At(1, 0), 0xEEu);
}

TEST_F(BitmapTest, FillPixelsWritesEveryPixelOfEitherKindOfColour) {
  // The first three colours repeat one byte four times, so a plain byte fill would get them right;
  // 0xFF0096D6 has differing bytes and needs whole pixels written.
  for (UINT32 colour : {0xFFFFFFFFu, 0x00000000u, 0x80808080u, 0xFF0096D6u}) {
    PoolBitmap bitmap(1, 7, 0x12345678);
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixel = UiPixel(colour);
    // Fills 6 of the 7 pixels, so the last one shows a write past Count.
    EXPECT_EQ(UiFillPixels(bitmap.Bitmap.Pixels, 6, &pixel), EFI_SUCCESS);
    for (UINT32 c = 0; c < 6; ++c) EXPECT_EQ(bitmap.At(0, c), colour);
    EXPECT_EQ(bitmap.At(0, 6), 0x12345678u) << "one past Count";
  }
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixel = UiPixel(1);
  EXPECT_EQ(UiFillPixels(nullptr, 1, &pixel), EFI_INVALID_PARAMETER);
  PoolBitmap bitmap(1, 1);
  EXPECT_EQ(UiFillPixels(bitmap.Bitmap.Pixels, 1, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(BitmapTest, TrimColumnsKeepsExactlyTheColumnsWithContent) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = UiPixel(0xFFFFFFFF);
  PoolBitmap plain(3, 6, 0xFFFFFFFF);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* before = plain.Bitmap.Pixels;
  EXPECT_EQ(UiTrimColumns(&plain.Bitmap, &white), EFI_SUCCESS);
  EXPECT_EQ(plain.Bitmap.Width, 6u);
  EXPECT_EQ(plain.Bitmap.Pixels, before) << "a bitmap of nothing but Colour stays as it is";

  PoolBitmap middle(3, 8, 0xFFFFFFFF);
  // The content sits in different rows, so looking at a single row would miss one edge. Columns 2
  // to 5 remain, 5 - 2 + 1 = 4 wide, and old column 5 becomes column 3. The blank columns between
  // them must survive.
  middle.At(0, 2) = 0xFF000001;
  middle.At(2, 5) = 0xFF000002;
  EXPECT_EQ(UiTrimColumns(&middle.Bitmap, &white), EFI_SUCCESS);
  ASSERT_EQ(middle.Bitmap.Width, 4u);
  EXPECT_EQ(middle.Bitmap.Height, 3u);
  EXPECT_EQ(middle.At(0, 0), 0xFF000001u);
  EXPECT_EQ(middle.At(2, 3), 0xFF000002u);
  EXPECT_EQ(middle.At(1, 1), 0xFFFFFFFFu);

  PoolBitmap full(2, 3, 0xFF000000);
  before = full.Bitmap.Pixels;
  EXPECT_EQ(UiTrimColumns(&full.Bitmap, &white), EFI_SUCCESS);
  EXPECT_EQ(full.Bitmap.Pixels, before) << "nothing to cut";
}

TEST_F(BitmapTest, RoundCornersOnThreeByThreeLeaveOnlyTheEdgeColourInTheCentre) {
  PoolBitmap bitmap(3, 3, 0xFFFFFFFF);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL edge = UiPixel(0xFF606060);
  // Each corner clears its own pixel and the two beside it, and puts the edge colour on the
  // diagonal neighbour. In a 3 by 3 bitmap the four corners together clear the whole border, and
  // their diagonals all meet in the centre.
  UiRoundCorners(&bitmap.Bitmap, TRUE, TRUE, TRUE, TRUE, &edge);
  for (UINT32 r = 0; r < 3; ++r)
    for (UINT32 c = 0; c < 3; ++c) EXPECT_EQ(bitmap.At(r, c), r == 1 && c == 1 ? 0xFF606060u : 0u) << r << "," << c;

  PoolBitmap one(4, 5, 0xFFFFFFFF);
  // Only the second flag is set, which is the top-right corner: column 4 of row 0.
  UiRoundCorners(&one.Bitmap, FALSE, TRUE, FALSE, FALSE, nullptr);
  EXPECT_EQ(one.At(0, 4), 0u);
  EXPECT_EQ(one.At(0, 3), 0u);
  EXPECT_EQ(one.At(1, 4), 0u);
  EXPECT_EQ(one.At(1, 3), 0xFFFFFFFFu) << "no edge colour given";
  EXPECT_EQ(one.At(0, 0), 0xFFFFFFFFu);

  PoolBitmap thin(1, 1, 0xFFFFFFFF);
  UiRoundCorners(&thin.Bitmap, TRUE, TRUE, TRUE, TRUE, &edge);  // neighbours outside are skipped
  EXPECT_EQ(thin.At(0, 0), 0u);
}

TEST_F(BitmapTest, GreyedCopyConvertsPixelsAndIsRebuiltOnlyForANewSize) {
  PoolBitmap bitmap(1, 3);
  bitmap.At(0, 0) = 0xFFFF0000;  // opaque red
  bitmap.At(0, 1) = 0x00FFFFFF;  // transparent
  bitmap.At(0, 2) = 0x81102030;
  // Must start zeroed, because the call looks at what the target already holds to decide whether
  // its pixels can be reused.
  UI_BITMAP greyed = {};
  ASSERT_EQ(UiMakeGreyed(&bitmap.Bitmap, &greyed), EFI_SUCCESS);
  // Colour becomes the mean of the three channels and alpha is halved: 255 / 3 = 85 (0x55) and 255
  // / 2 = 127 (0x7F). The third pixel gives (16 + 32 + 48) / 3 = 32 and 129 / 2 = 64.
  EXPECT_EQ(PixelAt(greyed, 0, 0), 0x7F555555u);
  EXPECT_EQ(PixelAt(greyed, 0, 1), 0x00000000u);
  EXPECT_EQ(PixelAt(greyed, 0, 2), 0x40202020u);

  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* cached = greyed.Pixels;
  bitmap.At(0, 0) = 0xFF000000;
  ASSERT_EQ(UiMakeGreyed(&bitmap.Bitmap, &greyed), EFI_SUCCESS);
  EXPECT_EQ(greyed.Pixels, cached) << "same size: the greyed pixels are reused";
  // Reuse covers only the buffer; the pixels are converted again, so the changed source shows.
  EXPECT_EQ(PixelAt(greyed, 0, 0), 0x7F000000u);

  PoolBitmap wider(2, 4, 0xFFFFFFFF);
  // The old 1 by 3 buffer has to be freed by this call, or TearDown counts it as left behind.
  ASSERT_EQ(UiMakeGreyed(&wider.Bitmap, &greyed), EFI_SUCCESS);
  EXPECT_EQ(greyed.Height, 2u);
  EXPECT_EQ(greyed.Width, 4u);
  EXPECT_EQ(PixelAt(greyed, 1, 3), 0x7FFFFFFFu);
  UiFreeBitmap(&greyed);

  // Zero makes the very next allocation fail. The target must then hold no pixels, as nothing
  // frees it afterwards.
  FailAllocationAfter(0);
  EXPECT_EQ(UiMakeGreyed(&bitmap.Bitmap, &greyed), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(greyed.Pixels, nullptr);
}

TEST_F(BitmapTest, GreyedCopyOfATransparentBitmapIsTransparent) {
  PoolBitmap bitmap(5, 7, 0x00FF8040);
  UI_BITMAP greyed = {};
  ASSERT_EQ(UiMakeGreyed(&bitmap.Bitmap, &greyed), EFI_SUCCESS);
  for (UINT32 i = 0; i < 35; ++i) EXPECT_EQ(UiPixelWords(&greyed)[i], 0u);
  UiFreeBitmap(&greyed);
}

// Each row of the arrow is counted through a temporary 1 by 12 bitmap laid over the image's own
// pixels, so nothing is allocated. The expected 9 - 2 * r runs from 9 in row 0 to 1 in row 4.
TEST_F(BitmapTest, BuiltInImagesHaveTheirSizesAndShapes) {
  EXPECT_EQ(mPointerImage.Width, 12u);
  EXPECT_EQ(mPointerImage.Height, 24u);
  EXPECT_EQ(PixelAt(mPointerImage, 0, 0), 0xFF000000u) << "tip at the top-left pixel";
  EXPECT_EQ(mBalloonTailImage.Width, 15u);
  EXPECT_EQ(mBalloonTailImage.Height, 8u);
  // The drop arrow narrows 9, 7, 5, 3, 1 pixels.
  for (UINT32 r = 0; r < 5; ++r) EXPECT_EQ(CountCovered({mDropArrowImage.Pixels + r * 12, 1, 12}, 0xFF606060), 9 - 2 * r);
  // The right cap mirrors the left one.
  for (UINT32 r = 0; r < 23; ++r)
    for (UINT32 c = 0; c < 5; ++c) EXPECT_EQ(PixelAt(mDropCapRightImage, r, c), PixelAt(mDropCapLeftImage, r, 4 - c));
  EXPECT_EQ(PixelAt(mDropCapLeftImage, 0, 0), 0u) << "corner cut";
  EXPECT_EQ(PixelAt(mDropCapLeftImage, 5, 4), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(mDropCapLeftImage, 21, 4), 0xFFE0E0E0u);
  EXPECT_EQ(PixelAt(mMarkBlueImage, 1, 0), 0xFF0096D6u);
  EXPECT_EQ(PixelAt(mMarkBlackImage, 2, 0), 0u);
}

}  // namespace
}  // namespace drawtest
