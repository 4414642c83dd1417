/*
 * Puts recording fakes in place of the dialog functions and builds question opcodes by hand, so
 * that the value editors run without a user. SetUp swaps the fakes into mDialogProtocol and
 * TearDown puts the saved table back. A test queues keys or sets the answers in Dialogs(),
 * activates a statement, then checks the store bytes, the dialog log and the driver callbacks. The
 * question builders all end in Build, which keeps the opcode bytes and the statement in the
 * fixture until tear-down.
 */
#include "value_editor_env.h"

#include <cstring>

#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/core/ui_strings.h"
#include "lib/hii.h"
#include "setup_ui/widgets/form_set.h"

namespace valuetest {
namespace {

// Global because the fakes are plain functions in a protocol table and get no pointer to the
// fixture.
DialogLog gDialogs;
SETUP_UI_DIALOG_PROTOCOL gRealDialogs;

// One button with a first text line counts as a message; any other call is logged as a choice,
// even one without buttons. The result is written whatever the status, so a test can pair
// UI_CHOICE_NONE with EFI_ABORTED.
EFI_STATUS EFIAPI FakeAskChoice(const CHAR16*, UI_DIALOG_IMAGE*, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons, BOOLEAN,
                                UINT16 Default, UINT64* Result, BOOLEAN, UINT8) {
  std::vector<std::u16string> buttons;
  for (UI_CHOICE** at = Buttons; at != nullptr && *at != nullptr; ++at) buttons.emplace_back((*at)->Text);
  if (buttons.size() == 1 && Lines != nullptr && Lines[0] != nullptr) {
    const CHAR16* text = Lines[0]->Text;  // a packed field: copied, not referenced
    gDialogs.messages.emplace_back(text);
  } else {
    gDialogs.choices.push_back(buttons);
  }
  gDialogs.lastDefault = Default;
  *Result = gDialogs.answer;
  return gDialogs.answerStatus;
}

EFI_STATUS EFIAPI FakeInputString(const CHAR16*, UI_DIALOG_IMAGE*, UI_TEXT_LINE**, BOOLEAN, UINT16 MaxLength,
                                  UINT16* Length, CHAR16** String) {
  // Recorded before the status check, so an aborted dialog logs its limit too. The typed text is
  // not cut to this limit.
  gDialogs.lastMaxLength = MaxLength;
  if (gDialogs.answerStatus != EFI_SUCCESS) return gDialogs.answerStatus;
  // Room for the terminator, which Length leaves out: "Setup" takes 12 bytes and reports length 5.
  const size_t bytes = (gDialogs.typed.size() + 1) * sizeof(CHAR16);
  void* copy = nullptr;
  // The caller gets its own pool copy, which does not change when a test sets typed again; the
  // fake never frees it.
  if (gBS->AllocatePool(EfiBootServicesData, bytes, &copy) != EFI_SUCCESS) return EFI_OUT_OF_RESOURCES;
  std::memcpy(copy, gDialogs.typed.c_str(), bytes);
  *String = static_cast<CHAR16*>(copy);
  *Length = static_cast<UINT16>(gDialogs.typed.size());
  return EFI_SUCCESS;
}

}  // namespace

DialogLog& Dialogs() { return gDialogs; }

void ValueEditorTest::SetUp() {
  StatementTest::SetUp();
  if (UiStringPackageHandle() == nullptr) {
    ASSERT_NE(UiRegisterStringPackage(), nullptr);
  }
  gDialogs = {};
  // The table must be saved before the two entries are replaced, or TearDown would put the fakes
  // back.
  gRealDialogs = mDialogProtocol;
  mDialogProtocol.AskChoice = FakeAskChoice;
  mDialogProtocol.InputString = FakeInputString;
}

void ValueEditorTest::TearDown() {
  for (UI_STATEMENT*& statement : built) UiDestroyStatement(&statement);
  mDialogProtocol = gRealDialogs;
  // Unread keys would reach the next test. A derived fixture that hooks ReadKeyStroke must unhook
  // it before calling this: a hook that keeps returning EFI_NOT_READY would make the loop endless.
  while (KeysLeft()) {
    EFI_INPUT_KEY key;
    gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
  }
  StatementTest::TearDown();
}

// Only queues the keys; call it before Activate, which reads them.
void ValueEditorTest::Type(const std::vector<Key>& keys) {
  for (const Key& key : keys) screentest::Env().consoles->Keys().Push(key.scan, key.character);
}

bool ValueEditorTest::KeysLeft() { return !screentest::Env().consoles->Keys().Empty(); }

UINT8* ValueEditorTest::Store(UINT16 storeId) {
  UI_FORM_SET* formSet = UiFindFormSet(&statementtest::kMainFormSet);
  return formSet != nullptr ? UiFindStorageBuffer(storeId, formSet->HiiHandle, nullptr) : nullptr;
}

UI_STATEMENT* ValueEditorTest::Numeric(UI_FORM* form, UINT16 offset, UINT8 size, UINT8 display, UINT8 questionFlags,
                                       UINT64 minimum, UINT64 maximum, UINT64 step, UINT16 storeId) {
  // Size code 1 gives 2 bytes per limit, code 3 gives 8.
  const UINT8 width = static_cast<UINT8>(1u << size);
  std::vector<UINT8> op = {EFI_IFR_NUMERIC_OP, IfrMinMaxStepLength(size), static_cast<UINT8>(promptId),
                           static_cast<UINT8>(promptId >> 8), 3, 0, 0x21, 0x43,
                           static_cast<UINT8>(storeId), 0, static_cast<UINT8>(offset), static_cast<UINT8>(offset >> 8),
                           questionFlags, static_cast<UINT8>(size | display)};
  for (UINT64 value : {minimum, maximum, step})
    for (UINT8 i = 0; i < width; ++i) op.push_back(static_cast<UINT8>(value >> (8 * i)));
  op.push_back(EFI_IFR_END_OP);
  op.push_back(2);
  return Build(form, op);
}

UI_STATEMENT* ValueEditorTest::String(UI_FORM* form, UINT8 maxSize, UINT8 flags) {
  std::vector<UINT8> op = {EFI_IFR_STRING_OP, 16, static_cast<UINT8>(promptId), static_cast<UINT8>(promptId >> 8),
                           3, 0, 0x22, 0x43, 2, 0, 2, 0, 0, 0, maxSize, flags, EFI_IFR_END_OP, 2};
  return Build(form, op);
}

UI_STATEMENT* ValueEditorTest::OneOf(UI_FORM* form, UINT16 offset) {
  // The scope closes right after the question, so it has no options. Only the low byte of offset
  // is used.
  std::vector<UINT8> op = {EFI_IFR_ONE_OF_OP, 17, static_cast<UINT8>(promptId), static_cast<UINT8>(promptId >> 8),
                           3, 0, 0x23, 0x43, 1, 0, static_cast<UINT8>(offset), 0, 0, 0, 0, 0, 1, EFI_IFR_END_OP, 2};
  return Build(form, op);
}

void ValueEditorTest::UsePrompt(const char16_t* text) {
  UI_FORM_SET* formSet = UiFindFormSet(&statementtest::kMainFormSet);
  // The new id stays in promptId for later questions until a test sets it back to 2.
  promptId = HiiSetString(formSet->HiiHandle, 0, text, nullptr);
  ASSERT_NE(promptId, 0);
}

UI_STATEMENT* ValueEditorTest::Build(UI_FORM* form, const std::vector<UINT8>& op) {
  // The copy outlives the caller's vector. When opcodes grows, the inner vectors are moved and
  // their bytes stay at the same address.
  opcodes.push_back(op);
  UI_FORM_SET* formSet = UiFindFormSet(&statementtest::kMainFormSet);
  UI_STATEMENT* statement = nullptr;
  EXPECT_EQ(UiCreateStatement(opcodes.back().data(), formSet->HiiHandle, &statement), EFI_SUCCESS);
  if (statement != nullptr) {
    // Links the statement to its form, but does not add it to the form's own statement list.
    statement->Form = form;
    built.push_back(statement);
  }
  return statement;
}

std::vector<FORM_SET_TEST_CALL> ValueEditorTest::ChangedCallbacks() {
  std::vector<FORM_SET_TEST_CALL> calls;
  for (const FORM_SET_TEST_CALL& call : Callbacks())
    if (call.Action == EFI_BROWSER_ACTION_CHANGED) calls.push_back(call);
  return calls;
}

}  // namespace valuetest
