// Presenting: full screens through alternating staging buffers with the pointer image,
// partial rectangles straight and without it, and the text console.
#include "screen_test_env.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/pointer_devices.h"

namespace screentest {
namespace {

class PresentTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
    UiFillRect(&mScreen->BackBuffer, 0, 0, 768, 1024, 0xFF336699);
    UiNotePointerImage(300, 200, TRUE);
  }
  // The pointer's white body, one pixel right of its outline.
  static constexpr UINT32 kBodyX = 301, kBodyY = 203;
};

TEST_F(PresentTest, FullScreenAlternatesStagingAndAddsThePointer) {
  UiPresentScreen(TRUE);
  UiPresentScreen(TRUE);
  ASSERT_EQ(Env().blts.size(), 2u);
  EXPECT_NE(Env().blts[0].source, Env().blts[1].source);
  for (const BltCall& blt : Env().blts) EXPECT_NE(blt.source, mScreen->BackBuffer.Pixels);
  EXPECT_EQ(ScreenPixel(kBodyX, kBodyY), 0x00FFFFFFu);
  EXPECT_EQ(ScreenPixel(320, 200), 0x00336699u);
  // The pointer never enters the back buffer.
  EXPECT_EQ(PixelAt(mScreen->BackBuffer, kBodyX, kBodyY), 0xFF336699u);

  UiPresentScreen(FALSE);
  EXPECT_EQ(ScreenPixel(kBodyX, kBodyY), 0x00336699u);
}

TEST_F(PresentTest, FullScreenWithoutThePointerImageGoesStraightFromTheBackBuffer) {
  UiPresentScreen(FALSE);
  UiNotePointerImage(300, 200, FALSE);
  UiPresentScreen(TRUE);
  ASSERT_EQ(Env().blts.size(), 2u);
  for (const BltCall& blt : Env().blts) EXPECT_EQ(blt.source, mScreen->BackBuffer.Pixels);
  EXPECT_EQ(ScreenPixel(kBodyX, kBodyY), 0x00336699u);
}

TEST_F(PresentTest, PointerIsHiddenAfterTouch) {
  UiNotePointerImage(300, 200, FALSE);
  UiPresentScreen(TRUE);
  EXPECT_EQ(ScreenPixel(kBodyX, kBodyY), 0x00336699u);
}

TEST_F(PresentTest, PartialRectangleNeverDrawsThePointer) {
  UiPresentScreen(FALSE);
  UiFillRect(&mScreen->BackBuffer, 0, 0, 768, 1024, 0xFF112233);
  const UINTN delta = 1024 * 4;
  UiPresent(TRUE, mScreen->BackBuffer.Pixels, 290, 190, 290, 190, 100, 100, delta);
  // A rectangle as wide as the screen but one row short is still partial.
  UiPresent(TRUE, mScreen->BackBuffer.Pixels, 0, 1, 0, 1, 1024, 767, delta);
  ASSERT_EQ(Env().blts.size(), 3u);
  EXPECT_EQ(Env().blts[1].source, mScreen->BackBuffer.Pixels);
  EXPECT_EQ(Env().blts[2].source, mScreen->BackBuffer.Pixels);
  EXPECT_EQ(ScreenPixel(kBodyX, kBodyY), 0x00112233u);
}

TEST_F(PresentTest, StagingFollowsANewScreenSize) {
  UiPresentScreen(TRUE);
  UiFreeScreen();
  mSetDisplayMode = FALSE;
  SwitchDisplay(800, 600);
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  UiPresentScreen(TRUE);
  ASSERT_EQ(Env().blts.size(), 2u);
  EXPECT_EQ(Env().blts[1].width, 800u);
  EXPECT_EQ(Env().blts[1].delta, 800u * 4);
}

TEST_F(PresentTest, PresentMarksItselfForThePointerCode) {
  EXPECT_FALSE(mPresentInProgress);
  BOOLEAN seen = FALSE;
  static BOOLEAN* seenDuringBlt;
  seenDuringBlt = &seen;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = mGraphicsOutput;
  auto* real = gop->Blt;
  gop->Blt = [](EFI_GRAPHICS_OUTPUT_PROTOCOL*, EFI_GRAPHICS_OUTPUT_BLT_PIXEL*, EFI_GRAPHICS_OUTPUT_BLT_OPERATION, UINTN,
                UINTN, UINTN, UINTN, UINTN, UINTN, UINTN) EFIAPI -> EFI_STATUS {
    *seenDuringBlt = mPresentInProgress;
    return EFI_SUCCESS;
  };
  UiPresentScreen(FALSE);
  gop->Blt = real;
  EXPECT_TRUE(seen);
  EXPECT_FALSE(mPresentInProgress);
}

}  // namespace
}  // namespace screentest
