#include "platform/host/input/input_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host/input/scripted_input.h"
#include "platform/host/input/terminal_keys.h"

namespace {

using host::InputEvent;

// One line per event: due time in ms, then what happens.
std::string Describe(const InputEvent& e) {
  std::ostringstream out;
  // Due times are in units of 100 ns, so 1,000,000 prints as 100 ms. The time goes out before
  // std::hex is set and therefore stays decimal.
  out << e.due / 10'000 << ' ';
  switch (e.kind) {
    case InputEvent::Kind::Key:
      // Both the scan code and the character print in hex: Esc is "key 17 0" and Enter is "key 0
      // d". The cast makes the character print as a number.
      out << "key " << std::hex << e.key.ScanCode << ' ' << static_cast<unsigned>(e.key.UnicodeChar);
      break;
    case InputEvent::Kind::MoveTo: out << "to " << e.x << ' ' << e.y; break;
    case InputEvent::Kind::MoveBy: out << "by " << e.x << ' ' << e.y; break;
    case InputEvent::Kind::Button:
      out << (e.button == host::PointerButton::Left ? "left " : "right ") << (e.pressed ? "down" : "up");
      break;
    case InputEvent::Kind::Touch: out << "touch " << e.x << ' ' << e.y << (e.pressed ? " down" : " up"); break;
    case InputEvent::Kind::Idle: out << "idle"; break;
  }
  return out.str();
}

// Parses a script and describes its events in the order the parser returns them.
std::vector<std::string> EventsOf(const std::string& script) {
  std::vector<std::string> out;
  for (const InputEvent& e : host::ParseInputScript(script)) out.push_back(Describe(e));
  return out;
}

// Covers key names in either case, quoted text with escapes and UTF-8, repeats, waits, comments
// and pointer commands.
TEST(InputScript, ScriptsBecomeTimedEvents) {
  struct Case {
    const char* script;
    std::vector<std::string> events;
  };
  // Each command comes 100 ms after the one before unless a wait replaces that gap, so "wait 500ms
  // Enter" is due at 500, not 600. Waits in a row add up, and a trailing wait becomes an idle
  // event. A button or touch is released after 50 ms without delaying what follows, so in "click
  // wait 10ms Enter" the key at 110 comes between the press at 100 and the release at 150.
  const Case cases[] = {
      {"", {}},
      {"  # only a comment\n", {}},
      {"Esc Enter Tab Backspace Space", {"100 key 17 0", "200 key 0 d", "300 key 0 9", "400 key 0 8", "500 key 0 20"}},
      {"ESC pgdn PgUp f12 Ins Del Home End", {"100 key 17 0", "200 key a 0", "300 key 9 0", "400 key 16 0",
                                              "500 key 7 0", "600 key 8 0", "700 key 5 0", "800 key 6 0"}},
      {"Up Down Left Right F1", {"100 key 1 0", "200 key 2 0", "300 key 4 0", "400 key 3 0", "500 key b 0"}},
      {"\"a\\\"b\\n\\t\\\\\"", {"100 key 0 61", "200 key 0 22", "300 key 0 62", "400 key 0 d", "500 key 0 9",
                                "600 key 0 5c"}},
      {"\"\xC3\xA9\"", {"100 key 0 e9"}},
      {"Down*3", {"100 key 2 0", "200 key 2 0", "300 key 2 0"}},
      {"wait 500ms Enter", {"500 key 0 d"}},
      {"Enter wait 2s Esc", {"100 key 0 d", "2100 key 17 0"}},
      {"wait 1s wait 500ms F1", {"1500 key b 0"}},
      {"Enter wait 2s", {"100 key 0 d", "2100 idle"}},
      {"Enter wait 0ms Esc", {"100 key 0 d", "100 key 17 0"}},
      {"move 10 20 click", {"100 to 10 20", "200 left down", "250 left up"}},
      {"click 5 6 rclick", {"100 to 5 6", "100 left down", "150 left up", "200 right down", "250 right up"}},
      {"rmove -5 +3", {"100 by -5 3"}},
      {"tap 7 8 Enter", {"100 touch 7 8 down", "150 touch 7 8 up", "200 key 0 d"}},
      {"click wait 10ms Enter", {"100 left down", "110 key 0 d", "150 left up"}},
      {"F10 # save\n\"y\"", {"100 key 14 0", "200 key 0 79"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EventsOf(c.script), c.events) << c.script;
}

TEST(InputScript, EveryEventWritesAsAnItemThatParsesBackToIt) {
  // What a recording writes: each event as an item, after a wait that may be in microseconds.
  const std::string script =
      "wait 1500us Down wait 0ms \"\\\"\" wait 2ms \"\\\\\" wait 7us \"\xC3\xA9\" move 10 20 rmove -3 4 "
      "press release rpress rrelease touch 5 6 lift 5 6 Enter";
  const std::vector<InputEvent> events = host::ParseInputScript(script);
  ASSERT_EQ(events.size(), 13u);
  EXPECT_EQ(events[0].due, 15'000u);
  EXPECT_EQ(events[1].due, 15'000u) << "a zero wait: at the same time";
  EXPECT_EQ(events[3].due, 15'000u + 20'000 + 70);
  std::string written;
  for (const InputEvent& e : events) {
    const std::string item = host::ScriptItem(e);
    ASSERT_FALSE(item.empty()) << Describe(e);
    written += "wait 0ms " + item + " ";
  }
  const std::vector<InputEvent> again = host::ParseInputScript(written);
  ASSERT_EQ(again.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    InputEvent timed = again[i];
    timed.due = events[i].due;
    EXPECT_EQ(Describe(timed), Describe(events[i]));
  }
}

TEST(InputScript, MistakesNameLineAndColumn) {
  struct Case {
    const char* script;
    int line;
    int column;
    const char* message;
  };
  // Lines and columns count from 1. The column points at the faulty word or argument, such as 5
  // for Foo in "Esc Foo". A missing coordinate points just past the end, so "move 10" gives 8,
  // while a missing duration points back at the wait itself. An unclosed quote is reported where
  // it opened, and a bad escape at its backslash.
  const Case cases[] = {
      {"Esc Foo", 1, 5, "unknown key or command 'Foo'"},
      {"y", 1, 1, "literal text goes in double quotes"},
      {"Enter\n  wait", 2, 3, "wait needs a duration"},
      {"wait 5m", 1, 6, "expected a duration"},
      {"wait ms", 1, 6, "expected a duration"},
      {"wait \"2s\"", 1, 6, "expected a duration"},
      {"Esc\n\"abc", 2, 1, "closing quote"},
      {"\"ab\ncd\"", 1, 1, "closing quote on its line"},
      {"move 10", 1, 8, "expected a Y coordinate"},
      {"tap -1 3", 1, 5, "expected an X coordinate"},
      {"click 4", 1, 8, "expected a Y coordinate"},
      {"Down*0", 1, 6, "repeat count"},
      {"Down*x", 1, 6, "repeat count"},
      {"\"a\\qb\"", 1, 3, "unknown escape \\q"},
      {"wait 100000s", 1, 6, "longer than a day"},
  };
  for (const Case& c : cases) {
    try {
      host::ParseInputScript(c.script);
      // Reached only when the parser throws nothing, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const host::InputScriptError& e) {
      EXPECT_EQ(e.line(), c.line) << c.script;
      EXPECT_EQ(e.column(), c.column) << c.script;
      // The table holds just a fragment of each message, so the rest of the wording may change.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.script << " -> " << e.what();
    }
  }
}

// Writes down each pointer call as text in arrival order, so a test can compare both the calls and
// their sequence.
class RecordingPointer : public host::PointerSink {
 public:
  void MoveTo(INT32 x, INT32 y) override { log.push_back("to " + std::to_string(x) + "," + std::to_string(y)); }
  void MoveBy(INT32 dx, INT32 dy) override { log.push_back("by " + std::to_string(dx) + "," + std::to_string(dy)); }
  void SetButton(host::PointerButton b, bool pressed) override {
    log.push_back(std::string(b == host::PointerButton::Left ? "left " : "right ") + (pressed ? "down" : "up"));
  }
  void Touch(INT32 x, INT32 y, bool down) override {
    log.push_back("touch " + std::to_string(x) + "," + std::to_string(y) + (down ? " down" : " up"));
  }
  std::vector<std::string> log;
};

TEST(ScriptedInput, DeliversEachEventWhenTheClockReachesIt) {
  // A start other than zero shows that due times are counted from the start of the script and not
  // from the start of the clock.
  constexpr UINT64 kStart = 5'000'000;  // the script starts half a second into the boot
  constexpr UINT64 kMs = 10'000;
  host::KeyQueue keys;
  host::ScriptedInput input(host::ParseInputScript("Esc wait 1s \"a\" click 3 4"), kStart, keys);
  RecordingPointer pointer;
  input.SetPointerSink(&pointer);
  EXPECT_TRUE(input.IsInputSource());

  ASSERT_EQ(input.NextDueTime(), kStart + 100 * kMs);
  // One millisecond before Esc is due, so a pump that delivers early fails here.
  input.Pump(kStart + 99 * kMs);
  EXPECT_TRUE(keys.Empty()) << "nothing is due yet";
  input.Pump(kStart + 100 * kMs);
  ASSERT_EQ(keys.Size(), 1u);
  EXPECT_EQ(keys.Pop()->Key.ScanCode, SCAN_ESC);
  // Esc came at 100 ms and the script then waits one second, which makes the next key due at 1100
  // ms.
  EXPECT_EQ(input.NextDueTime(), kStart + 1100 * kMs);

  input.Pump(kStart + 10'000 * kMs);  // a late pump delivers everything due, in order
  // Only the a counts here: Esc was popped earlier, and the click went to the pointer sink instead
  // of the queue.
  ASSERT_EQ(keys.Size(), 1u);
  EXPECT_EQ(keys.Pop()->Key.UnicodeChar, u'a');
  EXPECT_EQ(pointer.log, (std::vector<std::string>{"to 3,4", "left down", "left up"}));
  EXPECT_TRUE(input.Exhausted());
  EXPECT_EQ(input.NextDueTime(), std::nullopt);
}

TEST(ScriptedInput, PointerEventsWithoutAPointerDeviceAreCountedAsDropped) {
  host::KeyQueue keys;
  host::ScriptedInput input(host::ParseInputScript("tap 1 2 Enter"), 0, keys);
  // Ten seconds in units of 100 ns, far beyond the last event at 200 ms.
  input.Pump(UINT64(10) * 10'000'000);
  // A tap consists of a touch down and a touch up, so it counts twice. The Enter after it still
  // arrives.
  EXPECT_EQ(input.DroppedPointerEvents(), 2u);
  EXPECT_EQ(keys.Size(), 1u);
}

}  // namespace

namespace {

TEST(TerminalKeys, DecodesWhatTerminalsSend) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::pair<UINT16, CHAR16>> keys;
  };
  // Each string in reads is one call to Feed. An escape that ends a read on its own counts as the
  // Esc key, while a sequence that has begun, such as "\x1b[2", waits for the rest: "1~" completes
  // it to F10. An unknown sequence is dropped up to and including its final letter, so the q after
  // "\x1b[99z" still comes through.
  const Case cases[] = {
      {"text and controls", {"a\r\x7f\t"}, {{0, u'a'}, {0, CHAR_CARRIAGE_RETURN}, {0, CHAR_BACKSPACE}, {0, CHAR_TAB}}},
      {"arrows and editing keys", {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[3~\x1b[5~"},
       {{SCAN_UP, 0}, {SCAN_DOWN, 0}, {SCAN_RIGHT, 0}, {SCAN_LEFT, 0}, {SCAN_DELETE, 0}, {SCAN_PAGE_UP, 0}}},
      {"function keys", {"\x1bOP\x1b[15~\x1b[24~"}, {{SCAN_F1, 0}, {SCAN_F5, 0}, {SCAN_F12, 0}}},
      {"a lone escape is Esc", {"\x1b"}, {{SCAN_ESC, 0}}},
      {"a sequence split across reads", {"\x1b[2", "1~x"}, {{SCAN_F10, 0}, {0, u'x'}}},
      {"UTF-8 split across reads", {"\xC3", "\xA9"}, {{0, 0xE9}}},
      {"unknown sequences are skipped", {"\x1b[99zq"}, {{0, u'q'}}},
  };
  for (const Case& c : cases) {
    // One decoder serves all reads of a case, because it has to remember an unfinished sequence or
    // UTF-8 character between them.
    host::TerminalKeyDecoder decoder;
    std::vector<std::pair<UINT16, CHAR16>> keys;
    for (const std::string& read : c.reads)
      for (const EFI_INPUT_KEY& k : decoder.Feed(read)) keys.push_back({k.ScanCode, k.UnicodeChar});
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

}  // namespace
