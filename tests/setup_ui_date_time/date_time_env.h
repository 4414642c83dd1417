// The DATE and TIME tests run on the statement tests' platform. The Main test form holds a
// stored date (SharedConfig offset 16, 2026-03-14) and time (offset 20, 10:20:30), then a
// clock date and a clock time; further questions are built from opcode bytes.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "setup_ui/widgets/date_time.h"
#include "statement_env.h"
#include "uefi/protocol/simple_pointer.h"

namespace datetimetest {

constexpr UINT32 kDateOffset = 16;
constexpr UINT32 kTimeOffset = 20;

struct Key {
  UINT16 scan;
  CHAR16 character;
};
constexpr Key Up{0x01, 0}, Down{0x02, 0}, Right{0x03, 0}, Left{0x04, 0}, Tab{0, 0x09}, Esc{0x17, 0},
    Enter{0, 0x0D};

// A mouse that reports the states it was given, one per read (movement in screen pixels);
// once they are used up it types Esc, so that an editor a fault left open still ends.
struct ScriptedMouse {
  EFI_SIMPLE_POINTER_PROTOCOL protocol{};
  EFI_SIMPLE_POINTER_MODE mode{8, 8, 0, TRUE, TRUE};
  std::deque<EFI_SIMPLE_POINTER_STATE> states;
  bool escapeTyped = false;
  std::function<void()> onIdle;  // called once when the states are used up
  ScriptedMouse();
};

class DateTimeTest : public statementtest::StatementTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The Main form laid out and navigated to; Shared() is its SharedConfig buffer.
  UI_FORM* Form();
  UINT8* Shared();
  UI_DATE_TIME* Question(UINT8 opcode, UINT32 index) {
    return reinterpret_cast<UI_DATE_TIME*>(Find(Form(), opcode, index));
  }
  UI_DATE_TIME* StoredDate() { return Question(0x1A, 0); }
  UI_DATE_TIME* StoredTime() { return Question(0x1B, 0); }
  UI_DATE_TIME* ClockDate() { return Question(0x1A, 1); }
  UI_DATE_TIME* ClockTime() { return Question(0x1B, 1); }
  // A question built from its opcode (and a DEFAULT opcode after it when Default is given)
  // in the Main form set; store 0 is the clock. Destroyed with the test.
  UI_DATE_TIME* Build(UINT8 opcode, UINT16 varStoreId, UINT16 offset, UINT8 flags,
                      const std::vector<UINT8>& defaultValue = {});

  void Type(const std::vector<Key>& keys);
  EFI_STATUS Activate(UI_DATE_TIME* question);
  static std::u16string Value(const UI_STATEMENT* statement);  // the line from column 44, 15 characters
  EFI_TIME Clock();
  void SetClock(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second);

  // Mouse input for the graphics editor (installed by InstallMouse).
  void InstallMouse();
  void MouseClick(UINT32 x, UINT32 y);
  void MouseMove(UINT32 x, UINT32 y);

  ScriptedMouse mouse;
  EFI_HANDLE mouseHandle = nullptr;
  UINT64 pointerX = 0, pointerY = 0;
  UI_FORM* form = nullptr;
  std::vector<UI_STATEMENT*> built;
};

}  // namespace datetimetest
