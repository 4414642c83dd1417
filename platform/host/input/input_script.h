// The input script language: a list of items separated by white space, '#' starting a
// comment to the end of the line (the full syntax is in README.md, "Input scripts").
//   Esc Enter Tab Backspace Space Up Down Left Right Home End PgUp PgDn Ins Del F1..F12
//   KEY*N                 the key N times
//   "text"                one key per character; \" \\ \n (Enter) \t (Tab) escapes
//   wait 500ms | wait 2s  the next item comes that long after the previous one
//   move X Y | rmove DX DY | click [X Y] | rclick [X Y] | tap X Y
// Parsing yields timed events: each item is due kStep after the previous one, unless a
// wait gives another delay.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/input/pointer_sink.h"
#include "uefi/protocol/simple_text.h"

namespace host {

struct InputEvent {
  enum class Kind : UINT8 { Key, MoveTo, MoveBy, Button, Touch, Idle };
  Kind kind = Kind::Idle;
  UINT64 due = 0;        // 100 ns units after the script starts
  EFI_INPUT_KEY key{};   // Key
  INT32 x = 0, y = 0;    // MoveTo, MoveBy (as dx, dy), Touch
  PointerButton button = PointerButton::Left;
  bool pressed = false;  // Button, Touch
};

class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(int line, int column, const std::string& message);
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

constexpr UINT64 kInputStep = 100 * 10'000;      // 100 ms between items
constexpr UINT64 kInputClickHold = 50 * 10'000;  // a click's button is down for 50 ms

// Throws InputScriptError naming the line and column of the first mistake.
std::vector<InputEvent> ParseInputScript(std::string_view script);

// The event in script words, for traces: "key F2", "key 'a'", "click left down", "touch 7 8 up".
std::string DescribeInputEvent(const InputEvent& event);
// The script item that gives Event (without its timing); empty for a key no item carries.
std::string ScriptItem(const InputEvent& event);

}  // namespace host
