// The content area: the page window, the scroll column with its thumb and track parts,
// and the back control by depth.
#include <vector>

#include "screen_test_env.h"

namespace screentest {
namespace {

// A form's two pages, each row of the visual page in its own opaque colour and each row of
// the hit page holding its row number + 1.
struct FakePages {
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> visual, hits;
  UI_BITMAP visualPage{}, hitPage{};
  FakePages(UINT32 height, UINT32 width = 754) : visual(size_t{height} * width), hits(size_t{height} * width) {
    for (UINT32 r = 0; r < height; ++r)
      for (UINT32 c = 0; c < width; ++c) {
        visual[size_t{r} * width + c] = UiPixel(0xFF000000 | (r * 97 % 251) << 8);
        hits[size_t{r} * width + c] = UiPixel(r + 1);
      }
    visualPage = {visual.data(), height, width};
    hitPage = {hits.data(), height, width};
  }
  UI_FORM_VIEW View(UINT64 depth = 2) { return {&visualPage, &hitPage, nullptr, nullptr, 0, depth}; }
};

class ContentTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  }
  UINT32 Hit(UINT32 x, UINT32 y) const { return PixelAt(mScreen->HitBuffer, x, y); }
  UINT32 Back(UINT32 x, UINT32 y) const { return PixelAt(mScreen->BackBuffer, x, y); }
};

TEST_F(ContentTest, ThumbOfADoublePageAtHalfCoversTheLowerHalfOfTheTrack) {
  FakePages pages(924);
  UI_FORM_VIEW view = pages.View();
  UINT64 offset = 462;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(offset, 462u);

  // Thumb rows 202 + 5 + 214 = 421 to 202 - 5 + 429 = 626.
  const UINT32 track = PixelAt(mScreen->TrackBackground, 7, 200);
  EXPECT_EQ(Back(880, 420), track);
  EXPECT_NE(Back(880, 421), track);
  EXPECT_NE(Back(896, 626), track);
  EXPECT_EQ(Back(896, 627), track);
  EXPECT_EQ(Back(879, 500), track) << "the thumb is 17 pixels wide from column 880";
  EXPECT_EQ(Back(897, 500), track);

  EXPECT_EQ(Hit(890, 202), mScreen->TrackAbove.HitCode);
  EXPECT_EQ(Hit(890, 420), mScreen->TrackAbove.HitCode);
  EXPECT_EQ(Hit(890, 421), mScreen->Thumb.HitCode);
  EXPECT_EQ(Hit(890, 626), mScreen->Thumb.HitCode);
  EXPECT_EQ(Hit(890, 627), mScreen->TrackBelow.HitCode);
  EXPECT_EQ(Hit(890, 630), mScreen->TrackBelow.HitCode);
  EXPECT_EQ(Hit(890, 190), mScreen->ScrollUpControl.HitCode);
  EXPECT_EQ(Hit(890, 640), mScreen->ScrollDownControl.HitCode);

  // The window starts at page row 462.
  EXPECT_EQ(Hit(118, 185), 463u);
  EXPECT_EQ(Hit(871, 646), 924u);
  EXPECT_EQ(Back(300, 185), UiPixelValue(pages.visual[size_t{462} * 754]));
}

TEST_F(ContentTest, OffsetIsClampedToTheLastWindow) {
  FakePages pages(600);
  UI_FORM_VIEW view = pages.View();
  UINT64 offset = 1000;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(offset, 600u - 462u);
  EXPECT_EQ(Hit(118, 185), 139u);
  // At the end of the page the thumb reaches the bottom of the track.
  EXPECT_EQ(Hit(890, 626), mScreen->Thumb.HitCode);
  EXPECT_EQ(Hit(890, 627), mScreen->TrackBelow.HitCode);
}

TEST_F(ContentTest, PageThatFitsHasNoScrollBar) {
  FakePages tall(924), exact(462);
  UI_FORM_VIEW tallView = tall.View(), exactView = exact.View();
  UINT64 offset = 0;
  UiDrawContent(&tallView, &offset);  // leaves track codes behind
  offset = 40;
  UiDrawContent(&exactView, &offset);
  for (UINT32 row : {168u, 185u, 400u, 647u}) {
    EXPECT_EQ(Back(873, row), 0xFFFFFFFFu) << row;
    EXPECT_EQ(Back(905, row), 0xFFFFFFFFu) << row;
    EXPECT_EQ(Hit(890, row), 0u) << row;
  }
  EXPECT_EQ(Hit(118, 185), 1u);
  EXPECT_EQ(Hit(118, 646), 462u);
}

TEST_F(ContentTest, BackControlOnlyBelowTheFirstForm) {
  FakePages pages(100);
  UI_FORM_VIEW view = pages.View(2);
  UINT64 offset = 0;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(Hit(60, 210), mScreen->BackControl.HitCode);
  EXPECT_EQ(Back(46, 198), PixelAt(mScreen->BackControl.NormalImage, 0, 0));

  view.Depth = 1;
  UiDrawContent(&view, &offset);
  EXPECT_EQ(Hit(60, 210), 0u);
  EXPECT_EQ(Back(46, 198), 0xFFFFFFFFu);
  EXPECT_EQ(Back(83, 229), 0xFFFFFFFFu);
  // Below the page the content background shows again.
  EXPECT_EQ(Back(300, 400), PixelAt(mScreen->ContentBackground, 182, 215));
  EXPECT_EQ(Hit(300, 400), 0u);
}

}  // namespace
}  // namespace screentest
