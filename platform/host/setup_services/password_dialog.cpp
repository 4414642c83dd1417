// PASSWORD_DIALOG_PROTOCOL on the host: the prompt and the message list are the setup UI's
// own dialogs (masked string input and message box), located when they are asked for.
#include "platform/host/setup_services/password_dialog.h"

#include <vector>

#include "velk/setup_ui_dialog.h"

namespace host {
namespace {

SETUP_UI_DIALOG_PROTOCOL* Dialogs() {
  VOID* interface = nullptr;
  if (EFI_ERROR(Platform::Current().BootServices()->LocateProtocol(&SETUP_UI_DIALOG_PROTOCOL_GUID, nullptr,
                                                                   &interface)))
    return nullptr;
  return static_cast<SETUP_UI_DIALOG_PROTOCOL*>(interface);
}

// The records a dialog call is given. They live outside the calls' frames on purpose: these
// functions are called from firmware and call firmware again, and a run that ends inside the
// dialog (a reset, input run out) unwinds through them. Unwinding does not restore the vector
// registers firmware calls preserve, so a cleanup in these frames could free through stale
// values; with nothing to clean up in the frame, nothing runs there.
struct DialogRecords {
  std::vector<UI_TEXT_LINE> lines;
  std::vector<UI_TEXT_LINE*> linePointers;
  std::vector<UI_CHOICE> choices;
  std::vector<UI_CHOICE*> choicePointers;

  // The strings stay the caller's.
  UI_TEXT_LINE** Lines(UINTN count, const CHAR16** texts) {
    lines.clear();
    linePointers.clear();
    for (UINTN i = 0; i < count; ++i) lines.push_back({0, 0, const_cast<CHAR16*>(texts[i])});
    for (auto& line : lines) linePointers.push_back(&line);
    linePointers.push_back(nullptr);
    return linePointers.data();
  }
  UI_CHOICE** Choices(UINTN count, const CHAR16** texts) {
    choices.clear();
    choicePointers.clear();
    for (UINTN i = 0; i < count; ++i) choices.push_back({const_cast<CHAR16*>(texts[i]), i});
    for (auto& choice : choices) choicePointers.push_back(&choice);
    choicePointers.push_back(nullptr);
    return choicePointers.data();
  }
};
DialogRecords gRecords;

EFI_STATUS EFIAPI PromptPassword(const CHAR16* title, UINTN promptCount, const CHAR16** prompts, BOOLEAN masked,
                                 UINT16 maxLength, UINT16* length, CHAR16** password) {
  if (length == nullptr || password == nullptr || (promptCount > 0 && prompts == nullptr))
    return EFI_INVALID_PARAMETER;
  *length = 0;
  *password = nullptr;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = Dialogs();
  if (dialogs == nullptr) return EFI_NOT_READY;
  return dialogs->InputString(title, nullptr, gRecords.Lines(promptCount, prompts), masked, maxLength, length,
                              password);
}

EFI_STATUS EFIAPI ShowMessageList(const CHAR16* title, UINTN lineCount, const CHAR16** lines, UINTN buttonCount,
                                  const CHAR16** buttons, UINT16 defaultButton, UINT64* result) {
  if ((lineCount > 0 && lines == nullptr) || (buttonCount > 0 && buttons == nullptr)) return EFI_INVALID_PARAMETER;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = Dialogs();
  if (dialogs == nullptr) return EFI_NOT_READY;
  UINT64 chosen = 0;
  EFI_STATUS status = dialogs->MessageBox(title, nullptr, gRecords.Lines(lineCount, lines),
                                          gRecords.Choices(buttonCount, buttons), nullptr, FALSE, TRUE, defaultButton,
                                          &chosen, FALSE, 0, FALSE);
  if (result != nullptr) *result = chosen;
  return status;
}

}  // namespace

PASSWORD_DIALOG_PROTOCOL gPasswordDialogProtocol = {PromptPassword, ShowMessageList};

}  // namespace host
