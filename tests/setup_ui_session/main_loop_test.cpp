// The main loop driven by scripted keys and touches: focus movement and its wrap, tabs,
// sub-forms and the exit question, paging, the text-mode focus marker, and the pictures of
// a session (also saved for a person to look at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "lib/globals.h"
#include "session_platform.h"
#include "setup_ui/core/main_loop.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/pointer_devices.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_set.h"
#include "tests/drivers/form_sets/forms/form_sets.vfi"
#include "tests/graphics/picture_regions.h"
#include "uefi/ifr.h"
#include "velk/setup_ui_events.h"

namespace sessiontest {
namespace {

const std::filesystem::path kOutput = VELK_SESSION_OUTPUT_DIR;

std::string Repeat(const std::string& key, size_t times) {
  std::string script;
  for (size_t i = 0; i < times; ++i) script += key + " ";
  return script;
}

std::vector<UINT32> Selectable(UI_FORM* form) {
  std::vector<UINT32> indices;
  for (UINT32 i = 0; form != nullptr && i < form->StatementCount; ++i)
    if (UiIsSelectable(form->Statements[i])) indices.push_back(i);
  return indices;
}

UINT32 Focus() { return UiLoopEntry() != nullptr ? UiLoopEntry()->FocusIndex : UI_NAV_NO_FOCUS; }

class MainLoopTest : public ::testing::Test {
 protected:
  // The first form as the loop shows it, with its selectable statements.
  void SetUp() override {
    ASSERT_EQ(session.RunMainLoop(""), RunEnd::InputExhausted);
    first = UiCurrentForm();
    ASSERT_NE(first, nullptr);
    selectable = Selectable(first);
    ASSERT_GE(selectable.size(), 3u);
    ASSERT_EQ(Focus(), selectable.front()) << "the first selectable statement has the focus";
  }

  SessionPlatform session;
  UI_FORM* first = nullptr;
  std::vector<UINT32> selectable;
};

TEST_F(MainLoopTest, FocusMovesAndWrapsAround) {
  struct Case {
    const char* script;
    size_t position;  // in `selectable`; SIZE_MAX: the last
  };
  for (const Case& c : {Case{"Up", SIZE_MAX}, Case{"Up Down", 0}, Case{"Down", 1}, Case{"Down Down Up", 1}}) {
    ASSERT_EQ(session.RunMainLoop(c.script), RunEnd::InputExhausted) << c.script;
    const UINT32 expected = c.position == SIZE_MAX ? selectable.back() : selectable[c.position];
    EXPECT_EQ(Focus(), expected) << c.script;
    UI_STATEMENT* focused = UiFocusedStatement();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->IsSelected);
    // The focused statement is inside the view.
    EXPECT_GE(static_cast<UINT64>(focused->PageRow), mScrollOffset) << c.script;
    EXPECT_LE(focused->PageRow + focused->NormalImage.Height, mScrollOffset + UiViewHeight()) << c.script;
  }
}

TEST_F(MainLoopTest, TabsWrapAroundBothWays) {
  ASSERT_GE(mFormSetCount, 3u);
  struct Case {
    std::string script;
    UINT32 formSet;
  };
  for (const Case& c : {Case{"Left", mFormSetCount - 1}, Case{"Left Right", 0}, Case{"Right", 1}, Case{"Tab Tab", 2},
                        Case{Repeat("Right", mFormSetCount), 0}}) {
    ASSERT_EQ(session.RunMainLoop(c.script), RunEnd::InputExhausted) << c.script;
    EXPECT_EQ(UiLoopFormSet(), mFormSets[c.formSet]) << c.script;
    EXPECT_EQ(mNavDepth, 1u);
  }
}

TEST_F(MainLoopTest, TouchingATabShowsItsFormSet) {
  ASSERT_GE(mScreen->TabCount, 2);
  const UI_SCREEN_TAB& tab = mScreen->Tabs[1];
  const std::string tap = "tap " + std::to_string(tab.Column + 10) + " " + std::to_string(tab.Row + tab.HitMap.Height / 2);
  ASSERT_EQ(session.RunMainLoop(tap), RunEnd::InputExhausted);
  EXPECT_EQ(UiLoopFormSet(), tab.FormSet);
}

TEST_F(MainLoopTest, EscapeLeavesASubFormWithoutAskingAndAsksAtTheTop) {
  // The first link of the form leads into a sub-form.
  size_t link = 0;
  while (link < selectable.size() && first->Statements[selectable[link]]->Opcode != EFI_IFR_REF_OP) ++link;
  ASSERT_LT(link, selectable.size());
  const std::string intoSubForm = Repeat("Down", link) + "Enter";

  ASSERT_EQ(session.RunMainLoop(intoSubForm), RunEnd::InputExhausted);
  EXPECT_EQ(mNavDepth, 2u);
  ASSERT_EQ(session.RunMainLoop(intoSubForm + " Esc"), RunEnd::InputExhausted);
  EXPECT_EQ(mNavDepth, 1u);
  EXPECT_EQ(Focus(), selectable[link]) << "the form keeps its focus";
  EXPECT_TRUE(session.asked.empty());

  // At the top Esc asks; cancelled, the loop goes on; answered no, it ends.
  ASSERT_EQ(session.RunMainLoop("Esc"), RunEnd::InputExhausted);
  EXPECT_EQ(session.asked.size(), 1u);
  EXPECT_TRUE(mRefreshAllowed);
  session.asked.clear();
  session.answers = {0};
  ASSERT_EQ(session.RunMainLoop("Esc"), RunEnd::Returned);
  EXPECT_EQ(session.Signals(SETUP_DISCARDED_EVENT_GUID), 1);
}

TEST_F(MainLoopTest, PagingNeedsAPageTallerThanTheView) {
  ASSERT_GT(first->VisualPage.Height, UiViewHeight());
  ASSERT_EQ(session.RunMainLoop("PgDn"), RunEnd::InputExhausted);
  EXPECT_EQ(Focus(), selectable[1]);

  // A form set whose first form fits the view: paging does nothing.
  UINT32 fitting = 0;
  while (fitting < mFormSetCount &&
         (mFormSets[fitting]->FormCount == 0 || mFormSets[fitting]->Forms[0]->VisualPage.Height > UiViewHeight() ||
          Selectable(mFormSets[fitting]->Forms[0]).size() < 2))
    ++fitting;
  if (fitting == mFormSetCount) GTEST_SKIP() << "no fitting form with two selectable statements";
  ASSERT_EQ(session.RunMainLoop(Repeat("Right", fitting)), RunEnd::InputExhausted);
  const UINT32 top = Focus();
  ASSERT_EQ(session.RunMainLoop(Repeat("Right", fitting) + "PgDn PgUp PgDn"), RunEnd::InputExhausted);
  EXPECT_EQ(Focus(), top);
  EXPECT_EQ(mScrollOffset, 0u);
}

// The rows [top, bottom) of the screen that the current form's statement Index covers.
picture::Rect StatementLine(UINT32 index) {
  const UI_STATEMENT* statement = UiCurrentForm()->Statements[index];
  const INT64 top = INT64{UI_CONTENT_RECT.Row} + statement->PageRow - static_cast<INT64>(mScrollOffset);
  return {UI_CONTENT_RECT.Column, static_cast<uint32_t>(top), UI_CONTENT_RECT.Column + UI_CONTENT_RECT.Width,
          static_cast<uint32_t>(top) + statement->NormalImage.Height};
}

TEST_F(MainLoopTest, SessionPicturesShowTheSelectionBarAndTheHoveredStatement) {
  // The focus two statements down; then also a statement under the mouse pointer.
  constexpr UINT32 kPointerX = 400, kPointerY = 420;
  const std::string hover = "Down Down move 1023 767 move " + std::to_string(kPointerX) + " " + std::to_string(kPointerY);
  for (const auto& [script, name] :
       {std::pair<std::string, const char*>{"Down Down", "session_graphics.png"}, {hover, "session_hover.png"}}) {
    ASSERT_EQ(session.RunMainLoop(script), RunEnd::InputExhausted);
    const auto path = kOutput / name;
    std::filesystem::remove(path);
    session.Graphics().SaveScreenshot(path);
    const RgbImage png = ReadRgbPng(path);
    ASSERT_EQ(png.width, 1024u) << name;
    // The focused statement's line is the selection bar, from its first row to its last;
    // the line above it is not.
    const picture::Rect focused = StatementLine(Focus());
    const uint32_t right = focused.right - 3;
    EXPECT_EQ(picture::At(png, right, focused.top), picture::kSelectionBlue) << name;
    EXPECT_EQ(picture::At(png, right, focused.bottom - 1), picture::kSelectionBlue) << name;
    EXPECT_NE(picture::At(png, right, focused.top - 1), picture::kSelectionBlue) << name;
    EXPECT_GT(picture::CountDiffering(png, focused, picture::kSelectionBlue), 200u) << name << ": its prompt on the bar";
    // The statement under the pointer: hover grey behind it only while the pointer is there,
    // and the pointer drawn at its position.
    std::optional<picture::Rect> under;
    for (UINT32 i = 0; i < UiCurrentForm()->StatementCount && !under; ++i) {
      const picture::Rect line = StatementLine(i);
      if (UiIsSelectable(UiCurrentForm()->Statements[i]) && line.top <= kPointerY && kPointerY < line.bottom) under = line;
    }
    ASSERT_TRUE(under.has_value()) << "a selectable statement under the pointer";
    const bool hovered = script == hover;
    EXPECT_EQ(picture::At(png, right, under->top + 2) == picture::kHoverGrey, hovered) << name;
    const picture::Rect pointer = {kPointerX, kPointerY, kPointerX + 8, kPointerY + 12};
    EXPECT_EQ(picture::CountNear(png, pointer, picture::Rgb{0, 0, 0}, 60) > 10, hovered) << name;
  }
}

TEST(MainLoopTextTest, FocusMarkerFollowsTheFocus) {
  SessionOptions options;
  options.display = DisplayKind::TextConsole;
  SessionPlatform session(options);
  for (const char* script : {"", "Down", "Down Down Down"}) {
    ASSERT_EQ(session.RunMainLoop(script), RunEnd::InputExhausted) << script;
    UI_STATEMENT* focused = UiFocusedStatement();
    ASSERT_NE(focused, nullptr);
    const std::vector<std::string> lines = session.Consoles().ScreenLines();
    std::vector<size_t> marked;
    for (size_t row = 2; row < 22; ++row)
      if (lines[row][0] == '>') marked.push_back(row);
    EXPECT_EQ(marked, (std::vector<size_t>{static_cast<size_t>(focused->PageRow) - mScrollOffset + 2})) << script;
  }
  std::ofstream out(kOutput / "session_text.txt");
  for (const std::string& line : session.Consoles().ScreenLines()) out << line << '\n';
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// The index in `selectable` of the Nth statement built for a REF (links and actions).
size_t NthRef(UI_FORM* form, const std::vector<UINT32>& selectable, size_t n) {
  for (size_t i = 0; i < selectable.size(); ++i)
    if (form->Statements[selectable[i]]->Opcode == EFI_IFR_REF_OP && n-- == 0) return i;
  return selectable.size();
}

TEST_F(MainLoopTest, LanguageChangedByADriverReachesTheSessionTextsAndTabs) {
  const size_t switchLanguage = NthRef(first, selectable, 2);  // after the two links
  ASSERT_LT(switchLanguage, selectable.size());
  ASSERT_EQ(Text(UiSessionText(UiTextYes)), u"Yes");
  const UINT32 mainTabWidth = mScreen->Tabs[0].NormalImage.Width;
  ASSERT_EQ(session.RunMainLoop(Repeat("Down", switchLanguage) + "Enter"), RunEnd::InputExhausted);
  EXPECT_EQ(Text(UiSessionText(UiTextYes)), u"Ja");
  EXPECT_EQ(Text(mFormSets[0]->Title), u"Haupt");
  EXPECT_NE(mScreen->Tabs[0].NormalImage.Width, mainTabWidth) << "the tabs carry the new titles";
  EXPECT_EQ(mNavDepth, 1u);
  EXPECT_EQ(Focus(), selectable[switchLanguage]) << "the form stays on screen with its focus";
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(MainLoopTest, CancelledExitQuestionShowsTheSetupScreenAgain) {
  const UINT32 bandColumn = UI_BOTTOM_BAND_LEFT + 20, bandRow = UI_BOTTOM_BAND_TOP + 20;
  const UINT32 header = session.DisplayPixel(UI_HEADER_RECT.Column + 5, UI_HEADER_RECT.Row + 5);
  ASSERT_EQ(session.DisplayPixel(bandColumn, bandRow), 0xFFFFFFu);
  session.paintQuestion = true;
  ASSERT_EQ(session.RunMainLoop("F10"), RunEnd::InputExhausted);
  ASSERT_EQ(session.asked.size(), 1u);
  EXPECT_EQ(session.DisplayPixel(bandColumn, bandRow), 0xFFFFFFu) << "the bottom band is back";
  EXPECT_EQ(session.DisplayPixel(UI_HEADER_RECT.Column + 5, UI_HEADER_RECT.Row + 5), header);
  // The help button reacts to the pointer again.
  const UI_SCREEN_CONTROL& help = mScreen->HelpControl;
  const UINT32 code = UiPixelValue(mScreen->HitBuffer.Pixels[size_t{help.Row + 2} * mScreen->HitBuffer.Width + help.Column + 2]);
  EXPECT_EQ(code, help.HitCode);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

constexpr UINT64 kMillisecond = 10'000;

TEST(MainLoopClockTest, MinuteChangeRedrawsOnceWithoutAKey) {
  SessionOptions options;
  options.rtcStart.Second = 59;
  SessionPlatform session(options);
  // The Advanced form set has no refreshed statements: only the clock redraws it.
  const UINT64 started = session.Platform().Now();
  ASSERT_EQ(session.RunMainLoop("Right"), RunEnd::InputExhausted);
  ASSERT_GT(session.Platform().Now(), started + 1500 * kMillisecond) << "the run outlived the minute";
  size_t later = 0;
  for (UINT64 when : session.fullPresents)
    if (when > started + 500 * kMillisecond) ++later;
  EXPECT_EQ(later, 1u) << "one redraw for the new minute";
}

TEST(MainLoopPointerTest, KeysWaitWhileThePointerMoves) {
  SessionPlatform session;
  // The pointer moves over an empty part of the screen every 20 ms; a key comes meanwhile.
  std::string script = "move 960 400 wait 20ms Down";
  for (int i = 0; i < 20; ++i) script += " wait 20ms rmove 0 1";
  session.RunMainLoop("");
  const UINT32 before = UiLoopEntry()->FocusIndex;
  const UINT64 started = session.Platform().Now();
  session.fullPresents.clear();
  ASSERT_EQ(session.RunMainLoop(script), RunEnd::InputExhausted);
  EXPECT_NE(UiLoopEntry()->FocusIndex, before) << "the key was read in the end";
  ASSERT_GE(session.fullPresents.size(), 2u);  // the loop's first picture, then the key's
  const UINT64 lastMove = started + (100 + 20 + 20 * 20) * kMillisecond;
  EXPECT_GT(session.fullPresents[1], lastMove) << "no key is read while pointer events come";
  EXPECT_LT(session.fullPresents[1], lastMove + 400 * kMillisecond);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(MainLoopTest, ScrollArrowTapsMoveTheViewAndTheFocusFollows) {
  ASSERT_GT(first->VisualPage.Height, UiViewHeight());
  const UI_SCREEN_CONTROL& down = mScreen->ScrollDownControl;
  const std::string tap = "tap " + std::to_string(down.Column + 16) + " " + std::to_string(down.Row + 8);
  ASSERT_EQ(session.RunMainLoop(tap + " " + tap), RunEnd::InputExhausted);
  EXPECT_EQ(mScrollOffset, 2 * UI_SCROLL_STEP);
  UI_STATEMENT* focused = UiFocusedStatement();
  ASSERT_NE(focused, nullptr);
  EXPECT_GE(static_cast<UINT64>(focused->PageRow), mScrollOffset) << "the focus stays inside the view";
}

TEST_F(MainLoopTest, RefreshedStatementsRedrawEverySecond) {
  // The Main form has a refreshed question: without input the screen is redrawn each second.
  session.fullPresents.clear();
  const UINT64 started = session.Platform().Now();
  ASSERT_EQ(session.RunMainLoop("wait 2500ms F9"), RunEnd::InputExhausted);  // F9 means nothing here
  size_t refreshes = 0;
  for (UINT64 when : session.fullPresents)
    if (when > started + 500 * 10'000 && when <= started + 2600 * 10'000) ++refreshes;
  EXPECT_EQ(refreshes, 2u) << "at one and two seconds";
  EXPECT_NE(first->RefreshCount, 0);
}

// Virtual times of the mouse reads and of the handle searches while a loop runs.
struct CallTimes {
  std::vector<UINT64> polls, locates;
  host::Platform* platform = nullptr;
  EFI_SIMPLE_POINTER_GET_STATE getState = nullptr;
  EFI_LOCATE_HANDLE_BUFFER locate = nullptr;
} gCalls;

EFI_STATUS EFIAPI CountedGetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
  gCalls.polls.push_back(gCalls.platform->Now());
  return gCalls.getState(This, State);
}

EFI_STATUS EFIAPI CountedLocate(EFI_LOCATE_SEARCH_TYPE Type, const EFI_GUID* Protocol, VOID* Key, UINTN* Count,
                                EFI_HANDLE** Buffer) {
  gCalls.locates.push_back(gCalls.platform->Now());
  return gCalls.locate(Type, Protocol, Key, Count, Buffer);
}

TEST_F(MainLoopTest, FocusMovesDrawWhatAWholeLayoutDraws) {
  // A focus move of the keys redraws only the rows of the two statements; the pages and the
  // display must be what laying the whole form out again gives (at the same instant, so that
  // the clock's statements read the same time). Down past the end wraps to the top.
  const auto pixels = [](const UI_BITMAP& page) {
    return std::vector<UINT32>(reinterpret_cast<const UINT32*>(page.Pixels),
                               reinterpret_cast<const UINT32*>(page.Pixels) + size_t{page.Width} * page.Height);
  };
  const size_t moves = selectable.size() + 2;
  for (size_t move = 0; move < 2 * moves; ++move) {
    const BOOLEAN forward = move < moves;
    ASSERT_EQ(UiMoveFocusByKey(forward, UI_SCROLL_STEP), UiStepRedraw);
    ASSERT_EQ(UiLoopRedraw(), UiStepWait);
    UI_FORM* form = UiCurrentForm();
    const std::vector<UINT32> visual = pixels(form->VisualPage), hits = pixels(form->HitPage);
    const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> shown = session.Graphics().Output().Pixels();
    UiLoopRedraw();  // the whole form laid out
    EXPECT_TRUE(pixels(form->VisualPage) == visual) << "move " << move;
    EXPECT_TRUE(pixels(form->HitPage) == hits) << "move " << move;
    EXPECT_EQ(std::memcmp(session.Graphics().Output().Pixels().data(), shown.data(), shown.size() * sizeof(shown[0])), 0)
        << "move " << move;
  }
}

TEST_F(MainLoopTest, FocusMovesUnderThePointerImageKeepItShown) {
  // A focus move presents only the rows it changed, unless the pointer image falls on them:
  // the display must then still show the image where a whole present puts it.
  for (size_t move = 0; move + 1 < selectable.size(); ++move) {
    const UI_STATEMENT* next = UiCurrentForm()->Statements[selectable[move + 1]];
    ASSERT_GE(next->PageRow, 0);
    const UINT64 row = mScreen->ContentRect.Row + static_cast<UINT64>(next->PageRow) + 2;
    if (row < mScrollOffset + mScreen->ContentRect.Row ||
        row >= mScrollOffset + mScreen->ContentRect.Row + mScreen->ContentRect.Height)
      break;  // the view scrolls from here
    UiNotePointerImage(4, row - mScrollOffset, TRUE);  // in the left margin, not over a statement
    UiPresentScreen(TRUE);
    ASSERT_EQ(UiMoveFocusByKey(TRUE, UI_SCROLL_STEP), UiStepRedraw);
    ASSERT_EQ(UiLoopRedraw(), UiStepWait);
    const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> shown = session.Graphics().Output().Pixels();
    UiLoopRedraw();  // the whole form laid out and presented
    EXPECT_EQ(std::memcmp(session.Graphics().Output().Pixels().data(), shown.data(), shown.size() * sizeof(shown[0])), 0)
        << "move " << move;
  }
  UiNotePointerImage(0, 0, FALSE);
}

TEST_F(MainLoopTest, PagesLaidOutAgainOverwriteEveryPixel) {
  // Pages reused at their size are not cleared before a layout: whatever they held, the
  // layout must leave what a layout onto fresh pages gives, on every form of the form set.
  const auto pixels = [](const UI_BITMAP& page) {
    return std::vector<UINT32>(reinterpret_cast<const UINT32*>(page.Pixels),
                               reinterpret_cast<const UINT32*>(page.Pixels) + size_t{page.Width} * page.Height);
  };
  UI_FORM_SET* formSet = first->FormSet;
  for (UINT16 f = 0; f < formSet->FormCount; ++f) {
    UI_FORM* form = formSet->Forms[f];
    UiFreeBitmap(&form->VisualPage);
    UiFreeBitmap(&form->HitPage);
    ASSERT_EQ(UiLayoutForm(form), EFI_SUCCESS);
    if (form->VisualPage.Pixels == nullptr) continue;
    const std::vector<UINT32> visual = pixels(form->VisualPage), hits = pixels(form->HitPage);
    UiFillRect(&form->VisualPage, 0, 0, form->VisualPage.Height, form->VisualPage.Width, 0xABCDEF12);
    UiFillRect(&form->HitPage, 0, 0, form->HitPage.Height, form->HitPage.Width, 0x12345678);
    ASSERT_EQ(UiLayoutForm(form), EFI_SUCCESS);
    EXPECT_TRUE(pixels(form->VisualPage) == visual) << "form " << form->FormId;
    EXPECT_TRUE(pixels(form->HitPage) == hits) << "form " << form->FormId;
  }
}

TEST_F(MainLoopTest, IdleSetupWaitsForEventsInsteadOfPolling) {
  // Ten seconds without input: the loop looks at the pointer about once a tick (15 Hz) and
  // finds its devices without searching the handle database again.
  EFI_SIMPLE_POINTER_PROTOCOL* mouse = session.Pointers().Mouse()->Protocol();
  gCalls = {{}, {}, &session.Platform(), mouse->GetState, gBS->LocateHandleBuffer};
  mouse->GetState = CountedGetState;
  gBS->LocateHandleBuffer = CountedLocate;
  const UINT64 started = session.Platform().Now();
  const RunEnd end = session.RunMainLoop("wait 10s F9");  // F9 means nothing here
  mouse->GetState = gCalls.getState;
  gBS->LocateHandleBuffer = gCalls.locate;
  ASSERT_EQ(end, RunEnd::InputExhausted);
  constexpr UINT64 kSecond = 10'000'000;
  const auto within = [&](const std::vector<UINT64>& times) {
    return std::count_if(times.begin(), times.end(),
                         [&](UINT64 t) { return t > started + kSecond && t <= started + 11 * kSecond; });
  };
  EXPECT_LE(within(gCalls.polls), 200) << "pointer reads in 10 idle seconds";
  EXPECT_GE(within(gCalls.polls), 100) << "the pointer is still read about once a tick";
  EXPECT_EQ(within(gCalls.locates), 0) << "handle searches after start-up";
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// The screen point in the middle of a statement's picture as the content area shows it.
std::pair<INT64, INT64> ScreenPointOf(const UI_STATEMENT* statement) {
  return {UI_CONTENT_RECT.Column + 60,
          UI_CONTENT_RECT.Row + statement->PageRow - static_cast<INT64>(mScrollOffset) + statement->NormalImage.Height / 2};
}

UI_STATEMENT* FirstOf(UI_FORM* form, const std::vector<UINT32>& selectable, UINT8 opcode) {
  for (UINT32 index : selectable)
    if (form->Statements[index]->Opcode == opcode) return form->Statements[index];
  return nullptr;
}

TEST_F(MainLoopTest, PointerHoversAndTapsActivateStatements) {
  UI_STATEMENT* checkBox = FirstOf(first, selectable, EFI_IFR_CHECKBOX_OP);
  ASSERT_NE(checkBox, nullptr);
  ASSERT_NE(Focus(), selectable[1]);
  UI_STATEMENT* target = first->Statements[selectable[1]];
  const auto [x, y] = ScreenPointOf(target);
  ASSERT_LT(y, UI_CONTENT_RECT.Row + UI_CONTENT_RECT.Height);

  // The loop's pointer starts at the screen centre, the mouse model's at the top-left corner:
  // both meet in the bottom-right corner first.
  const std::string hover = "move 1023 767 move " + std::to_string(x) + " " + std::to_string(y);
  ASSERT_EQ(session.RunMainLoop(hover), RunEnd::InputExhausted);
  EXPECT_EQ(mLoop.HoverObject, target);
  EXPECT_TRUE(target->IsHovered);
  EXPECT_EQ(Focus(), selectable.front()) << "hovering does not move the focus";

  // A tap on the check box focuses and activates it: the driver hears of the change.
  session.Driver()->ClearCalls();
  const auto [bx, by] = ScreenPointOf(checkBox);
  ASSERT_EQ(session.RunMainLoop("tap " + std::to_string(bx) + " " + std::to_string(by)), RunEnd::InputExhausted);
  EXPECT_EQ(Focus(), static_cast<UINT32>(std::find(first->Statements, first->Statements + first->StatementCount,
                                                    checkBox) - first->Statements));
  EXPECT_FALSE(session.Calls(FormSetTestCallback).empty());
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(MainLoopTest, FormRebuiltByItsDriverDuringACallbackIsShownAnew) {
  constexpr EFI_GUID kDynamic = DYNAMIC_FORMSET_GUID;
  UINT32 dynamic = 0;
  while (dynamic < mFormSetCount && !(mFormSets[dynamic]->Guid == kDynamic)) ++dynamic;
  ASSERT_LT(dynamic, mFormSetCount);
  ASSERT_EQ(session.RunMainLoop(Repeat("Right", dynamic)), RunEnd::InputExhausted);
  UI_FORM* before = UiCurrentForm();
  ASSERT_NE(before, nullptr);
  const UINT32 statementsBefore = before->StatementCount;
  // Its only question makes the driver replace the form set; then the focus moves on the new form.
  ASSERT_EQ(session.RunMainLoop(Repeat("Right", dynamic) + "Enter Down Down"), RunEnd::InputExhausted);
  UI_FORM* after = UiCurrentForm();
  ASSERT_NE(after, nullptr);
  EXPECT_GT(after->StatementCount, statementsBefore) << "the updated form is shown";
  UI_STATEMENT* focused = UiFocusedStatement();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->Form, after);
  EXPECT_TRUE(focused->IsSelected);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST_F(MainLoopTest, GeneralHelpOpensByKeyAndButtonAndTheScreenIsRedrawnAfter) {
  const UINT32 bandColumn = UI_BOTTOM_BAND_LEFT + 20, bandRow = UI_BOTTOM_BAND_TOP + 20;
  const UI_SCREEN_CONTROL& help = mScreen->HelpControl;
  const std::string tapHelp = "tap " + std::to_string(help.Column + 10) + " " + std::to_string(help.Row + 10);
  for (const std::string& open : {std::string("F1"), tapHelp}) {
    SCOPED_TRACE(open);
    ASSERT_EQ(session.RunMainLoop(open + " wait 300ms Esc"), RunEnd::InputExhausted);
    EXPECT_TRUE(session.asked.empty()) << "Esc closed the balloon, not the session";
    EXPECT_EQ(session.DisplayPixel(bandColumn, bandRow), 0xFFFFFFu) << "the darkened screen is gone";
    EXPECT_TRUE(mRefreshAllowed);
  }
}

}  // namespace
}  // namespace sessiontest
