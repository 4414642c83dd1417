// Building the screen context: buffers, display mode, fixed layout, tabs, controls, and the
// text-console frame.
#include <string>

#include "screen_test_env.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/font.h"

namespace screentest {
namespace {

using ScreenBuildTest = ScreenTest;

// The pool count is compared before and after. The font is loaded first because its index outlives
// the screen and would otherwise look like a leak.
TEST_F(ScreenBuildTest, BuildsFullScreenBuffersOnceAndFreesThemAll) {
  ASSERT_EQ(UiLoadFont(), EFI_SUCCESS);  // the font's index stays loaded
  const size_t before = OutstandingPool();
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  ASSERT_NE(mScreen, nullptr);
  for (const UI_BITMAP* b : {&mScreen->BackBuffer, &mScreen->HitBuffer, &mScreen->Background, &mScreen->PageBackground}) {
    EXPECT_EQ(b->Width, 1024u);
    EXPECT_EQ(b->Height, 768u);
  }
  EXPECT_EQ(mScreen->ContentBackground.Width, 754u);
  EXPECT_EQ(mScreen->ContentBackground.Height, 462u);
  EXPECT_EQ(mScreen->HeaderBackground.Width, 1022u);
  EXPECT_EQ(mScreen->ScrollBackground.Height, 463u);
  EXPECT_EQ(mScreen->TrackBackground.Height, 429u);
  EXPECT_EQ(PixelAt(mScreen->ThumbLine, 0, 0), 0x30000000u);
  // The dialog band is white over the background picture.
  EXPECT_EQ(PixelAt(mScreen->PageBackground, 500, 115), 0xFFFFFFFFu);
  // Row 721 is the last row of the white band and 722 the first row of untouched picture, so an
  // error of one row in either direction fails here.
  EXPECT_EQ(PixelAt(mScreen->PageBackground, 500, 721), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(mScreen->PageBackground, 500, 722), PixelAt(mScreen->Background, 500, 722));

  // A second build must keep the existing context, because pointers into mScreen may be in use. It
  // says so with its own status instead of success.
  UI_SCREEN* built = mScreen;
  EXPECT_EQ(UiBuildScreen(), EFI_ALREADY_STARTED);
  EXPECT_EQ(mScreen, built);

  // The hit targets are released by their own call, so both calls come before the pool is counted.
  UiFreeScreen();
  UiFreeHitTargets();
  EXPECT_EQ(mScreen, nullptr);
  EXPECT_EQ(OutstandingPool(), before);
}

// The build changes the mode only while mSetDisplayMode is set. An 800 x 600 display then becomes
// 1024 x 768, while with the flag cleared 1280 x 800 stays and the full-screen buffers take that
// size.
TEST_F(ScreenBuildTest, SwitchesTo1024x768UnlessTold) {
  SwitchDisplay(800, 600);
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  EXPECT_EQ(Env().graphics->Output().Current(), (host::Resolution{1024, 768}));

  UiFreeScreen();
  SwitchDisplay(1280, 800);
  mSetDisplayMode = FALSE;
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  EXPECT_EQ(Env().graphics->Output().Current(), (host::Resolution{1280, 800}));
  EXPECT_EQ(mScreen->BackBuffer.Width, 1280u);
  EXPECT_EQ(mScreen->BackBuffer.Height, 800u);
  // The layout keeps its places on the larger screen.
  EXPECT_EQ(mScreen->ContentRect.Column, 118u);

  // A rebuild of an existing context only re-applies the display mode.
  mSetDisplayMode = TRUE;
  EXPECT_EQ(UiBuildScreen(), EFI_ALREADY_STARTED);
  EXPECT_EQ(Env().graphics->Output().Current(), (host::Resolution{1024, 768}));
}

TEST_F(ScreenBuildTest, MissingPicturesGiveBlackBackgroundAndEmptyIcons) {
  // The image provider was given the address of this set when the platform was set up, so numbers
  // inserted here count as missing from the next build on.
  for (UINT32 n = 0; n <= 13; ++n) Env().missingImages.insert(n);
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  EXPECT_EQ(PixelAt(mScreen->Background, 500, 400), 0xFF000000u);
  EXPECT_EQ(PixelAt(mScreen->Background, 5, 760), 0xFF000000u);
  EXPECT_EQ(mScreen->BackArrowFrames[0].Pixels, nullptr);
  EXPECT_EQ(mScreen->TabFace.Pixels, nullptr);
  EXPECT_EQ(mScreen->TabCount, 4u);  // titles alone still make tabs
}

// Each tab's column follows from the widths before it. If the first tab were 100 pixels wide, the
// second would start at 120 + 100 + 5 = 225.
TEST_F(ScreenBuildTest, TabsStartAt120FiveApartBottomAligned) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  ASSERT_EQ(mScreen->TabCount, 4u);
  UINT32 column = 120;
  for (UINT32 i = 0; i < 4; ++i) {
    const UI_SCREEN_TAB& tab = mScreen->Tabs[i];
    EXPECT_EQ(tab.FormSet, kFormSets[i]);
    EXPECT_EQ(tab.Column, column) << i;
    EXPECT_EQ(tab.Row + tab.NormalImage.Height, 110u) << "bottom of the header";
    // All four titles fit: each tab is its title plus 40 pixels.
    EXPECT_GT(tab.NormalImage.Width, 40u);
    // The code is sampled in the middle of the tab. Its low byte gives the kind of target, and
    // UiHitId takes out the id that leads back to this very tab structure.
    const UINT32 code = PixelAt(tab.HitMap, tab.HitMap.Width / 2, tab.HitMap.Height / 2);
    EXPECT_EQ(code & 0xFF, 0x47u);
    EXPECT_EQ(UiLookupHitTarget(UiHitId(code)), &tab);
    // The current tab's picture has white outer columns on the left and right.
    EXPECT_EQ(PixelAt(tab.CurrentImage, 0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(tab.CurrentImage, tab.CurrentImage.Width - 1, 5), 0xFFFFFFFFu);
    column += tab.NormalImage.Width + 5;
  }
}

// Long titles cost the tabs their margin but not their spacing. A tab 200 pixels wide still puts
// the next one 205 pixels further on.
TEST_F(ScreenBuildTest, CrowdedTabsGetNarrowMargins) {
  const CHAR16* const titles[4] = {u"A rather long form set title", u"Another rather long form set title",
                                   u"Yet another long form set title", u"And one more long form set title"};
  sources_.Titles = titles;
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  const UINT32 step = mScreen->Tabs[1].Column - mScreen->Tabs[0].Column;
  EXPECT_LT(step, mScreen->Tabs[0].NormalImage.Width + 5 + 1);
  EXPECT_EQ(mScreen->Tabs[0].NormalImage.Width, step - 5);
}

// The first argument is the current form set. Its tab must leave code 0 in the hit buffer, so that
// pressing it selects nothing, while the other tabs copy their hit maps to their places on the
// screen. The point three pixels inside a tab is therefore compared with (3, 3) of its map.
TEST_F(ScreenBuildTest, TabBarMarksEveryTabButTheCurrent) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  UiDrawTabBar(kFormSets[1], kFormSets[2]);
  for (UINT32 i = 0; i < 4; ++i) {
    const UI_SCREEN_TAB& tab = mScreen->Tabs[i];
    const UINT32 code = PixelAt(mScreen->HitBuffer, tab.Column + 3, tab.Row + 3);
    if (i == 1) EXPECT_EQ(code, 0u);
    else EXPECT_EQ(code, PixelAt(tab.HitMap, 3, 3)) << i;
  }
  // Outside the tabs the header does not react.
  EXPECT_EQ(PixelAt(mScreen->HitBuffer, 40, 40), 0u);
}

TEST_F(ScreenBuildTest, HelpButtonSitsRightAlignedInTheWhiteBottomBand) {
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  const UI_SCREEN_CONTROL& help = mScreen->HelpControl;
  // Column 906 is the button's last pixel, not the one after it: a button of the minimum width of
  // 80 starts at 827, and 827 + 80 - 1 = 906.
  EXPECT_EQ(help.Column + help.NormalImage.Width - 1, 906u);
  EXPECT_EQ(help.Row, 655u);
  EXPECT_GE(help.NormalImage.Width, 80u);
  EXPECT_EQ(help.Action, &UiActionGeneralHelp);
  // The build itself draws the button and its hit code, with no separate draw call. The white band
  // around it stays at code 0.
  EXPECT_EQ(PixelAt(mScreen->HitBuffer, help.Column + 5, help.Row + 10), help.HitCode);
  EXPECT_EQ(help.HitCode & 0xFF, 0x86u);
  EXPECT_EQ(PixelAt(mScreen->BackBuffer, 116, 654), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(mScreen->BackBuffer, 500, 709), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(mScreen->HitBuffer, 500, 700), 0u);
  // Scroll controls and the track parts are registered with their own kinds of code.
  EXPECT_EQ(mScreen->ScrollUpControl.Row, 185u);
  EXPECT_EQ(mScreen->ScrollDownControl.Row, 631u);
  EXPECT_EQ(mScreen->Thumb.HitCode & 0xFF, 0x90u);
  EXPECT_EQ(mScreen->TrackAbove.HitCode & 0xFF, 0x84u);
  // The lookup returns the address of the part inside mScreen, not a copy of it.
  EXPECT_EQ(UiLookupHitTarget(UiHitId(mScreen->Thumb.HitCode)), &mScreen->Thumb);
  EXPECT_EQ(mScreen->BackControl.Column, 46u);
  EXPECT_EQ(mScreen->BackControl.HitMap.Width, 38u);
}

// SetUp cleared mGraphicsOutput, so the build has to look for the output again and finds no handle
// to ask. It still succeeds and makes a context, but without pixel buffers, and presenting must
// cope with that.
TEST_F(ScreenBuildTest, WithoutGraphicsOutputNothingIsDrawn) {
  EFI_HANDLE handle = gST->ConsoleOutHandle;
  gST->ConsoleOutHandle = nullptr;
  // This is EXPECT and not ASSERT, because an early return would leave the console handle null for
  // the tests that follow.
  EXPECT_EQ(UiBuildScreen(), EFI_SUCCESS);
  gST->ConsoleOutHandle = handle;
  ASSERT_NE(mScreen, nullptr);
  EXPECT_EQ(mScreen->BackBuffer.Pixels, nullptr);
  UiPresentScreen(TRUE);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL pixel{};
  UiPresent(FALSE, &pixel, 0, 0, 0, 0, 1, 1, 4);
  EXPECT_TRUE(Env().blts.empty());
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

// Whichever allocation fails, the build reports it or leaves the picture out, and freeing
// gives everything back.
TEST_F(ScreenBuildTest, AllocationFailuresAreReportedAndFreedCleanly) {
  ASSERT_EQ(UiLoadFont(), EFI_SUCCESS);
  const size_t before = OutstandingPool();
  // The early allocations are tried closely and the later ones in growing steps. With n at 0 the
  // very first one fails, so no context may exist afterwards.
  for (size_t n : {0, 1, 2, 3, 4, 6, 10, 20, 40, 80, 120}) {
    Env().platform->FailAllocationAfter(n);
    const EFI_STATUS status = UiBuildScreen();
    // The failure is switched off before anything is checked or freed, so it affects the build
    // alone.
    Env().platform->FailAllocationAfter(std::nullopt);
    EXPECT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES) << n;
    if (n == 0) {
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
      EXPECT_EQ(mScreen, nullptr);
    }
    // Both calls also run after a build that left mScreen null, so they must accept having nothing
    // to free.
    UiFreeScreen();
    UiFreeHitTargets();
    EXPECT_EQ(OutstandingPool(), before) << n;
  }
}

}  // namespace
}  // namespace screentest
