// Arming a session, the form-browser override switch, the exit questions with what they
// submit and signal, and RunSetup from start to the cold reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "lib/globals.h"
#include "session_platform.h"
#include "setup_ui/core/browser_callback.h"
#include "setup_ui/core/main_loop.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/session.h"
#include "setup_ui/core/session_strings.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_set.h"
#include "tests/graphics/picture_regions.h"
#include "velk/setup_ui_events.h"

namespace sessiontest {
namespace {

constexpr EFI_GUID kColdBootGuid = {0x5C2C2907, 0x4208, 0x44EA, {0xAE, 0xCB, 0x22, 0xDE, 0xCF, 0x54, 0x99, 0x6F}};

// Walks the circular storage list until the head comes round again. An empty list links to itself
// and gives 0; the list must already be initialised.
size_t StoreCount() {
  size_t count = 0;
  for (LIST_ENTRY* node = mStorageList.ForwardLink; node != &mStorageList; node = node->ForwardLink) ++count;
  return count;
}

// The store names a RouteConfig call carried ("NAME=" is hex of the CHAR16 name).
bool Routed(const std::vector<FORM_SET_TEST_CALL>& calls, const std::u16string& name) {
  // Each character becomes four lower-case hex digits, highest first: u"M" is 0x004D and gives
  // 004d. The & appended in the search ends the name, so MainConfig does not match a store whose
  // name merely begins with it.
  std::u16string hex;
  static const char16_t* digits = u"0123456789abcdef";
  for (char16_t c : name)
    for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(c >> shift) & 0xF];
  for (const FORM_SET_TEST_CALL& call : calls)
    if (std::u16string(call.Text).find(u"NAME=" + hex + u"&") != std::u16string::npos) return true;
  return false;
}

// FALSE builds the screen and the texts but does not enter setup: no form sets, tabs, browser
// override or enter event. The unchanged mScreen pointer shows that the second call does not
// replace the screen.
TEST(SessionTest, PrepareScreenWithoutSessionInitialisesOnce) {
  SessionPlatform session;
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(FALSE), EFI_SUCCESS);
  EXPECT_TRUE(mUiInitialized);
  EXPECT_FALSE(mSetupEntered);
  EXPECT_FALSE(mBrowserOverridden);
  EXPECT_EQ(mFormSetCount, 0u) << "no form sets outside a session";
  EXPECT_EQ(session.Signals(SETUP_ENTER_EVENT_GUID), 0);
  ASSERT_NE(mScreen, nullptr);
  EXPECT_EQ(mScreen->TabCount, 0);
  EXPECT_EQ(Text(UiSessionText(UiTextYes)), u"Yes");
  UI_SCREEN* screen = mScreen;
  EXPECT_EQ(mLaunchProtocol.PrepareScreen(FALSE), EFI_SUCCESS);
  EXPECT_EQ(mScreen, screen) << "the second call only re-applies the display mode";
}

// Preparing the screen for a dialog must not stop a later call from arming the session. Repeating
// the TRUE call then has to leave the form sets alone, which the same mFormSets pointer and the
// single enter signal show.
TEST(SessionTest, PrepareScreenWithSessionLoadsFormSetsAndArmsOnce) {
  SessionPlatform session;
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(FALSE), EFI_SUCCESS);  // a dialog came first
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
  EXPECT_TRUE(mSetupEntered);
  EXPECT_EQ(session.Signals(SETUP_ENTER_EVENT_GUID), 1);
  EXPECT_GE(mFormSetCount, 4u);
  ASSERT_NE(mScreen, nullptr);
  EXPECT_EQ(mScreen->TabCount, mFormSetCount) << "the screen is rebuilt with one tab per form set";
  EXPECT_GT(StoreCount(), 0u);
  EXPECT_TRUE(mBrowserOverridden);
  EXPECT_EQ(session.Browser().BrowserCallback, UiBrowserCallback);
  EXPECT_EQ(session.Browser().SendForm(&session.Browser(), nullptr, 0, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);

  UI_FORM_SET* const* formSets = mFormSets;
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
  EXPECT_EQ(session.Signals(SETUP_ENTER_EVENT_GUID), 1) << "a session is armed once per boot";
  EXPECT_EQ(mFormSets, formSets);
}

TEST(SessionTest, WithoutStringProviderTheDriversOwnTextsAreUsed) {
  SessionOptions options;
  options.stringProvider = false;
  SessionPlatform session(options);
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(FALSE), EFI_SUCCESS);
  // Only the presence of a text is checked, neither empty nor "***"; its wording is left open.
  for (UI_SESSION_TEXT text : {UiTextYes, UiTextNo, UiTextCancel, UiTextSaveQuestion, UiTextExitTitle,
                               UiTextHelpButton, UiTextBalloonClose, UiTextGeneralHelp}) {
    EXPECT_NE(Text(UiSessionText(text)), u"***") << text;
    EXPECT_FALSE(Text(UiSessionText(text)).empty()) << text;
  }
}

TEST(SessionTest, ToggleSwitchesTheOverrideOffAndOnAgain) {
  SessionPlatform session;
  // A copy of the table, taken before the override rewrites its entries. A reference would follow
  // the changes, and the last two checks would compare the table with itself.
  const EFI_FORM_BROWSER2_PROTOCOL firmware = session.Browser();
  // Right after load the override is not in force: switching it off is refused.
  EXPECT_EQ(mLaunchProtocol.ToggleBrowserOverride(), EFI_UNSUPPORTED);
  // The refused call still flips the wish, so the next toggle asks for the override and installs
  // it, and the third restores the firmware's entries.
  EXPECT_FALSE(mBrowserOverrideWanted);
  EXPECT_EQ(mLaunchProtocol.ToggleBrowserOverride(), EFI_SUCCESS);
  EXPECT_TRUE(mBrowserOverrideWanted);
  EXPECT_TRUE(mBrowserOverridden);
  EXPECT_EQ(session.Browser().BrowserCallback, UiBrowserCallback);
  EXPECT_EQ(session.Browser().SendForm(&session.Browser(), nullptr, 0, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(mLaunchProtocol.ToggleBrowserOverride(), EFI_SUCCESS);
  EXPECT_FALSE(mBrowserOverridden);
  EXPECT_EQ(session.Browser().BrowserCallback, firmware.BrowserCallback);
  EXPECT_EQ(session.Browser().SendForm, firmware.SendForm);
}

TEST(SessionTest, WithoutFormBrowserTheSessionStillArms) {
  SessionOptions options;
  options.formBrowser = false;
  SessionPlatform session(options);
  EXPECT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
  EXPECT_TRUE(mSetupEntered);
  EXPECT_FALSE(mBrowserOverridden);
  EXPECT_EQ(mLaunchProtocol.ToggleBrowserOverride(), EFI_UNSUPPORTED);  // off, not in force
  EXPECT_EQ(mLaunchProtocol.ToggleBrowserOverride(), EFI_NOT_FOUND);    // on: no browser to take over
}

// The two questions treat "no" differently: ConfirmExit discards the changes and returns TRUE,
// while ConfirmSaveChanges returns FALSE and signals nothing. Once ready-to-boot was signalled, a
// "yes" to ConfirmSaveChanges still returns TRUE, but no store is routed and no saved event is
// sent.
TEST(SessionTest, ExitQuestionsSubmitDiscardOrStay) {
  struct Case {
    const char* name;
    SETUP_UI_CONFIRM_EXIT question;
    UINT64 answer;
    bool readyToBoot;
    BOOLEAN result;
    bool routed;
    int saved, discarded;
  };
  // The function pointers are read before this test builds a platform, so mExitProtocol must hold
  // them without relying on DriverMain.
  const Case cases[] = {
      {"exit, yes", mExitProtocol.ConfirmExit, 1, false, TRUE, true, 1, 0},
      {"exit, no", mExitProtocol.ConfirmExit, 0, false, TRUE, false, 0, 1},
      {"exit, cancel", mExitProtocol.ConfirmExit, UI_CHOICE_NONE, false, FALSE, false, 0, 0},
      {"save, yes", mExitProtocol.ConfirmSaveChanges, 1, false, TRUE, true, 1, 0},
      {"save, no", mExitProtocol.ConfirmSaveChanges, 0, false, FALSE, false, 0, 0},
      {"save, yes after ready-to-boot", mExitProtocol.ConfirmSaveChanges, 1, true, TRUE, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case boots anew, since signal counts run from construction and a session is armed once
    // per boot.
    SessionPlatform session;
    ASSERT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
    if (c.readyToBoot) session.Platform().SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
    // Drops the calls recorded so far, so that any RouteConfig call found below comes from the
    // question.
    session.Driver()->ClearCalls();
    session.answers = {c.answer};
    // Set first so that the check after a cancel shows the question left the flag on or put it
    // back. The other answers do not check it.
    mRefreshAllowed = TRUE;
    EXPECT_EQ(c.question(), c.result);
    const auto routed = session.Calls(FormSetTestRouteConfig);
    EXPECT_EQ(!routed.empty(), c.routed);
    if (c.routed) {
      EXPECT_TRUE(Routed(routed, u"SharedConfig"));
      EXPECT_TRUE(Routed(routed, u"MainConfig"));
      EXPECT_FALSE(Routed(routed, u"Unanswered")) << "a store its driver never filled is not sent back";
    }
    EXPECT_EQ(session.Signals(SETUP_SAVED_EVENT_GUID), c.saved);
    EXPECT_EQ(session.Signals(SETUP_DISCARDED_EVENT_GUID), c.discarded);
    if (c.answer == UI_CHOICE_NONE) {
      EXPECT_TRUE(mRefreshAllowed) << "the loop redraws after a cancel";
    }
  }
}

// With no answers set, the fake cancels both questions. Default buttons are counted from zero: 2
// is the third button of the exit question, 1 the second of the save question.
TEST(SessionTest, ExitQuestionsAskWithTheSessionTexts) {
  SessionPlatform session;
  ASSERT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
  mExitProtocol.ConfirmExit();
  mExitProtocol.ConfirmSaveChanges();
  ASSERT_EQ(session.asked.size(), 2u);
  const AskedChoice& exit = session.asked[0];
  EXPECT_EQ(exit.title, Text(UiSessionText(UiTextExitTitle)));
  EXPECT_EQ(exit.lines, (std::vector<std::u16string>{u"Save configuration changes?", u" "}));
  ASSERT_EQ(exit.buttons.size(), 3u);
  EXPECT_EQ(exit.buttons[0], (std::pair<std::u16string, UINT64>{u"Yes", 1}));
  EXPECT_EQ(exit.buttons[1].second, 0u);
  EXPECT_EQ(exit.buttons[2].second, UI_CHOICE_NONE);
  EXPECT_EQ(exit.defaultButton, 2) << "cancel";
  EXPECT_TRUE(exit.vertical);
  EXPECT_FALSE(exit.centre);
  EXPECT_FALSE(exit.showBack);
  const AskedChoice& save = session.asked[1];
  EXPECT_EQ(save.title, u"Save configuration changes?");
  EXPECT_TRUE(save.lines.empty());
  EXPECT_EQ(save.buttons.size(), 2u);
  EXPECT_EQ(save.defaultButton, 1) << "no";
}

// Covers the variable missing, set to 1 and set to 0; each must end in the same saved session and
// cold reset. The trace shows -1 for the missing variable.
TEST(SessionTest, RunSetupEndsWithAColdResetWhateverTheVariableSays) {
  for (const std::optional<UINT8> value : {std::optional<UINT8>{}, std::optional<UINT8>{1}, std::optional<UINT8>{0}}) {
    SCOPED_TRACE(value ? int{*value} : -1);
    SessionPlatform session;
    if (value) {
      UINT8 byte = *value;
      // The 7 combines the non-volatile, boot-service and runtime attributes (1 + 2 + 4); the 1
      // after it is the data size in bytes.
      ASSERT_EQ(gRT->SetVariable(u"F10_COLD_BOOT_ON_EXIT", &kColdBootGuid, 7, 1, &byte), EFI_SUCCESS);
    }
    session.answers = {1};
    // F10 raises the exit question and the answer 1 means yes, so the stores are routed and the
    // saved event is sent before the reset unwinds the run.
    ASSERT_EQ(session.RunSetup("Down F10"), RunEnd::Reset);
    ASSERT_TRUE(session.lastReset);
    EXPECT_EQ(session.lastReset->type, EfiResetCold);
    EXPECT_EQ(session.lastReset->status, EFI_SUCCESS);
    EXPECT_EQ(session.Signals(SETUP_ENTER_EVENT_GUID), 1);
    EXPECT_EQ(session.Signals(SETUP_SAVED_EVENT_GUID), 1);
    EXPECT_FALSE(session.Calls(FormSetTestRouteConfig).empty());
  }
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST(SessionTextTest, RunSetupOnTheTextConsole) {
  SessionOptions options;
  options.display = DisplayKind::TextConsole;
  SessionPlatform session(options);
  session.answers = {0};
  ASSERT_EQ(session.RunSetup("Down Down F10"), RunEnd::Reset);
  EXPECT_TRUE(mTextMode);
  EXPECT_EQ(session.lastReset->type, EfiResetCold);
  EXPECT_EQ(session.Signals(SETUP_DISCARDED_EVENT_GUID), 1);
  EXPECT_TRUE(session.Calls(FormSetTestRouteConfig).empty()) << "nothing is saved when leaving without saving";
  // The reset only unwinds the run. The consoles live as long as the session object, so the final
  // screen can still be read.
  const std::vector<std::string> lines = session.Consoles().ScreenLines();
  EXPECT_EQ(lines[0].substr(0, 6), " >Main");
  EXPECT_EQ(UiTickCount(), 0u) << "no tick timer in text mode";
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

TEST(SessionDialogTest, TheDriversOwnExitQuestionLeavesWithoutSaving) {
  SessionOptions options;
  options.fakeExitQuestion = false;
  SessionPlatform session(options);
  // Esc cancels the question; the second time the no button (above the default cancel) is chosen.
  ASSERT_EQ(session.RunSetup("F10 wait 300ms Esc wait 300ms F10 wait 300ms Up Enter"), RunEnd::Reset);
  // One signal, not two: the question cancelled with Esc must neither discard nor save.
  EXPECT_EQ(session.Signals(SETUP_DISCARDED_EVENT_GUID), 1);
  EXPECT_EQ(session.Signals(SETUP_SAVED_EVENT_GUID), 0);
}

TEST(SessionDialogTest, ExitQuestionPictureShowsTheQuestionAndItsButtonsAlone) {
  SessionOptions options;
  options.fakeExitQuestion = false;
  SessionPlatform session(options);
  ASSERT_EQ(session.RunSetup("F10"), RunEnd::InputExhausted);  // the question waits for an answer
  const auto path = std::filesystem::path(VELK_SESSION_OUTPUT_DIR) / "session_exit_question.png";
  std::filesystem::remove(path);
  session.Graphics().SaveScreenshot(path);
  const RgbImage png = ReadRgbPng(path);
  // Below the header: the buttons are the blue faces, the first one's left edge the column
  // they are looked at in.
  const picture::Rect page = {0, 120, png.width, 700};
  std::optional<uint32_t> left;
  for (uint32_t y = page.top; y < page.bottom && !left; ++y)
    for (uint32_t x = 0; x < png.width && !left; ++x)
      if (picture::At(png, x, y) == picture::kSelectionBlue) left = x;
  ASSERT_TRUE(left.has_value()) << "no button";
  const uint32_t column = *left + 6;
  const auto isFace = [](picture::Rgb p) { return p.b > p.r + 100; };
  std::vector<picture::Rect> buttons;
  for (uint32_t y = page.top; y < page.bottom; ++y) {
    if (!isFace(picture::At(png, column, y))) continue;
    uint32_t end = y;
    while (end < page.bottom && isFace(picture::At(png, column, end))) ++end;
    if (end - y >= 20) buttons.push_back({column, y, column + 1, end});
    y = end;
  }
  ASSERT_EQ(buttons.size(), 3u) << "Yes, No and Cancel";
  // The question's text above the buttons.
  const picture::Rect question = {*left, page.top, *left + 300, buttons[0].top};
  EXPECT_GT(picture::CountNear(png, question, picture::Rgb{0, 0, 0}, 100), 200u);
  // Cancel, the default, is the focused one: its face differs from the other two.
  std::vector<picture::Rgb> faces;
  for (const picture::Rect& button : buttons) faces.push_back(picture::At(png, column + 4, (button.top + button.bottom) / 2));
  EXPECT_EQ(faces[0], faces[1]);
  EXPECT_TRUE(picture::Differs(faces[2], faces[0], 20)) << "the focused Cancel";
  // The question stands alone: nothing of the form is left below it.
  const picture::Rect below = {0, buttons[2].bottom + 20, png.width, page.bottom};
  EXPECT_EQ(picture::CountDiffering(png, below, picture::kWhite, 20), 0u);
}

}  // namespace
}  // namespace sessiontest
