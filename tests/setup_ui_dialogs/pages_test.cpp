// The pages: progress updates that redraw only the bar, the progress pages drawn straight
// to the display, log windows, text-mode pages, two columns, the menu and the reserved slot.
#include <string>

#include "dialog_test_env.h"
#include "lib/globals.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/dialogs/log_lines.h"
#include "setup_ui/core/screen.h"

namespace dialogtest {
namespace {

// Owns the progress items a test passes in, so that the test can read back what a page stored in
// them.
class PageTest : public DialogTest {
 protected:
  UI_PROGRESS_ITEM** Progress(std::vector<UINT8> percents, const char16_t* label = u"Downloading") {
    progress_.clear();
    pointers_.clear();
    progress_.reserve(percents.size());
    for (UINT8 percent : percents) progress_.push_back({0, const_cast<CHAR16*>(label), percent});
    // Pointers are taken only after the last push_back, because a growing vector would move the
    // items. The returned list is valid until the next Progress call, which rebuilds both vectors.
    for (auto& item : progress_) pointers_.push_back(&item);
    pointers_.push_back(nullptr);
    return pointers_.data();
  }
  std::vector<UI_PROGRESS_ITEM> progress_;
  std::vector<UI_PROGRESS_ITEM*> pointers_;
};

TEST_F(PageTest, ShowPageRedrawsOnlyLinesAndBarWhileProgressRuns) {
  UI_TEXT_LINE** lines = items_.Lines({u"Installing the recovery files."});
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Recovery", nullptr, lines, Progress({30})), EFI_SUCCESS);
  EXPECT_EQ(FullScreenBlts(), 1u);
  // Cleared before each call so that the counts belong to one update.
  Env().blts.clear();
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Recovery", nullptr, lines, Progress({40})), EFI_SUCCESS);
  EXPECT_EQ(FullScreenBlts(), 0u);
  EXPECT_EQ(Env().blts.size(), 2u);  // the lower half of the lines, the bar
  SaveScreenshot("page_progress");
  // 100 % draws the whole page and forgets the bar; the next update is whole again.
  Env().blts.clear();
  // 150 is above the range and is limited to 100, which also takes the path of a finished bar.
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Recovery", nullptr, lines, Progress({150})), EFI_SUCCESS);
  EXPECT_EQ(progress_[0].Percent, 100) << "stored back";
  EXPECT_EQ(FullScreenBlts(), 1u);
  Env().blts.clear();
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Recovery", nullptr, lines, Progress({40})), EFI_SUCCESS);
  EXPECT_EQ(FullScreenBlts(), 1u);
}

TEST_F(PageTest, ProgressPagesBlitStraightToTheDisplay) {
  UI_TEXT_LINE** lines = items_.Lines({u"Updating the camera firmware."});
  // Integer arithmetic: 61440 / 100 gives row 614.
  const UINT32 linesRow = 768 * 80 / 100;
  // Tells a whole redraw from a bar update: a whole redraw sends a full-width rectangle that
  // starts at the row of the lines.
  auto bandCleared = [&] {
    for (const BltCall& blt : Env().blts)
      if (blt.y == linesRow && blt.x == 0 && blt.width == 1024) return true;
    return false;
  };
  ASSERT_EQ(mDialogProtocol.ShowProgressPage(nullptr, nullptr, lines, Progress({40}), nullptr), EFI_SUCCESS);
  EXPECT_TRUE(bandCleared());
  EXPECT_EQ(FullScreenBlts(), 0u);
  Env().blts.clear();
  // The same page with a new percentage counts as an update, so one rectangle is sent: the bar,
  // 600 pixels wide and centred at column 212.
  ASSERT_EQ(mDialogProtocol.ShowProgressPage(nullptr, nullptr, lines, Progress({50}), nullptr), EFI_SUCCESS);
  EXPECT_FALSE(bandCleared()) << "only the bar is updated";
  ASSERT_EQ(Env().blts.size(), 1u);
  EXPECT_EQ(Env().blts[0].x, (1024u - 600) / 2);
  // The full variant always redraws everything.
  Env().blts.clear();
  // This first call puts the page up, so the next one has the same form as the bar-only update
  // above and yet must redraw the band.
  ASSERT_EQ(mDialogProtocol.ShowProgressPageFull(nullptr, nullptr, lines, Progress({40}), nullptr), EFI_SUCCESS);
  Env().blts.clear();
  ASSERT_EQ(mDialogProtocol.ShowProgressPageFull(nullptr, nullptr, lines, Progress({50}), nullptr), EFI_SUCCESS);
  EXPECT_TRUE(bandCleared());
  EXPECT_EQ(mSetDisplayMode, TRUE);
  SaveScreenshot("progress_page");
}

// MoreLines that reach past the bottom of the display show as far as the display goes.
TEST_F(PageTest, ProgressPageLinesBelowTheDisplayAreCutAtItsEdge) {
  ASSERT_EQ(mDialogProtocol.ShowProgressPageFull(nullptr, nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  std::vector<std::u16string> more;
  for (int i = 0; i < 12; ++i) more.push_back(u"Step " + std::u16string(1, char16_t(u'A' + i)) + u" of the update");
  Env().blts.clear();
  ASSERT_EQ(mDialogProtocol.ShowProgressPageFull(nullptr, nullptr, items_.Lines({u"Updating the camera firmware."}),
                                                 Progress({40}), items_.Lines(more)),
            EFI_SUCCESS);
  SaveScreenshot("progress_page_long");
  ExpectBltsInsideTheDisplay();
  // The lowest rows hold the cleared band and the white text of the later lines.
  const Frame screen = Screen();
  size_t black = 0, white = 0;
  for (UINT32 y = 740; y < 768; ++y)
    for (UINT32 x = 300; x < 724; ++x) {
      black += screen.At(x, y) == 0x000000;
      white += screen.At(x, y) == 0xFFFFFF;
    }
  EXPECT_GT(black, 0u);
  EXPECT_GT(white, 0u);
}

TEST_F(PageTest, TextModePageShowsOneRowPerProgressItem) {
  UseTextMode();
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Recovery", nullptr, items_.Lines({u"Copying"}), Progress({40, 80}, u"File")),
            EFI_SUCCESS);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0].rfind("Recovery", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Copying", 0), 0u);
  EXPECT_EQ(lines[3].substr(0, 4), "File");
  // The bar is 25 cells between brackets, 27 characters from column 51, so a star stands for 4
  // percent: 40 gives 10 stars and 80 gives 20.
  EXPECT_EQ(lines[3].substr(51, 27), "[" + std::string(10, '*') + std::string(15, ' ') + "]");
  EXPECT_EQ(lines[4].substr(51, 27), "[" + std::string(20, '*') + std::string(5, ' ') + "]");
}

// Checks which lines a window of at most max entries shows when it is asked to start at first,
// then how the separator and the tail are appended.
TEST_F(PageTest, LogWindow) {
  std::vector<std::u16string> log;
  for (int i = 0; i < 10; ++i) log.push_back(u"line " + std::u16string(1, u'0' + i));
  UI_TEXT_LINE** logLines = items_.Lines(log);
  struct Case {
    UINT64 first, max;
    int from, count;
  };
  // A start too near the end is pulled back to fill the window: first 8 with max 4 would leave two
  // of the ten lines, so it starts at 6. A max of 20 exceeds the log and shows all ten from 0, and
  // a max of 0 sets no limit.
  const Case cases[] = {{8, 4, 6, 4}, {0, 4, 0, 4}, {2, 4, 2, 4}, {3, 20, 0, 10}, {0, 0, 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.max));
    UI_LOG_LINES built = {};
    UiBuildLogLines(&built, logLines, nullptr, nullptr, c.first, c.max);
    int n = 0;
    // The digit stays within 0 to 9 because from + n is below ten in each expected window.
    for (; built.List[n] != nullptr; ++n)
      EXPECT_EQ(std::u16string(built.List[n]->Text), u"line " + std::u16string(1, u'0' + c.from + n));
    EXPECT_EQ(n, c.count);
    UiFreeLogLines(&built);
  }
  // A separator adds an empty line, itself and the tail; line feeds split log entries.
  UI_TEXT_LINE** tail = items_.Lines({u"Press Esc"});
  UI_LOG_LINES built = {};
  UiBuildLogLines(&built, items_.Lines({u"a\nb"}), u"----", tail, 0, 0);
  ASSERT_NE(built.List, nullptr);
  EXPECT_EQ(std::u16string(built.List[1]->Text), u"b");
  EXPECT_EQ(std::u16string(built.List[2]->Text), u"");
  EXPECT_EQ(std::u16string(built.List[3]->Text), u"----");
  // Compares pointers, not text: tail lines enter the list uncopied. They stay the caller's, and
  // tail is used again after UiFreeLogLines.
  EXPECT_EQ(built.List[4], tail[0]);
  EXPECT_EQ(built.List[5], nullptr);
  UiFreeLogLines(&built);
  EXPECT_EQ(mDialogProtocol.ShowLogPage(u"Log", u"----", nullptr, logLines, tail, nullptr, 8, 4), EFI_SUCCESS);
  SaveScreenshot("log_page");
}

TEST_F(PageTest, LongLogEntriesWrapIntoSeveralWindowLines) {
  // In graphics a sentence wider than the content column wraps at its blanks.
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);
  std::u16string sentence;
  // Thirty times nine characters make 270, with a blank after every word for the wrapping to use.
  for (int i = 0; i < 30; ++i) sentence += u"recovery ";
  UI_LOG_LINES built = {};
  UiBuildLogLines(&built, items_.Lines({sentence}), nullptr, nullptr, 0, 0);
  ASSERT_NE(built.List, nullptr);
  int count = 0;
  // The blank at a break must be dropped and not carried to the start of the next line.
  for (; built.List[count] != nullptr; ++count) EXPECT_NE(built.List[count]->Text[0], u' ');
  EXPECT_GE(count, 3);
  UiFreeLogLines(&built);
  // In text mode at 78 characters; the wrapped lines count towards the window.
  const std::u16string entry = std::u16string(70, u'a') + u" " + std::u16string(20, u'b');
  UseTextMode();
  // The two entries make three window lines: the a's, the b's and "last". Starting at 1 with at
  // most 2 skips the a's, which would not happen if entries were counted before wrapping.
  UiBuildLogLines(&built, items_.Lines({entry, u"last"}), nullptr, nullptr, 1, 2);
  ASSERT_NE(built.List, nullptr);
  EXPECT_EQ(std::u16string(built.List[0]->Text), std::u16string(20, u'b'));
  EXPECT_EQ(std::u16string(built.List[1]->Text), u"last");
  EXPECT_EQ(built.List[2], nullptr);
  UiFreeLogLines(&built);
}

TEST_F(PageTest, TwoColumnsInTextMode) {
  UseTextMode();
  ASSERT_EQ(mDialogProtocol.ShowTwoColumnPage(u"System", items_.Lines({u"Head"}), items_.Lines({u"CPU", u"Memory"}),
                                              items_.Lines({u"2.4 GHz", u"16 GB"}), items_.Lines({u"Foot"}), 0, 0, 20),
            EFI_SUCCESS);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[2].rfind("Head", 0), 0u);
  // "Memory" is the widest label with 6 characters, so the right column starts at 6 + 5 = 11:
  // "CPU" is followed by 8 blanks and "Memory" by 5.
  EXPECT_EQ(lines[3].rfind("CPU        2.4 GHz", 0), 0u);  // the right column at widest + 5
  EXPECT_EQ(lines[4].rfind("Memory     16 GB", 0), 0u);
  EXPECT_EQ(lines[5].rfind("Foot", 0), 0u);
}

TEST_F(PageTest, TwoColumnsScreenshot) {
  ASSERT_EQ(mDialogProtocol.ShowTwoColumnPage(u"System Information", items_.Lines({u"Firmware details"}),
                                              items_.Lines({u"Processor", u"Memory", u"Firmware version"}),
                                              items_.Lines({u"2.4 GHz", u"16 GB", u"1.02.3"}),
                                              items_.Lines({u"Press Esc to return"}), 0, 1, 20),
            EFI_SUCCESS);
  SaveScreenshot("two_columns");
}

// Keeps the selection between calls, because the graphics menu returns after each pass and the
// caller hands the index back in. It starts on the second entry.
class MenuTest : public PageTest {
 protected:
  EFI_STATUS Menu(UI_CHOICE** items) {
    return mMenuProtocol.ShowMenu(u"Boot menu", nullptr, items_.Lines({u"Choose a device:"}), items,
                                  items_.Lines({u"Esc to leave"}), &selected_, &result_, FALSE);
  }
  UINT16 selected_ = 1;
  UINT64 result_ = 0;
};

// EFI_NOT_STARTED means that no choice has been made yet and the caller should call again. Each
// call handles the keys already queued, so the test pushes a key before a call instead of running
// a script.
TEST_F(MenuTest, GraphicsMenuProcessesPendingInputAndReturns) {
  UI_CHOICE** items = items_.Choices({u"Disk", u"Network", u"USB"});
  EXPECT_EQ(Menu(items), EFI_NOT_STARTED);
  EXPECT_EQ(selected_, 1);
  // Scan code 0x02 is the DOWN key.
  Env().consoles->Keys().Push(0x02, 0);
  EXPECT_EQ(Menu(items), EFI_NOT_STARTED);
  EXPECT_EQ(selected_, 2);
  Env().consoles->Keys().Push(0x02, 0);  // DOWN on the last stays there
  EXPECT_EQ(Menu(items), EFI_NOT_STARTED);
  EXPECT_EQ(selected_, 2);
  SaveScreenshot("menu");
  Env().consoles->Keys().Push(0, u'\r');
  EXPECT_EQ(Menu(items), EFI_SUCCESS);
  // Choices numbers its entries from 100, so index 2 yields 102.
  EXPECT_EQ(result_, 102u);
  // Scan code 0x17 is Esc; it ends the menu with UI_CHOICE_NONE in place of a value. A missing
  // item list below is reported as an abort too.
  Env().consoles->Keys().Push(0x17, 0);
  EXPECT_EQ(Menu(items), EFI_ABORTED);
  EXPECT_EQ(result_, UI_CHOICE_NONE);
  EXPECT_EQ(Menu(nullptr), EFI_ABORTED);
}

// Unlike the graphics menu, this one waits for the decision itself. Down moves from index 1 to 2
// and returns 102, while the caller's selected_ keeps its starting value.
TEST_F(MenuTest, TextMenuBlocksAndKeepsTheSelection) {
  UseTextMode();
  Script("wait 5s Down Enter");
  EXPECT_EQ(Menu(items_.Choices({u"Disk", u"Network", u"USB"})), EFI_SUCCESS);
  EXPECT_EQ(result_, 102u);
  EXPECT_EQ(selected_, 1);
  EXPECT_GT(SecondsSinceScript(), 4.0);
}

TEST_F(PageTest, ReservedSlotIsUnsupported) {
  Env().blts.clear();
  EXPECT_EQ(mDialogProtocol.Reserved5(), EFI_UNSUPPORTED);
  // The slot must do no drawing either, which the emptied call record shows.
  EXPECT_TRUE(Env().blts.empty());
}

}  // namespace
}  // namespace dialogtest
