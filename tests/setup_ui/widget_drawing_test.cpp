/*
 * Checks where the small parts of a form are drawn: help icons, bordered boxes and drop-down
 * boxes. Each test paints into bitmaps from the pool, often filled with a marker colour, and reads
 * back pixels at and just beyond the expected edges. Icon tests also read the hit map, which
 * receives a value for the pixels the icon covers. The text mode flag and the help icons are
 * global state, so they are restored after every test.
 */
#include "draw_test_env.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/help_icon.h"

namespace drawtest {
namespace {

class WidgetDrawingTest : public DrawTest {
 protected:
  void TearDown() override {
    mTextMode = FALSE;
    // The icons set by a test belong to its body, so they are unset before the next test runs.
    UiSetHelpIcons(nullptr, nullptr);
    DrawTest::TearDown();
  }
};

constexpr UINT32 kIconColour = 0xFF0000FF;

TEST_F(WidgetDrawingTest, HelpIconGoesTenPixelsAfterTheContentAndIsMarked) {
  PoolBitmap statement(20, 150);
  // The last used column decides the icon's place: 99 + 10 = 109. The 8 x 6 icon then covers rows
  // 6 to 13 and columns 109 to 114, and the checks probe both ends and the first cells outside.
  statement.At(3, 99) = 0xFF000000;  // the content ends at column 99
  statement.At(0, 0) = 0xFF000000;
  PoolBitmap icon(8, 6, kIconColour);
  PoolBitmap hitMap(20, 150);
  UINT32 column = 0, row = 0;
  UiPlaceIcon(&statement.Bitmap, u"Boot order", 0, &icon.Bitmap, &hitMap.Bitmap, (7 << 8) | UI_HIT_PART_HELP, &column,
              &row);
  EXPECT_EQ(column, 109u);
  EXPECT_EQ(row, 6u);  // (20 - 8) / 2
  EXPECT_EQ(statement.At(6, 109), kIconColour);
  EXPECT_EQ(statement.At(13, 114), kIconColour);
  EXPECT_EQ(hitMap.At(6, 109), (7u << 8) | 46);
  EXPECT_EQ(hitMap.At(13, 114), (7u << 8) | 46);
  EXPECT_EQ(hitMap.At(14, 114), 0u);
  EXPECT_EQ(hitMap.At(6, 115), 0u);
}

TEST_F(WidgetDrawingTest, HelpIconIsBlendedOnOpaqueAndCopiedOnTransparentBackgrounds) {
  PoolBitmap icon(2, 2, 0x80FFFFFF);
  PoolBitmap opaque(2, 30, 0xFF000000);
  // The fourth-from-first details do not matter here: the background colour is opaque, so
  // half-transparent white over black ends as opaque mid-grey.
  UiPlaceIcon(&opaque.Bitmap, u"x", 0xFF000000, &icon.Bitmap, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(opaque.At(0, 0), 0xFF7F7F7Fu) << "no content: column 0, blended";
  PoolBitmap clear(2, 30);
  UiPlaceIcon(&clear.Bitmap, u"x", 0, &icon.Bitmap, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(clear.At(0, 0), 0x80FFFFFFu) << "copied as it is";
}

TEST_F(WidgetDrawingTest, HelpIconNeedsVisibleTextAndGraphicsMode) {
  PoolBitmap icon(2, 2, kIconColour);
  // The first three cases fail on the text alone; the last has good text and fails on the mode
  // alone.
  struct Case {
    const CHAR16* text;
    BOOLEAN textMode;
  } cases[] = {{nullptr, FALSE}, {u"", FALSE}, {u"   ", FALSE}, {u"Help", TRUE}};
  for (const Case& c : cases) {
    mTextMode = c.textMode;
    PoolBitmap statement(4, 20);
    // An arbitrary starting value shows that the output is left unwritten when no icon is placed.
    UINT32 column = 77;
    UiPlaceIcon(&statement.Bitmap, c.text, 0, &icon.Bitmap, nullptr, 0, &column, nullptr);
    EXPECT_EQ(statement.At(1, 0), 0u);
    EXPECT_EQ(column, 77u);
  }
}

TEST_F(WidgetDrawingTest, MarkedIconUsesTheStateIconCentredOnTheRow) {
  PoolBitmap normalIcon(4, 3, 0xFF000001);
  PoolBitmap highlightedIcon(4, 3, 0xFF000002);
  UiSetHelpIcons(&normalIcon.Bitmap, &highlightedIcon.Bitmap);
  UI_STATE_IMAGES owner = {};
  PoolBitmap normal(12, 40), hovered(12, 40), selected(12, 40), hits(12, 40);
  // The structure copies share their pixels with the local bitmaps, so drawing through the owner
  // is visible in them and they remain the ones to free.
  owner.NormalImage = normal.Bitmap;
  owner.HoverImage = hovered.Bitmap;
  owner.SelectedImage = selected.Bitmap;
  owner.HitMap = hits.Bitmap;
  UiPlaceMarkedIcon(&owner, u"Link", UiStateNormal, (5 << 8) | UI_HIT_PART_HELP, 20, 6);
  // A hit value of 0 leaves the map alone: the mark set by the call before is still there below.
  UiPlaceMarkedIcon(&owner, u"Link", UiStateSelected, 0, 20, 6);
  EXPECT_EQ(normal.At(4, 20), 0xFF000001u);  // row 6 - 4 / 2
  EXPECT_EQ(normal.At(7, 22), 0xFF000001u);
  EXPECT_EQ(normal.At(8, 22), 0u);
  EXPECT_EQ(selected.At(4, 20), 0xFF000002u);
  EXPECT_EQ(hovered.At(4, 20), 0u);
  EXPECT_EQ(hits.At(4, 20), (5u << 8) | 46);
  EXPECT_EQ(hits.At(3, 20), 0u);
}

TEST_F(WidgetDrawingTest, BorderedBoxHasRoundedBorderAroundTheInside) {
  PoolBitmap box(6, 8, 0x12345678);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL inner = UiPixel(0xFFFFFFFF), border = UiPixel(0xFF606060);
  ASSERT_EQ(UiDrawBox(&box.Bitmap, FALSE, &inner, &border), EFI_SUCCESS);
  EXPECT_EQ(box.At(0, 0), 0u);
  EXPECT_EQ(box.At(0, 1), 0u);
  EXPECT_EQ(box.At(1, 1), 0xFF606060u) << "outer corner's diagonal takes the border";
  EXPECT_EQ(box.At(0, 3), 0xFF606060u);
  EXPECT_EQ(box.At(5, 4), 0xFF606060u);
  EXPECT_EQ(box.At(3, 0), 0xFF606060u);
  // The inside is a second rounded box starting at (1, 1), so its cut position (0, 1) falls on (1,
  // 2) here, just as (0, 1) is cut in the outer box.
  EXPECT_EQ(box.At(1, 2), 0u) << "the inner box's cut corner";
  EXPECT_EQ(box.At(2, 3), 0xFFFFFFFFu);
  EXPECT_EQ(box.At(3, 3), 0xFFFFFFFFu);

  PoolBitmap untouched(6, 8, 0x12345678);
  FailAllocationAfter(0);
  EXPECT_EQ(UiDrawBox(&untouched.Bitmap, FALSE, &inner, &border), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(untouched.At(3, 0), 0x12345678u) << "nothing drawn without memory";
}

TEST_F(WidgetDrawingTest, DropBoxStretchesTheCapShadingAndMatchesItsBaseToTheCaps) {
  PoolBitmap box(30, 60, 0x12345678);
  ASSERT_EQ(UiDrawBox(&box.Bitmap, TRUE, nullptr, nullptr), EFI_SUCCESS);
  for (UINT32 r = 0; r < 30; ++r) {
    // The cap pictures have 23 rows. Rows 23 to 29 of this 30-row box repeat the last one, row 22.
    const UINT32 capRow = r < 23 ? r : 22;
    EXPECT_EQ(box.At(r, 30), PixelAt(mDropCapLeftImage, capRow, 4)) << r;
    if (r < 23) {
      EXPECT_EQ(box.At(r, 57), PixelAt(mDropCapRightImage, r, 2)) << r;
    }
  }
  ASSERT_EQ(UiDrawBoxBase(&box.Bitmap), EFI_SUCCESS);
  // The lowest 19 rows repeat the caps' rows 4 to 22, the last row being the bottom outline.
  for (UINT32 i = 0; i < 19; ++i) {
    // 30 - 19 = 11 is the first base row: i = 0 pairs row 11 with cap row 4, and i = 18 pairs row
    // 29 with cap row 22.
    const UINT32 r = 11 + i;
    EXPECT_EQ(box.At(r, 0), PixelAt(mDropCapLeftImage, i + 4, 0)) << r;
    EXPECT_EQ(box.At(r, 2), PixelAt(mDropCapLeftImage, i + 4, 2)) << r;
    EXPECT_EQ(box.At(r, 30), PixelAt(mDropCapLeftImage, i + 4, 4)) << r;
    EXPECT_EQ(box.At(r, 59), PixelAt(mDropCapRightImage, i + 4, 4)) << r;
  }
  EXPECT_EQ(box.At(29, 30), 0xFF606060u);
}

}  // namespace
}  // namespace drawtest
