// The failure screen at the end of a failed recovery run, and the sentence it gives for a status.
#include "hii/mRecoveryMessages_ids.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "os_recovery/screens/screens.h"
#include "velk/os_recovery.h"
#include "velk/recovery_network.h"

namespace {

constexpr UINTN kLineBufferBytes = 512;

struct STATUS_SENTENCE {
  EFI_STATUS Status;
  EFI_STRING_ID Text;
};
constexpr STATUS_SENTENCE kOwnStatusTexts[] = {
    {RECOVERY_DOWNLOAD_URL_MISSING, STR_NO_DOWNLOAD_URL},
    {RECOVERY_CONFIG_URL_MISSING, STR_NO_CONFIGURATION_URL},
    {RECOVERY_RAM_DISK_FAILED, STR_RAM_DISK_FAILED},
    {RECOVERY_INSTALL_FILES_FAILED, STR_INSTALL_FILES_FAILED},
    {RECOVERY_BOOT_FAILED, STR_BOOT_FAILED},
    {RECOVERY_DOWNLOAD_URL_INVALID, STR_INVALID_URL},
    {RECOVERY_SIGNATURE_INVALID, STR_BAD_SIGNATURE},
    {RECOVERY_FILE_DIGEST_BAD, STR_BAD_HASH},
    {RECOVERY_FILE_WRITE_FAILED, STR_SAVE_FAILED},
    {RECOVERY_FILE_READ_FAILED, STR_READ_FAILED},
    {RECOVERY_DOWNLOAD_FAILED, STR_DOWNLOAD_FAILED},
    {RECOVERY_FILE_SIZE_BAD, STR_BAD_FILE_SIZE},
    {RECOVERY_TRANSFER_TIMEOUT, STR_TRANSFER_TIMEOUT},
    {RECOVERY_FILE_COPY_FAILED, STR_COPY_FAILED},
    {RECOVERY_NO_VALID_MANIFEST, STR_NO_VALID_MANIFEST},
    {RECOVERY_NO_LOCAL_RECOVERY, STR_NO_SOURCE},
    {RECOVERY_LOCAL_RECOVERY_FAILED, STR_LOCAL_LAUNCH_FAILED},
    {RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, STR_NETWORK_ATTEMPTS_EXHAUSTED},
};

// Button bits of the failure screen, in the order the buttons stand, with their labels in
// the button-label package.
struct FAILURE_BUTTON {
  UINT64 Bit;
  EFI_STRING_ID Label;
};
constexpr FAILURE_BUTTON kFailureButtons[] = {{1, 2}, {4, 4}, {64, 8}, {16, 6}, {2, 3}, {8, 5}, {32, 7}};
constexpr UINT64 kOkBit = 1;
constexpr UINT64 kOkCancelBits = 3;
constexpr UINTN kMaxFailureLines = 4;

CHAR16* OwnStatusText(EFI_STATUS Status) {
  for (const STATUS_SENTENCE& entry : kOwnStatusTexts)
    if (entry.Status == Status) return RecoveryText(entry.Text);
  return nullptr;
}

CHAR16* NetworkStatusText(EFI_STATUS Status) {
  NETWORK_DOWNLOAD_PROTOCOL* download = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&NETWORK_DOWNLOAD_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&download))) ||
      download == nullptr)
    return nullptr;
  CHAR16* text = nullptr;
  if (EFI_ERROR(download->GetStatusText(Status, &text))) {
    FreePool(text);
    return nullptr;
  }
  return text;
}

// Text Format of the package, filled in a 512-byte pool buffer.
template <typename Argument> CHAR16* FormatText(EFI_STRING_ID Format, Argument Value) {
  PoolPtr<CHAR16> format(RecoveryText(Format));
  if (!format) return nullptr;
  auto* line = static_cast<CHAR16*>(AllocateZeroPool(kLineBufferBytes));
  if (line != nullptr) UnicodeSPrint(line, kLineBufferBytes, format.Get(), Value);
  return line;
}

BOOLEAN NamesTheFile(EFI_STATUS Status) {
  return Status >= RECOVERY_FILE_DIGEST_BAD && Status <= RECOVERY_FILE_COPY_FAILED;
}

VOID DrainKeystrokes() {
  if (gST->ConIn == nullptr) return;
  EFI_INPUT_KEY key;
  while (!EFI_ERROR(gST->ConIn->ReadKeyStroke(gST->ConIn, &key))) {
  }
}

}  // namespace

CHAR16* RecoveryStatusText(EFI_STATUS Status) {
  CHAR16* text = nullptr;
  if (Status == EFI_SUCCESS) text = RecoveryText(STR_STATUS_SUCCESS);
  else if (Status == EFI_UNSUPPORTED) text = RecoveryText(STR_STATUS_UNSUPPORTED);
  else if (Status == EFI_ABORTED) text = RecoveryText(STR_STATUS_ABORTED);
  else if (IsRecoveryStatusCode(Status)) text = OwnStatusText(Status);
  else if ((Status & NETWORK_STATUS_BIT) == NETWORK_STATUS_BIT) text = NetworkStatusText(Status);
  return text != nullptr ? text : FormatText(STR_INTERNAL_ERROR, static_cast<UINT64>(Status));
}

EFI_STATUS ShowRecoveryFailureScreen(EFI_STATUS Error, UINT64* Selection) {
  if (Selection == nullptr) return EFI_INVALID_PARAMETER;
  *Selection = 0;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = RecoveryDialogService();
  if (dialogs == nullptr) return EFI_NOT_FOUND;

  DialogLines lines(kMaxFailureLines);
  if (!lines.Valid()) return EFI_OUT_OF_RESOURCES;
  PoolPtr<CHAR16> statusText(RecoveryStatusText(Error));
  if (!statusText || !lines.Add(FormatText(STR_EXECUTION_STATUS, static_cast<const CHAR16*>(statusText.Get()))))
    return EFI_NOT_FOUND;
  if (NamesTheFile(Error) && mRecoveryRun.CurrentFile != nullptr)
    lines.Add(CatSPrint(nullptr, u"File: %s", mRecoveryRun.CurrentFile));
  if (Error == RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED) lines.Add(RecoveryText(STR_OK_OR_CANCEL));
  lines.Add(RecoveryText(STR_EMPTY));

  const UINT64 mask = Error == RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED ? kOkCancelBits : kOkBit;
  DialogButtons buttons(sizeof(kFailureButtons) / sizeof(kFailureButtons[0]));
  if (!buttons.Valid()) return EFI_OUT_OF_RESOURCES;
  for (const FAILURE_BUTTON& button : kFailureButtons)
    if ((mask & button.Bit) != 0 && !buttons.Add(ButtonLabelText(button.Label), button.Bit)) return EFI_NOT_FOUND;
  PoolPtr<CHAR16> title(RecoveryText(STR_RECOVERY_FAILED_TITLE));
  if (!title) return EFI_NOT_FOUND;

  constexpr UINT16 kDefaultOk = 0;
  for (;;) {
    DrainKeystrokes();
    UINT64 chosen = UI_CHOICE_NONE;
    const EFI_STATUS status = dialogs->AskChoiceWithKeys(title.Get(), nullptr, lines.List(), buttons.List(), nullptr,
                                                          FALSE, TRUE, kDefaultOk, &chosen, TRUE, 30);
    if (status == EFI_SUCCESS) {
      for (UINTN i = 0; i < buttons.Count(); ++i) {
        if (buttons.ValueAt(i) != chosen) continue;
        *Selection = chosen;
        return EFI_SUCCESS;
      }
      continue;  // an answer that is none of the buttons: ask again
    }
    // Timeout and Esc end the screen; so does any failure of the dialog itself, which
    // asking again would only repeat.
    if (status == EFI_TIMEOUT) *Selection = chosen;
    return status;
  }
}
