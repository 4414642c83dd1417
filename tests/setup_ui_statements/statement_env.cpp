/*
 * Gives each statement test freshly loaded form sets and a cleared call record, and drops form
 * sets and stores afterwards. The driver is loaded once and its pointer kept in a static, while
 * the form sets go through the browser's loader again before every test. MainForm lays a form out,
 * and Find and Line then read statements from the result.
 */
#include "statement_env.h"

#include "lib/globals.h"
#include "platform/host/hii/hii_services.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"

namespace statementtest {
namespace {

FORM_SET_TEST_PROTOCOL* LoadDriverOnce() {
  static FORM_SET_TEST_PROTOCOL* driver = nullptr;
  if (driver != nullptr) return driver;
  host::InstallHiiServices(*screentest::Env().platform);
  EXPECT_EQ(screentest::Env().platform->LoadAndStartDriver(VELK_FORM_SET_TEST_DRIVER), EFI_SUCCESS);
  VOID* interface = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&FORM_SET_TEST_PROTOCOL_GUID, nullptr, &interface), EFI_SUCCESS);
  driver = static_cast<FORM_SET_TEST_PROTOCOL*>(interface);
  return driver;
}

}  // namespace

void StatementTest::SetUp() {
  ScreenTest::SetUp();
  driver = LoadDriverOnce();
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(UiBuildScreen(), EFI_SUCCESS);
  UiReleaseFormSets();
  UiReleaseStorage();
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  UiResetNavigation();
  // Cleared last, so that calls recorded while the form sets were loading do not show up in
  // Callbacks.
  driver->ClearCalls();
}

void StatementTest::TearDown() {
  UiReleaseFormSets();
  UiReleaseStorage();
  UiResetNavigation();
  // mTextMode is global; left TRUE it would carry over into the next test.
  mTextMode = FALSE;
  ScreenTest::TearDown();
}

UI_FORM* StatementTest::MainForm(UINT16 formId) {
  UI_FORM_SET* formSet = UiFindFormSet(&kMainFormSet);
  EXPECT_NE(formSet, nullptr);
  if (formSet == nullptr) return nullptr;
  UI_FORM* form = UiFindForm(formSet, formId);
  EXPECT_NE(form, nullptr);
  if (form != nullptr) {
    // Layout follows mTextMode as it stands now, so a test must set it before calling MainForm.
    EXPECT_EQ(UiLayoutForm(form), EFI_SUCCESS);
  }
  return form;
}

UI_STATEMENT* StatementTest::Find(UI_FORM* form, UINT8 opcode, UINT32 index) {
  for (UINT32 i = 0; form != nullptr && i < form->StatementCount; ++i) {
    // The index counts down on matching opcodes only: with index 1 the first match leaves 0 and
    // the second is returned.
    if (form->Statements[i]->Opcode == opcode && index-- == 0) return form->Statements[i];
  }
  ADD_FAILURE() << "no statement " << int{opcode};
  return nullptr;
}

std::u16string StatementTest::Line(const UI_STATEMENT* statement) {
  if (statement == nullptr || statement->TextLine == nullptr) return u"";
  return std::u16string(statement->TextLine, UI_TEXT_LINE_LENGTH);
}

std::vector<FORM_SET_TEST_CALL> StatementTest::Callbacks() {
  std::vector<FORM_SET_TEST_CALL> calls;
  for (UINT32 i = 0; i < driver->GetCallCount(); ++i) {
    const FORM_SET_TEST_CALL* call = driver->GetCall(i);
    if (call != nullptr && call->Kind == FormSetTestCallback) calls.push_back(*call);
  }
  return calls;
}

}  // namespace statementtest
