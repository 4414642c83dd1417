// A driver for scenario tests of velk-sim: at entry it asks for a password through the
// setup UI's reduced password prompt, as a power-on password check would before anything
// else is shown, and records how the prompt ended in a non-volatile variable (the status and
// the number of characters typed; never the characters). It is loaded after SetupUiDxe.
#include "lib/driver_entry.h"
#include "velk/setup_ui_dialog.h"

namespace {

constexpr EFI_GUID kTestDriverVariableGuid = {
    0x7d3c5a10, 0x94e2, 0x4b7f, {0xa1, 0x3d, 0x2c, 0x6e, 0x80, 0x51, 0x9f, 0x44}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT16 kMaxLength = 8;

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE* st) {
  VOID* found = nullptr;
  EFI_STATUS status = st->BootServices->LocateProtocol(&SETUP_UI_DIALOG_PROTOCOL_GUID, nullptr, &found);
  if (EFI_ERROR(status)) return status;
  auto* dialogs = static_cast<SETUP_UI_DIALOG_PROTOCOL*>(found);
  UINT16 length = 0;
  CHAR16* typed = nullptr;
  struct {
    UINT64 Status;
    UINT16 Length;
  } __attribute__((packed)) outcome = {};
  outcome.Status = dialogs->InputPassword(u"Enter password", kMaxLength, &length, &typed);
  outcome.Length = length;
  if (typed != nullptr) {
    for (UINT16 i = 0; i < length; ++i) typed[i] = 0;
    st->BootServices->FreePool(typed);
  }
  return st->RuntimeServices->SetVariable(u"PasswordPromptOutcome", &kTestDriverVariableGuid, kNvBsRt, sizeof(outcome),
                                          &outcome);
}
