// The help balloon: where it goes for the general help and for an anchor, how wide a short
// text makes it, which screen it darkens, and that a blank text shows nothing.
#include <filesystem>

#include "date_time_env.h"
#include "lib/globals.h"
#include "setup_ui/core/help_balloon.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/draw_mode.h"

namespace datetimetest {
namespace {

const std::filesystem::path kOutput = VELK_DATE_TIME_TEST_OUTPUT_DIR;
// The balloon is measured by looking for this colour, in the form ScreenPixel returns.
constexpr UINT32 kFill = 0xF8F8F8;

// The expected numbers follow from the size. Centred, the balloon starts at (1024 - 420) / 2 = 302
// and (768 - 100) / 2 = 334. Above an anchor at (500, 400) it starts at 500 - 210 = 290 and 400 -
// 100 - 8 = 292. Row 109 leaves row 1 for its top, while row 108 would leave 0 and hangs it below.
// At the lower limit, 660 + 108 = 768 keeps the tail and 661 gives 769, which centres it.
TEST(HelpBalloonPlaceTest, Placement) {
  struct Case {
    const char* what;
    BOOLEAN general;
    UINT32 column, row;
    UI_BALLOON_PLACE expected;
  };
  // A balloon of 420 x 100.
  const Case cases[] = {
      {"general help is centred", TRUE, 500, 400, {302, 334, FALSE, FALSE, 0, 0}},
      {"above the anchor, centred on it", FALSE, 500, 400, {290, 292, TRUE, FALSE, 493, 391}},
      {"an anchor near the top hangs it below", FALSE, 500, 108, {290, 117, TRUE, TRUE, 493, 110}},
      {"just low enough to stand above", FALSE, 500, 109, {290, 1, TRUE, FALSE, 493, 100}},
      {"near the left edge it starts at column 0", FALSE, 100, 400, {0, 292, TRUE, FALSE, 93, 391}},
      {"near the right edge it stops at the edge", FALSE, 1000, 400, {604, 292, TRUE, FALSE, 993, 391}},
      {"row 0 centres it without tail", FALSE, 500, 0, {302, 334, FALSE, FALSE, 0, 0}},
      {"reaching row 769 centres it", FALSE, 500, 661, {302, 334, FALSE, FALSE, 0, 0}},
      {"row 768 is still reachable", FALSE, 500, 660, {290, 552, TRUE, FALSE, 493, 651}},
  };
  for (const Case& c : cases) {
    const UI_BALLOON_PLACE place = UiPlaceHelpBalloon(c.general, 420, 100, c.column, c.row);
    EXPECT_EQ(place.Column, c.expected.Column) << c.what;
    EXPECT_EQ(place.Row, c.expected.Row) << c.what;
    EXPECT_EQ(place.HasTail, c.expected.HasTail) << c.what;
    // Without a tail the remaining members are not compared, so the zeros in those table rows are
    // only fillers.
    if (!place.HasTail) continue;
    EXPECT_EQ(place.Below, c.expected.Below) << c.what;
    EXPECT_EQ(place.TailColumn, c.expected.TailColumn) << c.what;
    EXPECT_EQ(place.TailRow, c.expected.TailRow) << c.what;
  }
}

class HelpBalloonTest : public DateTimeTest {
 protected:
  void SetUp() override {
    DateTimeTest::SetUp();
    Brighten();
  }
  // A white screen to show over.
  static void Brighten() {
    // White makes darkening measurable. The fill reaches only the back buffer; presenting it makes
    // it visible to ScreenPixel.
    UiFillRect(&mScreen->BackBuffer, 0, 0, mScreen->BackBuffer.Height, mScreen->BackBuffer.Width, 0xFFFFFFFF);
    UiPresentScreen(FALSE);
  }
  // The columns of the fill colour along a screen row: first and last.
  std::pair<UINT32, UINT32> FillSpan(UINT32 row) const {
    // Text inside the balloon does not disturb the result, as only the outermost matches count. If
    // no pixel matches, first stays UINT32_MAX and last 0, so first is greater than last.
    UINT32 first = UINT32_MAX, last = 0;
    for (UINT32 x = 0; x < 1024; ++x)
      if (ScreenPixel(x, row) == kFill) {
        first = std::min(first, x);
        last = x;
      }
    return {first, last};
  }
  // The screen rows that hold the fill colour at column x.
  std::pair<UINT32, UINT32> FillRows(UINT32 x) const {
    UINT32 first = UINT32_MAX, last = 0;
    for (UINT32 y = 0; y < 768; ++y)
      if (ScreenPixel(x, y) == kFill) {
        first = std::min(first, y);
        last = y;
      }
    return {first, last};
  }
};

TEST_F(HelpBalloonTest, GeneralHelpDarkensAndCentresAShortText) {
  CHAR16 text[] = u"  Short";
  // The key is queued beforehand because the call below returns only when something closes the
  // balloon, and no mouse is installed here.
  Type({Esc});
  UiShowHelpBalloon(nullptr, text, 0, 0);
  screentest::Env().graphics->SaveScreenshot(kOutput / "general_help.png");
  // An alpha of 0xC0 (192) leaves 255 - 192 = 63 of white, which is 0x3F. The pixel lies far
  // outside the balloon.
  EXPECT_EQ(ScreenPixel(5, 5), 0x3F3F3Fu) << "white under 0xC0000000";
  // Row 384 is the middle of the 768 rows, so it crosses a centred balloon of whatever height.
  const auto [first, last] = FillSpan(384);
  // 420 wide with its border: the fill runs inside the border columns.
  EXPECT_EQ(last - first + 1, 418u);
  // Column 302 is the border and 303 the first filled column; 418 filled columns then end at 720.
  EXPECT_EQ(first, (1024 - 420) / 2 + 1);
  EXPECT_EQ(ScreenPixel(first - 1, 384), 0x000000u) << "border";
}

TEST_F(HelpBalloonTest, WidthFollowsTheTextUpToTheWrap) {
  std::u16string longText;
  for (int i = 0; i < 60; ++i) longText += u"word ";
  struct Case {
    const char* what;
    std::u16string text;
    UINT32 minimum, maximum;
  };
  // The short text must give exactly the minimum width. The long one breaks between words, so its
  // width is only known within a range.
  const Case cases[] = {{"a short text", u"Short", 420, 420}, {"a long text wraps at 800", longText, 700, 820}};
  for (const Case& c : cases) {
    Brighten();
    std::u16string text = c.text;
    Type({Esc});
    // The blits are counted from here so that those of Brighten are left out.
    const size_t blts = screentest::Env().blts.size();
    UiShowHelpBalloon(nullptr, text.data(), 0, 0);
    EXPECT_LE(screentest::Env().blts.size() - blts, 3u) << c.what << ": the general help is shown at once";
    // Column 310 lies inside even the narrowest balloon, which covers 302 to 721.
    const auto [top, bottom] = FillRows(310);
    const auto [first, last] = FillSpan(top + 3);
    // Adding 1 turns the difference into a count of filled columns and 2 more adds both borders:
    // 720 - 303 + 3 = 420.
    EXPECT_GE(last - first + 3, c.minimum) << c.what;
    EXPECT_LE(last - first + 3, c.maximum) << c.what;
  }
}

TEST_F(HelpBalloonTest, StatementHelpPointsAtItsAnchor) {
  struct Case {
    const char* what;
    UINT32 row;
    bool below;
  };
  const Case cases[] = {{"an anchor low on the screen", 600, false}, {"an anchor near the top", 40, true}};
  for (const Case& c : cases) {
    Brighten();
    // A title pointer that is not null asks for statement help; the calls with a null title get
    // the darkened general help.
    CHAR16 title[] = u"";
    CHAR16 text[] = u"Help of the statement";
    Type({{0, 0x0D}});
    const size_t blts = screentest::Env().blts.size();
    UiShowHelpBalloon(title, text, 512, c.row);
    EXPECT_GE(screentest::Env().blts.size() - blts, 30u) << c.what << ": unrolled in steps";
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFFFFFu) << c.what << ": not darkened";
    // The anchor is at column 512, so this column runs through the tail as well as the box. For
    // the anchor at row 40 the fill must begin in rows 41 to 53, for the one at 600 it must end in
    // rows 587 to 599.
    const auto [top, bottom] = FillRows(512);
    if (c.below) {
      EXPECT_GT(top, c.row) << c.what;
      EXPECT_LT(top, c.row + 14) << c.what << ": the tail reaches up to the anchor";
      screentest::Env().graphics->SaveScreenshot(kOutput / "statement_help_below.png");
    } else {
      EXPECT_LT(bottom, c.row) << c.what;
      EXPECT_GT(bottom, c.row - 14) << c.what << ": the tail reaches down to the anchor";
      screentest::Env().graphics->SaveScreenshot(kOutput / "statement_help_above.png");
    }
    const auto [first, last] = FillSpan((top + bottom) / 2);
    EXPECT_LT(first, 512u) << c.what;
    EXPECT_GT(last, 512u) << c.what;
  }
}

// Row 0 gives the centred place of the general help, but the title still keeps the screen from
// being darkened.
TEST_F(HelpBalloonTest, CentredWithoutDarkeningAtRowZero) {
  CHAR16 title[] = u"";
  CHAR16 text[] = u"Help";
  Type({Esc});
  UiShowHelpBalloon(title, text, 100, 0);
  EXPECT_EQ(ScreenPixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(FillSpan(384).first, (1024 - 420) / 2 + 1);
}

TEST_F(HelpBalloonTest, BlankTextShowsNothing) {
  const size_t blts = screentest::Env().blts.size();
  CHAR16 blank[] = u"    ";
  // One key serves all three calls: a balloon that opened would consume it, and the read at the
  // end would fail.
  Type({Esc});
  UiShowHelpBalloon(nullptr, blank, 0, 0);
  UiShowHelpBalloon(nullptr, nullptr, 0, 0);
  CHAR16 text[] = u"Help";
  mTextMode = TRUE;  // the balloon belongs to the graphics screen
  UiShowHelpBalloon(nullptr, text, 0, 0);
  // The flag is global, so it is set back before the checks to keep text mode out of later tests.
  mTextMode = FALSE;
  EXPECT_EQ(screentest::Env().blts.size(), blts);
  EFI_INPUT_KEY key;
  EXPECT_EQ(gST->ConIn->ReadKeyStroke(gST->ConIn, &key), EFI_SUCCESS) << "the key was left unread";
}

// The balloon is shown twice: the first run draws it so that the button's row can be measured, the
// second receives the clicks.
TEST_F(HelpBalloonTest, CloseButtonClick) {
  InstallMouse();
  CHAR16 text[] = u"Click the button";
  UiShowHelpBalloon(nullptr, text, 0, 0);  // closed by the mouse's Esc
  ASSERT_TRUE(mouse.escapeTyped);
  // The close button is centred on the balloon's bottom, 5 rows above its lower border.
  const UINT32 boxBottom = FillRows(400).second;
  // The last filled row is one above the border, so going up 4 rows from it is 5 from the border;
  // half the face height then reaches the button's middle.
  const UINT32 buttonRow = boxBottom - 4 - mScreen->ButtonFaces[0].Height / 2;
  MouseClick(700, 300);  // on the balloon but not on the button: nothing happens
  MouseClick(512, buttonRow);
  // The first run left this TRUE. Without the reset the mouse would type no Esc, and the check
  // below could not tell which input closed the balloon.
  mouse.escapeTyped = false;
  UiShowHelpBalloon(nullptr, text, 0, 0);
  EXPECT_FALSE(mouse.escapeTyped) << "the click on the button closed the balloon";
  // An empty queue shows that both clicks were read, through to the last release.
  EXPECT_TRUE(mouse.states.empty());
}

}  // namespace
}  // namespace datetimetest
