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

// Text lines for the dialog: the strings stay the caller's.
struct Lines {
  explicit Lines(UINTN count, const CHAR16** texts) {
    entries.reserve(count);
    for (UINTN i = 0; i < count; ++i) entries.push_back({0, 0, const_cast<CHAR16*>(texts[i])});
    for (auto& entry : entries) pointers.push_back(&entry);
    pointers.push_back(nullptr);
  }
  std::vector<UI_TEXT_LINE> entries;
  std::vector<UI_TEXT_LINE*> pointers;
};

EFI_STATUS EFIAPI PromptPassword(const CHAR16* title, UINTN promptCount, const CHAR16** prompts, BOOLEAN masked,
                                 UINT16 maxLength, UINT16* length, CHAR16** password) {
  if (length == nullptr || password == nullptr || (promptCount > 0 && prompts == nullptr))
    return EFI_INVALID_PARAMETER;
  *length = 0;
  *password = nullptr;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = Dialogs();
  if (dialogs == nullptr) return EFI_NOT_READY;
  Lines lines(promptCount, prompts);
  return dialogs->InputString(title, nullptr, lines.pointers.data(), masked, maxLength, length, password);
}

EFI_STATUS EFIAPI ShowMessageList(const CHAR16* title, UINTN lineCount, const CHAR16** lines, UINTN buttonCount,
                                  const CHAR16** buttons, UINT16 defaultButton, UINT64* result) {
  if ((lineCount > 0 && lines == nullptr) || (buttonCount > 0 && buttons == nullptr)) return EFI_INVALID_PARAMETER;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = Dialogs();
  if (dialogs == nullptr) return EFI_NOT_READY;
  Lines text(lineCount, lines);
  std::vector<UI_CHOICE> choices;
  for (UINTN i = 0; i < buttonCount; ++i) choices.push_back({const_cast<CHAR16*>(buttons[i]), i});
  std::vector<UI_CHOICE*> choicePointers;
  for (auto& choice : choices) choicePointers.push_back(&choice);
  choicePointers.push_back(nullptr);
  UINT64 chosen = 0;
  EFI_STATUS status = dialogs->MessageBox(title, nullptr, text.pointers.data(), choicePointers.data(), nullptr, FALSE,
                                          TRUE, defaultButton, &chosen, FALSE, 0, FALSE);
  if (result != nullptr) *result = chosen;
  return status;
}

}  // namespace

PASSWORD_DIALOG_PROTOCOL gPasswordDialogProtocol = {PromptPassword, ShowMessageList};

}  // namespace host
