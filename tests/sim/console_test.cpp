#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/console/terminal_view.h"
#include "platform/host/console/text_input.h"
#include "platform/host/console/text_output.h"

namespace {

using host::TextScreen;

TEST(TextConsole, WritesWrapAtTheLastColumnAndScrollAtTheLastRow) {
  host::TextOutput console;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
  // 85 characters are five more than a row holds: 80 fill row 0, and the other five wrap to row 1
  // and leave the cursor at column 5.
  std::u16string longLine(85, u'x');
  ASSERT_EQ(out->OutputString(out, longLine.c_str()), EFI_SUCCESS);
  auto lines = console.Screen().Lines();
  EXPECT_EQ(lines[0], std::string(80, 'x'));
  EXPECT_EQ(lines[1], "xxxxx");
  EXPECT_EQ(out->Mode->CursorColumn, 5);
  EXPECT_EQ(out->Mode->CursorRow, 1);

  out->ClearScreen(out);
  // The 25th line, Y, lands on the bottom row and its line feed scrolls once. Z is then written on
  // the bottom row and its line feed scrolls again, so A and B are gone, Z sits on row 23 and row
  // 24 is blank.
  for (int i = 0; i < 26; ++i) {
    std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\r\n";
    out->OutputString(out, line.c_str());
  }
  lines = console.Screen().Lines();
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "line C") << "two lines scrolled off the top";
  EXPECT_EQ(lines[23], "line Z");
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(out->Mode->CursorRow, 24);
}

TEST(TextConsole, WideGlyphsTakeTwoCells) {
  host::TextOutput console;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
  // After "a", 39 ideographs fill columns 1 to 78; the 40th would start on the last column,
  // which stays blank while the glyph opens the next row.
  std::u16string wide(41, u'\u65E5');
  ASSERT_EQ(out->OutputString(out, (u"a" + wide).c_str()), EFI_SUCCESS);
  const TextScreen& screen = console.Screen();
  EXPECT_EQ(screen.At(1, 0).ch, u'\u65E5');
  EXPECT_TRUE(screen.At(2, 0).wideTail);
  EXPECT_EQ(screen.At(79, 0).ch, u' ');
  EXPECT_FALSE(screen.At(79, 0).wideTail);
  EXPECT_EQ(screen.At(0, 1).ch, u'\u65E5');
  EXPECT_EQ(out->Mode->CursorColumn, 4);
  EXPECT_EQ(out->Mode->CursorRow, 1);
  auto lines = screen.Lines();
  std::string row0 = "a";
  for (int i = 0; i < 39; ++i) row0 += "\xE6\x97\xA5";
  EXPECT_EQ(lines[0], row0) << "each wide glyph once, no tail characters";
  EXPECT_EQ(lines[1], "\xE6\x97\xA5\xE6\x97\xA5");

  // Overwriting either half of a wide glyph blanks the other half.
  out->SetCursorPosition(out, 2, 0);
  out->OutputString(out, u"x");
  EXPECT_EQ(screen.At(1, 0).ch, u' ');
  EXPECT_EQ(screen.At(2, 0).ch, u'x');
  out->SetCursorPosition(out, 3, 0);
  out->OutputString(out, u"y");
  EXPECT_EQ(screen.At(3, 0).ch, u'y');
  EXPECT_FALSE(screen.At(4, 0).wideTail);
  EXPECT_EQ(screen.At(4, 0).ch, u' ');
}

TEST(TextConsole, CarriageReturnLineFeedAndBackspace) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> top;  // first two lines
    int column, row;
  };
  // Backspace and carriage return only move the cursor; the old characters stay until something
  // overwrites them. In "abc\bX" the cursor steps back from column 3 to 2, X replaces c, and the
  // cursor ends at 3 again. The last literal is split in two because the hex escape would
  // otherwise take the following b as another digit.
  const Case cases[] = {
      {u"abc\bX", {"abX", ""}, 3, 0},
      {u"abc\rZ", {"Zbc", ""}, 1, 0},
      {u"ab\ncd", {"ab", "  cd"}, 4, 1},  // line feed keeps the column
      {u"\b\ba", {"a", ""}, 1, 0},        // backspace stops at the left edge
      {u"a\x01\x1b" u"b", {"ab", ""}, 2, 0},  // other control characters print nothing
  };
  // Each case gets a fresh console, so the cursor starts at the top left and no text is left over
  // from the case before.
  for (const Case& c : cases) {
    host::TextOutput console;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
    out->OutputString(out, c.text);
    auto lines = console.Screen().Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), c.top);
    EXPECT_EQ(out->Mode->CursorColumn, c.column);
    EXPECT_EQ(out->Mode->CursorRow, c.row);
  }
}

TEST(TextConsole, AttributesColourCellsAndClearing) {
  host::TextOutput console;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
  const UINTN yellowOnBlue = EfiTextAttr(EFI_YELLOW, EFI_BLUE);
  ASSERT_EQ(out->SetAttribute(out, yellowOnBlue), EFI_SUCCESS);
  EXPECT_EQ(out->Mode->Attribute, static_cast<INT32>(yellowOnBlue));
  out->OutputString(out, u"A");
  EXPECT_EQ(console.Screen().At(0, 0).attribute, yellowOnBlue);
  // At takes the column first, then the row. Setting an attribute affects later output only, so
  // the cell next to the A keeps the default.
  EXPECT_EQ(console.Screen().At(1, 0).attribute, TextScreen::kDefaultAttribute);

  const UINTN whiteOnRed = EfiTextAttr(EFI_WHITE, EFI_RED);
  out->SetAttribute(out, whiteOnRed);
  out->ClearScreen(out);
  EXPECT_EQ(console.Screen().At(79, 24).attribute, whiteOnRed) << "clearing paints the current attribute";
  EXPECT_EQ(out->Mode->CursorColumn, 0);

  // Scrolling brings in a blank line in the current attribute.
  out->SetCursorPosition(out, 0, 24);
  out->SetAttribute(out, yellowOnBlue);
  // A line feed on the bottom row scrolls. The row that was painted white on red moves up to row
  // 23, and the new row 24 takes yellow on blue.
  out->OutputString(out, u"\n");
  EXPECT_EQ(console.Screen().At(0, 24).attribute, yellowOnBlue);
  EXPECT_EQ(console.Screen().At(0, 23).attribute, whiteOnRed);

  // An EFI attribute has four foreground bits and three background bits, so bit 7 is out of range.
  // The refused call leaves the previous attribute in force.
  EXPECT_EQ(out->SetAttribute(out, 0x80), EFI_UNSUPPORTED);
  EXPECT_EQ(out->Mode->Attribute, static_cast<INT32>(yellowOnBlue));

  out->Reset(out, FALSE);
  EXPECT_EQ(out->Mode->Attribute, TextScreen::kDefaultAttribute);
  // This cell was yellow on blue a moment ago, which shows that Reset also repaints the screen and
  // does so after restoring the default attribute.
  EXPECT_EQ(console.Screen().At(0, 24).attribute, TextScreen::kDefaultAttribute);
}

TEST(TextConsole, ModesCursorAndBadArguments) {
  host::TextOutput console;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
  UINTN columns = 0, rows = 0;
  EXPECT_EQ(out->QueryMode(out, 0, &columns, &rows), EFI_SUCCESS);
  EXPECT_EQ(columns, 80u);
  EXPECT_EQ(rows, 25u);
  // MaxMode is the number of modes, not the highest mode number, so a value of 1 means that mode 0
  // is the only valid one.
  EXPECT_EQ(out->Mode->MaxMode, 1);
  EXPECT_EQ(out->QueryMode(out, 1, &columns, &rows), EFI_UNSUPPORTED);
  EXPECT_EQ(out->SetMode(out, 1), EFI_UNSUPPORTED);

  out->OutputString(out, u"text");
  EXPECT_EQ(out->SetMode(out, 0), EFI_SUCCESS);
  EXPECT_EQ(console.Screen().Lines()[0], "") << "setting the mode clears the screen";

  EXPECT_EQ(out->SetCursorPosition(out, 79, 24), EFI_SUCCESS);
  EXPECT_EQ(out->SetCursorPosition(out, 80, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(out->SetCursorPosition(out, 0, 25), EFI_UNSUPPORTED);
  // Columns run from 0 to 79 and rows from 0 to 24. The two refused positions above must leave the
  // cursor where the last good call put it.
  EXPECT_EQ(out->Mode->CursorColumn, 79);
  EXPECT_EQ(out->EnableCursor(out, FALSE), EFI_SUCCESS);
  EXPECT_FALSE(out->Mode->CursorVisible);

  EXPECT_EQ(out->OutputString(out, nullptr), EFI_INVALID_PARAMETER);
  // 0xD800 is half of a surrogate pair and has no character of its own. TestString refuses such a
  // string, while OutputString still prints it with a question mark in that place and returns a
  // warning instead of an error.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  out->SetCursorPosition(out, 0, 0);
  EXPECT_EQ(out->TestString(out, lone), EFI_UNSUPPORTED);
  EXPECT_EQ(out->TestString(out, u"\u2500\u2502 ok"), EFI_SUCCESS);
  EXPECT_EQ(out->OutputString(out, lone), EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(console.Screen().Lines()[0], "a?b");
}

TEST(TerminalView, DrawsColoursAndRedrawsOnlyOnChange) {
  // EFI and ANSI number their colours differently: EFI red is 4 but ANSI red is 1, hence 31, and
  // EFI blue is 1 but ANSI blue is 4, hence 44. EFI yellow is a bright colour, so it comes from
  // the 90s range.
  EXPECT_EQ(host::TerminalView::ColourSequence(EfiTextAttr(EFI_RED, EFI_BLUE)), "\x1b[0;31;44m");
  EXPECT_EQ(host::TerminalView::ColourSequence(EfiTextAttr(EFI_YELLOW, EFI_CYAN)), "\x1b[0;93;46m");
  std::ostringstream terminal;
  host::TerminalView view(terminal);
  host::TextOutput console(&view);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = console.Protocol();
  out->OutputString(out, u"Hello");
  EXPECT_NE(terminal.str().find("Hello"), std::string::npos);
  // The stream only grows, so its length here marks where the output of the later calls begins.
  const size_t before = terminal.str().size();
  out->SetAttribute(out, EFI_WHITE);  // no cell changed: nothing to draw
  EXPECT_EQ(terminal.str().size(), before);
  out->SetCursorPosition(out, 0, 3);
  out->OutputString(out, u"x");
  const std::string update = terminal.str().substr(before);
  // Terminal positions count from 1, so row 3, column 0 is addressed as 4;1.
  EXPECT_NE(update.find("\x1b[4;1H"), std::string::npos) << "the changed row is drawn";
  EXPECT_EQ(update.find("Hello"), std::string::npos) << "unchanged rows are not";
}

// Boot services just large enough for the input protocols: events that remember their
// notify function, and signalling.
struct FakeEvents {
  // One entry per open event. The notify function and its context are kept so that Check can call
  // them later.
  struct Event {
    EFI_EVENT_NOTIFY notify;
    VOID* context;
    bool signalled = false;
  };
  // The boot service functions are plain pointers without an object, so the events have to be
  // static. Close removes entries, which lets a test prove that nothing was left open.
  static inline std::map<EFI_EVENT, Event> events;
  // Handles are made from this counter. It starts at 1 so that the first handle isn't null, and it
  // never goes back, so a closed handle isn't given out again.
  static inline int next = 1;
  static EFI_STATUS EFIAPI Create(UINT32 type, EFI_TPL, EFI_EVENT_NOTIFY notify, VOID* context, EFI_EVENT* event) {
    EXPECT_EQ(type, EVT_NOTIFY_WAIT);
    *event = reinterpret_cast<EFI_EVENT>(static_cast<uintptr_t>(next++));
    events[*event] = {notify, context};
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Signal(EFI_EVENT event) {
    events[event].signalled = true;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Close(EFI_EVENT event) {
    events.erase(event);
    return EFI_SUCCESS;
  }
  // What CheckEvent does for a NOTIFY_WAIT event.
  static bool Check(EFI_EVENT event) {
    Event& e = events.at(event);
    // An unsignalled event gets its notify function called, and that function may signal it
    // through Signal. This is how a waiting key becomes visible.
    if (!e.signalled) e.notify(event, e.context);
    // Reports the signal and clears it in one step, so the next Check has to ask the notify
    // function again.
    return std::exchange(e.signalled, false);
  }
  // Entries other than these three stay null, so code under test that needs a further boot service
  // needs it added here first.
  static EFI_BOOT_SERVICES Table() {
    EFI_BOOT_SERVICES bs{};
    bs.CreateEvent = reinterpret_cast<decltype(bs.CreateEvent)>(&Create);
    bs.SignalEvent = &Signal;
    bs.CloseEvent = &Close;
    return bs;
  }
};

// Global because the notify callback receives only the key. The test compares absolute counts, so
// it relies on starting from zero.
int notified = 0;
EFI_STATUS EFIAPI CountF2(EFI_KEY_DATA* key) {
  EXPECT_EQ(key->Key.ScanCode, SCAN_F2);
  ++notified;
  return EFI_SUCCESS;
}

TEST(TextInput, ReadsQueuedKeysAndSignalsWaitForKeyOnlyWhileOneWaits) {
  EFI_BOOT_SERVICES bs = FakeEvents::Table();
  host::KeyQueue keys;
  int fruitless = 0;
  {
    // The input lives in this inner block so that its destructor has run, and closed both events,
    // before the final check on the event map.
    host::TextInput input(&bs, keys);
    input.onNothingToRead = [&] { ++fruitless; };
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* in = input.Simple();
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* ex = input.Extended();
    EFI_INPUT_KEY key{};

    EXPECT_FALSE(FakeEvents::Check(in->WaitForKey));
    EXPECT_EQ(in->ReadKeyStroke(in, &key), EFI_NOT_READY);
    EXPECT_EQ(fruitless, 1);

    keys.Push(SCAN_NULL, u'q');
    keys.Push(SCAN_F2, 0);
    // Both protocols read the same queue, and checking an event takes no key out of it. That is
    // why q can be read through the simple protocol and F2 through the extended one.
    EXPECT_TRUE(FakeEvents::Check(in->WaitForKey));
    EXPECT_TRUE(FakeEvents::Check(ex->WaitForKeyEx));
    ASSERT_EQ(in->ReadKeyStroke(in, &key), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, u'q');
    EFI_KEY_DATA data{};
    ASSERT_EQ(ex->ReadKeyStrokeEx(ex, &data), EFI_SUCCESS);
    EXPECT_EQ(data.Key.ScanCode, SCAN_F2);
    EXPECT_TRUE(data.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID);
    EXPECT_FALSE(FakeEvents::Check(in->WaitForKey));

    // Key notifications: called for matching keys only, until unregistered; Reset empties the queue.
    EFI_KEY_DATA f2{};
    f2.Key.ScanCode = SCAN_F2;
    VOID* handle = nullptr;
    ASSERT_EQ(ex->RegisterKeyNotify(ex, &f2, CountF2, &handle), EFI_SUCCESS);
    keys.Push(SCAN_F2, 0);
    keys.Push(SCAN_F3, 0);
    // Already 1 although nothing has been read: the callback runs while the key is pushed, and F3
    // doesn't match.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(keys.Size(), 2u) << "notified keys are still read normally";
    EXPECT_EQ(ex->UnregisterKeyNotify(ex, handle), EFI_SUCCESS);
    EXPECT_EQ(ex->UnregisterKeyNotify(ex, handle), EFI_INVALID_PARAMETER);
    keys.Push(SCAN_F2, 0);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(in->Reset(in, FALSE), EFI_SUCCESS);
    EXPECT_TRUE(keys.Empty());

    EXPECT_EQ(in->ReadKeyStroke(in, nullptr), EFI_INVALID_PARAMETER);
    // The toggle state is accepted only with its valid bit set; the same NumLock flag alone is
    // refused below.
    EFI_KEY_TOGGLE_STATE state = EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE;
    EXPECT_EQ(ex->SetState(ex, &state), EFI_SUCCESS);
    state = EFI_NUM_LOCK_ACTIVE;
    EXPECT_EQ(ex->SetState(ex, &state), EFI_UNSUPPORTED);
  }
  EXPECT_TRUE(FakeEvents::events.empty()) << "the wait events are closed with the console";
}

}  // namespace
