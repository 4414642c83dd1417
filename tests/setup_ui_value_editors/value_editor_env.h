// What the value-editor tests share: typed keys, a dialog table that records the messages
// and choices it is asked for, and question opcodes built by hand over the Main form set's
// stores (SharedConfig is store 1, MainConfig store 2).
#pragma once
#include <string>
#include <vector>

#include "statement_env.h"
#include "uefi/ifr.h"
#include "velk/setup_ui_dialog.h"

namespace valuetest {

constexpr UINT16 kUp = 0x01, kDown = 0x02, kEsc = 0x17;
constexpr CHAR16 kEnter = 0x0D, kBackspace = 0x08;
struct Key {
  UINT16 scan;
  CHAR16 character;
};
constexpr Key Up{kUp, 0}, Down{kDown, 0}, Esc{kEsc, 0}, Enter{0, kEnter}, Backspace{0, kBackspace};
constexpr Key Char(CHAR16 c) { return {0, c}; }

// What the fake dialogs were asked.
struct DialogLog {
  std::vector<std::u16string> messages;  // first line of each AskChoice with one button
  std::vector<std::vector<std::u16string>> choices;  // button texts of each AskChoice
  UINT16 lastDefault = 0;
  UINT64 answer = 0;                 // AskChoice's result
  EFI_STATUS answerStatus = EFI_SUCCESS;
  std::u16string typed;              // what InputString answers
  UINT16 lastMaxLength = 0;
};

class ValueEditorTest : public statementtest::StatementTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void Type(const std::vector<Key>& keys);
  static bool KeysLeft();
  // The bytes of store StoreId of the Main form set.
  static UINT8* Store(UINT16 storeId);
  // A NUMERIC over store StoreId at Offset: width code Size (0..3), Display flags, question
  // flags, limits; built in Form (so that the driver can be told).
  UI_STATEMENT* Numeric(UI_FORM* form, UINT16 offset, UINT8 size, UINT8 display, UINT8 questionFlags, UINT64 minimum,
                        UINT64 maximum, UINT64 step, UINT16 storeId = 1);
  // A STRING over store 2 (MainConfig.Label at offset 2) with MaxSize and flags.
  UI_STATEMENT* String(UI_FORM* form, UINT8 maxSize, UINT8 flags);

  // A ONE_OF over store 1 at Offset, one byte, without options.
  UI_STATEMENT* OneOf(UI_FORM* form, UINT16 offset);
  // A string of the Main form set made for the test; the questions built next use it as prompt.
  void UsePrompt(const char16_t* text);

  std::vector<FORM_SET_TEST_CALL> ChangedCallbacks();
  UINT16 promptId = 2;
  UI_STATEMENT* Build(UI_FORM* form, const std::vector<UINT8>& op);
  std::vector<UI_STATEMENT*> built;  // destroyed at tear-down
  std::vector<std::vector<UINT8>> opcodes;
};

DialogLog& Dialogs();

}  // namespace valuetest
