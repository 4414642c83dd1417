// The control actions against a fake main loop: a page of statements 100 pixels high each,
// the focus on one of them.
#include "screen_test_env.h"

namespace screentest {
namespace {

// State the fake main loop shares with the callbacks below. The numbers fit together: with rows of
// 100 pixels, lastFocus 9 makes ten statements and so fills the 1000-pixel page exactly. A test
// that changes one of them should check whether the others still match.
struct FakeLoop {
  UINT64 depth = 3;
  UINT64 offset = 0;
  UINT32 step = UI_SCROLL_STEP;
  BOOLEAN refreshAllowed = TRUE;
  UINT32 pageHeight = 1000;
  int focus = 0;       // statement index; statements are 100 pixels high
  int lastFocus = 9;
  INT32 drag = 0;
  std::u16string balloon;
  BOOLEAN refreshDuringBalloon = TRUE;
};
// The callbacks are lambdas without captures, so they can be plain function pointers, and they
// find their loop through this global. The latest MakeNavigation call decides which loop they act
// on.
FakeLoop* gLoop;

// The result points into the loop for depth, offset, step and refresh flag, so the loop must
// outlive it.
UI_SCREEN_NAVIGATION MakeNavigation(FakeLoop& loop) {
  gLoop = &loop;
  UI_SCREEN_NAVIGATION nav{};
  nav.Depth = &loop.depth;
  nav.ScrollOffset = &loop.offset;
  nav.ScrollStep = &loop.step;
  nav.RefreshAllowed = &loop.refreshAllowed;
  nav.PageHeight = [] { return gLoop->pageHeight; };
  nav.FocusRows = [](UINT32* top, UINT32* bottom) -> BOOLEAN {
    *top = gLoop->focus * 100;
    *bottom = *top + 100;
    return TRUE;
  };
  nav.MoveFocus = [](BOOLEAN forward) -> BOOLEAN {
    const int next = gLoop->focus + (forward ? 1 : -1);
    if (next < 0 || next > gLoop->lastFocus) return FALSE;
    gLoop->focus = next;
    return TRUE;
  };
  nav.ShowHelpBalloon = [](const CHAR16* text) {
    gLoop->balloon = text;
    gLoop->refreshDuringBalloon = gLoop->refreshAllowed;
  };
  nav.DragDistance = [] { return gLoop->drag; };
  return nav;
}

class ActionsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    nav_ = MakeNavigation(loop_);
    // Only the address of nav_ is handed over. ScreenTest::TearDown takes it back before the
    // members are destroyed.
    UiSetScreenNavigation(&nav_);
  }
  FakeLoop loop_;
  UI_SCREEN_NAVIGATION nav_{};
};

TEST_F(ActionsTest, BackStopsAtTheFirstForm) {
  UiActionBack();
  UiActionBack();
  UiActionBack();
  EXPECT_EQ(loop_.depth, 1u);
}

// The view is 462 pixels high. At offset 40 statement 0 starts above it, so the focus goes to 1.
// Further steps stop at 538, where statement 5 (rows 500-599) is cut off and 6 is the first one
// wholly visible.
TEST_F(ActionsTest, ScrollDownStepsToTheEndAndPullsTheFocusAlong) {
  loop_.offset = 0;
  UiActionScrollDown();
  EXPECT_EQ(loop_.offset, 40u);
  EXPECT_EQ(loop_.focus, 1) << "statement 0 (rows 0-99) left the view at the top";
  for (int i = 0; i < 20; ++i) UiActionScrollDown();
  EXPECT_EQ(loop_.offset, 1000u - 462u);
  EXPECT_EQ(loop_.focus, 6);
}

// At offset 498 the view ends at row 959, which cuts statement 9, so the focus falls back to 8. At
// offset 0 it ends at row 461, which cuts statement 4 and leaves 3.
TEST_F(ActionsTest, ScrollUpStopsAtZeroAndKeepsTheFocusInView) {
  loop_.offset = 538;
  loop_.focus = 9;  // rows 900-999, at the bottom of the view
  UiActionScrollUp();
  EXPECT_EQ(loop_.offset, 498u);
  EXPECT_EQ(loop_.focus, 8);
  for (int i = 0; i < 20; ++i) UiActionScrollUp();
  EXPECT_EQ(loop_.offset, 0u);
  EXPECT_EQ(loop_.focus, 3);
}

TEST_F(ActionsTest, FocusThatCannotMoveBringsTheViewBack) {
  loop_.lastFocus = 0;  // only one selectable statement
  loop_.offset = 0;
  UiActionScrollDown();
  EXPECT_EQ(loop_.offset, 0u) << "the view returns to the focused statement's top";
}

TEST_F(ActionsTest, NothingScrollsWhenThePageFits) {
  loop_.pageHeight = 462;
  UiActionScrollDown();
  EXPECT_EQ(loop_.offset, 0u);
  loop_.offset = 0;
  loop_.pageHeight = 1000;
  UiActionScrollUp();
  EXPECT_EQ(loop_.offset, 0u);
}

TEST_F(ActionsTest, DragScalesTrackPixelsToPagePixelsKeepingTheRemainder) {
  loop_.focus = 5;
  loop_.step = 7;
  loop_.drag = 1;  // 1000 / 429 = 2.331 page pixels per track pixel
  UiActionDrag();
  EXPECT_EQ(loop_.offset, 2u);
  UiActionDrag();
  UiActionDrag();
  EXPECT_EQ(loop_.offset, 6u) << "three track pixels make 6.99 page pixels";
  EXPECT_EQ(loop_.step, UI_SCROLL_STEP);
  EXPECT_EQ(loop_.focus, 5) << "dragging does not move the focus";
  // Ten track pixels upwards are about 23 page pixels, more than the 6 left, so the unsigned
  // offset must stop at 0 and not wrap.
  loop_.drag = -10;
  UiActionDrag();
  EXPECT_EQ(loop_.offset, 0u);
}

TEST_F(ActionsTest, GeneralHelpShowsTheTextWithRefreshSuspended) {
  EXPECT_EQ(UiActionGeneralHelp(), EFI_SUCCESS);
  EXPECT_EQ(loop_.balloon, sources_.GeneralHelp);
  // The balloon callback copied the refresh flag while it ran. The copy starts as TRUE, so this
  // also fails if the balloon is never shown.
  EXPECT_FALSE(loop_.refreshDuringBalloon);
  EXPECT_TRUE(loop_.refreshAllowed);
}

}  // namespace
}  // namespace screentest
