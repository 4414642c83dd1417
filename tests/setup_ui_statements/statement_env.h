// The statement tests run on the screen tests' host platform (graphics, font, pictures)
// with HII services and the form-set test driver loaded once, its form sets loaded by the
// setup browser for every test.
#pragma once
#include <vector>

#include "screen_test_env.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/statement.h"
#include "tests/drivers/form_sets/form_set_test_protocol.h"

namespace statementtest {

constexpr EFI_GUID kMainFormSet = {0x50C508B7, 0x59E1, 0x4B38, {0xB3, 0x15, 0xC5, 0x25, 0xC8, 0x9A, 0x72, 0x7E}};

class StatementTest : public screentest::ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Form FormId of the Main form set, laid out once in the current mode.
  UI_FORM* MainForm(UINT16 formId);
  // The Index-th statement (from 0) of Form built for Opcode.
  static UI_STATEMENT* Find(UI_FORM* form, UINT8 opcode, UINT32 index = 0);
  // The statement's text-mode line.
  static std::u16string Line(const UI_STATEMENT* statement);
  std::vector<FORM_SET_TEST_CALL> Callbacks();

  FORM_SET_TEST_PROTOCOL* driver = nullptr;
};

}  // namespace statementtest
