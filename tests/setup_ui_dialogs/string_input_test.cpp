// The string-input dialogs: editing keys and limits, masking, hot keys, timeout, the
// drop-down pop-up and the reduced password prompt.
#include <string>

#include "dialog_test_env.h"
#include "lib/globals.h"
#include "lib/list.h"
#include "lib/pool.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/touch_mode.h"
#include "velk/setup_ui_mode.h"

namespace dialogtest {
namespace {

constexpr UINT16 kScanF2 = 0x0C;
// These markers differ from every result the tests expect, including length 0 and a NULL string,
// so a dialog that leaves its outputs alone can be told from one that clears them. The pointer
// marker must never be freed or read.
constexpr UINT16 kUntouchedLength = 0xBEEF;
CHAR16* const kUntouchedString = reinterpret_cast<CHAR16*>(0x1234);

// Owns the string a dialog returns: it is freed at Reset or at the end of the test, unless string_
// still holds the marker.
class StringInputTest : public DialogTest {
 protected:
  void TearDown() override {
    if (string_ != kUntouchedString) FreePool(string_);
    DialogTest::TearDown();
  }
  // Both NULL and the marker read as empty text, so tests that need to tell them apart compare
  // string_ itself.
  std::u16string Text() const { return string_ != nullptr && string_ != kUntouchedString ? string_ : u""; }
  // Needed between two dialogs of one test once the first has returned a string: the next call
  // overwrites string_ and the old copy would leak.
  void Reset() {
    if (string_ != kUntouchedString) FreePool(string_);
    length_ = kUntouchedLength;
    string_ = kUntouchedString;
  }
  UINT16 length_ = kUntouchedLength;
  CHAR16* string_ = kUntouchedString;
};

// One script with the expected outcome. A null text expects length 0 and a NULL string, which
// applies to Esc and also to a successful Enter on an empty field.
struct EditCase {
  const char* script;
  UINT16 maxLength;
  EFI_STATUS status;
  const char16_t* text;  // nullptr: String NULL
};

TEST_F(StringInputTest, EditingKeysAndLimitsInSlotsFourAndEleven) {
  // With a limit of 4, typing abcde stops at abcd; Backspace leaves abc, x makes it abcx, and y is
  // ignored because the field is full again.
  const EditCase cases[] = {
      {"\"abcd\" Enter", 0, EFI_SUCCESS, u"abcd"},
      {"\"abcde\" Enter", 4, EFI_SUCCESS, u"abcd"},                 // the fifth key is ignored
      {"\"abcde\" Backspace \"xy\" Enter", 4, EFI_SUCCESS, u"abcx"},  // backspace allows one more
      {"Backspace Backspace \"q\" Enter", 0, EFI_SUCCESS, u"q"},      // nothing to remove
      {"Enter", 0, EFI_SUCCESS, nullptr},
      {"\"ab\" Esc", 0, EFI_ABORTED, nullptr},
      {"F2 Up \"a\" Tab \"b\" Enter", 0, EFI_SUCCESS, u"ab"},  // keys without a character and TAB do nothing
  };
  // Both entry points run the same table, so their editing rules have to stay identical.
  for (int slot : {4, 11}) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(std::string(c.script) + " slot " + std::to_string(slot));
      // Puts the markers back, so the checks cannot pass on values left by the previous case.
      Reset();
      Script(c.script);
      UI_TEXT_LINE** lines = items_.Lines({u"Enter a name:"});
      const EFI_STATUS status =
          slot == 4 ? mDialogProtocol.InputString(u"Name", nullptr, lines, FALSE, c.maxLength, &length_, &string_)
                    : mDialogProtocol.InputStringEx(u"Name", nullptr, lines, 7, 9, FALSE, c.maxLength, &length_,
                                                    &string_);
      EXPECT_EQ(status, c.status);
      if (c.text == nullptr) {
        EXPECT_EQ(length_, 0);
        EXPECT_EQ(string_, nullptr);
      } else {
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(length_, std::u16string(c.text).size());
      }
    }
  }
}

TEST_F(StringInputTest, TypingPresentsOnlyTheRowsDownToTheField) {
  Script("\"a\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_), EFI_SUCCESS);
  // Without title, lines or image the field starts 20 pixels below content row 184.
  const UINT32 fieldBottom = 184 + 20 + mScreen->InputField.Height;
  // One call for the first showing and one for the typed letter; Enter must not cause a third.
  ASSERT_EQ(Env().blts.size(), 2u);
  EXPECT_EQ(Env().blts[0].height, 768u);  // the first showing
  EXPECT_EQ(Env().blts[1].y, 0u);
  EXPECT_EQ(Env().blts[1].width, 1024u);
  EXPECT_EQ(Env().blts[1].height, fieldBottom);
}

TEST_F(StringInputTest, KeyPressedBeforeTheDialogIsDiscarded) {
  // Queued before the dialog opens, unlike the script's keys, which arrive once it is running.
  Env().consoles->Keys().Push(0, u'z');
  Script("\"a\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"a");
}

TEST_F(StringInputTest, HotKeyEndsTheDialogWithoutTouchingTheText) {
  // The list node lives inside the hot key, and both it and the head are on the stack, so they
  // have to outlive the dialog call.
  UI_HOT_KEY f2 = {{}, {kScanF2, 0}};
  LIST_ENTRY head;
  InitializeListHead(&head);
  InsertTailList(&head, &f2.Link);
  EFI_INPUT_KEY pressed = {};
  Script("\"ab\" F2");
  // A hot key returns EFI_SUCCESS just as Enter does. The caller recognises it by the key stored
  // in pressed, and must not read length or string then.
  EXPECT_EQ(mDialogProtocol.InputStringFull(u"Name", nullptr, nullptr, &head, &pressed, FALSE, 0, &length_, &string_,
                                            0),
            EFI_SUCCESS);
  EXPECT_EQ(pressed.ScanCode, kScanF2);
  EXPECT_EQ(pressed.UnicodeChar, 0);
  EXPECT_EQ(length_, kUntouchedLength);
  EXPECT_EQ(string_, kUntouchedString);
}

TEST_F(StringInputTest, TimeoutLeavesTheResultsUntouchedAndTextModeHasNone) {
  // No Enter follows, so only the timeout can end this dialog. Virtual time makes the five seconds
  // pass at once.
  Script("\"ab\"");
  EXPECT_EQ(mDialogProtocol.InputStringFull(u"Name", nullptr, nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_,
                                            5),
            EFI_TIMEOUT);
  EXPECT_NEAR(SecondsSinceScript(), 5.0, 0.2);
  EXPECT_EQ(length_, kUntouchedLength);
  EXPECT_EQ(string_, kUntouchedString);

  // The outputs still hold the markers after the timeout, so no Reset is needed before the next
  // call.
  UseTextMode();
  // Enter comes after ten seconds, twice the timeout passed below; success shows that text mode
  // did not apply it.
  Script("\"x\" wait 10s Enter");
  EXPECT_EQ(mDialogProtocol.InputStringFull(u"Name", nullptr, nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_,
                                            5),
            EFI_SUCCESS);
  EXPECT_EQ(Text(), u"x");
}

// Follows the touch mode through three dialogs: it stays ignored after a blank and a timeout, a
// typed letter brings it back, and the drop-down variant does not change it.
TEST_F(StringInputTest, PlainInputIgnoresTouchUntilAKeyIsTyped) {
  INT32 mode = SETUP_UI_TOUCH_MODE_ENABLED;
  UiSetTouchMode(&mode);
  auto current = [] {
    INT32 m = 0;
    UiGetTouchMode(&m);
    return m;
  };
  Script("Space");  // a blank keeps touch ignored; the timeout ends the dialog
  EXPECT_EQ(mDialogProtocol.InputStringFull(nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_,
                                            2),
            EFI_TIMEOUT);
  EXPECT_EQ(current(), SETUP_UI_TOUCH_MODE_IGNORED);
  // The mode is still ignored when this dialog opens, so the check after it shows that the letter
  // restored it.
  Script("\"a\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(nullptr, nullptr, nullptr, FALSE, 0, &length_, &string_), EFI_SUCCESS);
  EXPECT_EQ(current(), SETUP_UI_TOUCH_MODE_ENABLED);
  // The drop-down variant leaves the mode alone.
  UiSetTouchMode(&mode);
  // The previous dialog returned a string, which has to be freed before string_ is reused.
  Reset();
  Script("");
  EXPECT_EQ(mDialogProtocol.InputStringWithListFull(nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                                    &length_, &string_, 1),
            EFI_TIMEOUT);
  EXPECT_EQ(current(), SETUP_UI_TOUCH_MODE_ENABLED);
}

TEST_F(StringInputTest, TextModePasswordShowsStarsAndReturnsTheTypedText) {
  UseTextMode();
  Script("\"abcd\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(u"Password", nullptr, items_.Lines({u"Type it:"}), TRUE, 0, &length_,
                                        &string_),
            EFI_SUCCESS);
  EXPECT_EQ(Text(), u"abcd");
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0].rfind("Password", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Type it:", 0), 0u);
  // The masked input stands on text row 10, with one star for each of the four characters.
  EXPECT_EQ(lines[10], "****");
}

// A drop-down of entries "Entry N" with value 1000 + N that records what it was told.
class DropdownTest : public StringInputTest {
 protected:
  // The callback receives the value and no context pointer, so it is static and writes to a static
  // vector. That vector outlives the fixture, which is why Make clears it.
  static VOID EFIAPI Record(UINT64 value) { selected_.push_back(value); }
  // Returns the fixture's own record, which the next Make overwrites; the choices stay alive in
  // items_.
  UI_DROPDOWN* Make(size_t count, UINT16 current, bool withCallback = true) {
    std::vector<std::u16string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(u"Entry " + std::u16string(1, u'A' + i % 26));
    dropdown_ = {const_cast<CHAR16*>(u"Language"), items_.Choices(names, 1000), current,
                 withCallback ? Record : nullptr};
    selected_.clear();
    return &dropdown_;
  }
  // Runs one dialog over dropdown_, which keeps its Current from an earlier Run unless Make is
  // called in between.
  EFI_STATUS Run(const std::string& script) {
    Reset();
    Script(script);
    UI_DROPDOWN* dropdown = &dropdown_;
    return mDialogProtocol.InputStringWithList(u"Name", nullptr, nullptr, FALSE, 0, &dropdown, &length_, &string_);
  }
  UI_DROPDOWN dropdown_{};
  static inline std::vector<UINT64> selected_;
};

// The first Enter, Esc or second Tab closes the pop-up and the last Enter ends the dialog. The
// callback has to be told exactly once, with 1000 plus the index, even when the choice was
// cancelled.
TEST_F(DropdownTest, PopupKeysChooseOrKeepTheEntry) {
  struct Case {
    size_t count;
    UINT16 current;
    const char* script;
    UINT64 told;
    UINT16 currentAfter;
  };
  const Case cases[] = {
      {30, 25, "Tab Esc Enter", 1025, 25},        // cancelled: told the entry it opened with
      {30, 25, "Tab Tab Enter", 1025, 25},        // TAB closes it too
      {30, 25, "Tab Down Enter Enter", 1026, 26},
      {30, 29, "Tab Down Enter Enter", 1000, 0},  // DOWN on the last wraps to the first
      {5, 0, "Tab Up Enter Enter", 1004, 4},      // UP on the first wraps to the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Make(c.count, c.current);
    ASSERT_EQ(Run(c.script), EFI_SUCCESS);
    ASSERT_EQ(selected_.size(), 1u);
    EXPECT_EQ(selected_[0], c.told);
    EXPECT_EQ(dropdown_.Current, c.currentAfter);
  }
}

// Down and Enter pick entry 2, but with nobody to tell, Current stays 1. The keys after that go to
// the text field again.
TEST_F(DropdownTest, WithoutCallbackAChoiceChangesNothing) {
  Make(5, 1, false);
  ASSERT_EQ(Run("Tab Down Enter \"a\" Enter"), EFI_SUCCESS);
  EXPECT_EQ(dropdown_.Current, 1);
  EXPECT_EQ(Text(), u"a");
}

TEST_F(DropdownTest, ClickWhereThePopupWouldStandOpensIt) {
  Make(5, 1);
  // The height of the input field is read from mScreen below, so a screen must exist before the
  // row can be computed.
  ASSERT_EQ(Run("Enter"), EFI_SUCCESS);  // builds the screen
  // No title, lines or image: the field stands 20 pixels below row 184, the box 15 below it.
  const UINT32 boxRow = 184 + 20 + mScreen->InputField.Height + 15;
  // The large negative move drives the pointer past the top left corner, so its starting place
  // does not depend on earlier tests. The click opens the pop-up on entry 1 and Down moves to 2,
  // hence 1002.
  ASSERT_EQ(Run("rmove -3000 -3000 click 320 " + std::to_string(boxRow + 3) + " Down Enter Enter"), EFI_SUCCESS);
  ASSERT_EQ(selected_.size(), 1u);
  EXPECT_EQ(selected_[0], 1002u);
}

TEST_F(DropdownTest, Screenshot) {
  Make(4, 2);
  // The text typed before the pop-up opened must still be there after Esc closes it.
  ASSERT_EQ(Run("\"hello\" Tab wait 1s Esc Enter"), EFI_SUCCESS);
  SaveScreenshot("string_input_dropdown");
  EXPECT_EQ(Text(), u"hello");
}

// Unlike the full input dialog, this prompt does not empty the key queue: the early x comes first,
// y and z follow, and Backspace removes the z.
TEST_F(StringInputTest, PasswordPromptKeepsKeysTypedAhead) {
  Env().consoles->Keys().Push(0, u'x');
  Script("\"yz\" Backspace Enter");
  ASSERT_EQ(mDialogProtocol.InputPassword(u"Enter the password", 0, &length_, &string_), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"xy");
  Reset();
  Script("\"secret\" Esc");
  // Esc discards what was typed and returns a NULL string. The same keys with Enter return the
  // first three letters, as the limit of 3 ignores the rest.
  EXPECT_EQ(mDialogProtocol.InputPassword(u"Enter the password", 3, &length_, &string_), EFI_ABORTED);
  EXPECT_EQ(string_, nullptr);
  Reset();
  Script("\"secret\" Enter");
  EXPECT_EQ(mDialogProtocol.InputPassword(u"Enter the password", 3, &length_, &string_), EFI_SUCCESS);
  EXPECT_EQ(Text(), u"sec");
}

TEST_F(StringInputTest, PasswordScreenshotAndNoLeaks) {
  Script("\"abcd\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(u"Password", nullptr, items_.Lines({u"Enter the supervisor password."}), TRUE,
                                        0, &length_, &string_),
            EFI_SUCCESS);
  SaveScreenshot("string_input_password");
  // Taken while the first result is still allocated and after the first dialog has built what is
  // kept between dialogs. Reset frees one string and the second dialog returns another, so the
  // counts match only if nothing else stays behind.
  const size_t before = OutstandingPool();
  Reset();
  Script("\"abcd\" Enter");
  ASSERT_EQ(mDialogProtocol.InputString(u"Password", nullptr, items_.Lines({u"Enter the supervisor password."}), TRUE,
                                        0, &length_, &string_),
            EFI_SUCCESS);
  EXPECT_EQ(OutstandingPool(), before);  // the caller's copy replaced the first one
}

}  // namespace
}  // namespace dialogtest
