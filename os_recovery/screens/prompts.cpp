// The prompts of the recovery run: source choice, code confirmation, the failure dialogs,
// the boot-failure notice and the download-retry timer.
#include "hii/mRecoveryMessages_ids.h"
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/protocol_cache.h"
#include "os_recovery/screens/screens.h"
#include "velk/recovery_dialogs.h"

namespace {

constinit ProtocolCache mCodeConfirm = {&CODE_CONFIRM_DIALOG_PROTOCOL_GUID};

template <UINTN N> constexpr UINTN CountOf(const EFI_STRING_ID (&)[N]) { return N; }

// The prompt's button lists; the selection of the two-button variant is raised by one so
// that it keeps the meaning of the three-button prompt.
constexpr EFI_STRING_ID kSourceLines[] = {STR_RESTORE_ASKED, STR_MAKE_SELECTION};
constexpr EFI_STRING_ID kNetworkLocalCancel[] = {STR_RESTORE_FROM_NETWORK, STR_RESTORE_FROM_LOCAL, STR_CANCEL};
constexpr EFI_STRING_ID kNetworkLocal[] = {STR_RESTORE_FROM_NETWORK, STR_RESTORE_FROM_LOCAL};
constexpr EFI_STRING_ID kLocalCancel[] = {STR_RESTORE_FROM_LOCAL, STR_CANCEL};
constexpr UINT64 kSourceCancelOrAutomatic = 2;

// Buffer for "Error 0x%08x": room for "Error 0x00000000" and its terminator.
constexpr UINTN kErrorCodeChars = sizeof("Error 0x00000000");

// Sets the administrator-failure dialog's error line in every language of the package but
// the x-UEFI configuration languages.
EFI_STATUS SetErrorCodeText(UINT32 Status) {
  if (mRecoveryStrings == nullptr) return EFI_NOT_FOUND;
  CHAR16 text[kErrorCodeChars];
  UnicodeSPrint(text, sizeof(text), u"Error 0x%08x", Status);
  PoolPtr<CHAR8> languages(HiiGetSupportedLanguages(mRecoveryStrings));
  if (!languages) return EFI_NOT_FOUND;
  CHAR8* language = languages.Get();
  while (*language != 0) {
    CHAR8* end = language;
    while (*end != 0 && *end != ';') ++end;
    const BOOLEAN last = *end == 0;
    *end = 0;
    if (AsciiStrnCmp(language, "x-UEFI", 6) != 0 &&
        HiiSetString(mRecoveryStrings, STR_ERROR_CODE, text, language) == 0)
      return EFI_DEVICE_ERROR;
    language = last ? end : end + 1;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS ShowSourcePrompt(UINT32 Trigger, BOOLEAN NetworkAllowed, UINT64* Selection) {
  if (Selection == nullptr) return EFI_INVALID_PARAMETER;
  *Selection = kSourceCancelOrAutomatic;
  if (Trigger != RecoveryTriggerUser && Trigger != RecoveryTriggerVigilor) return EFI_INVALID_PARAMETER;
  RECOVERY_MESSAGE_BOX box = {STR_SOURCE_PROMPT_TITLE, kSourceLines, CountOf(kSourceLines)};
  UINT64 raise = 0;
  if (NetworkAllowed && Trigger == RecoveryTriggerUser) {
    box.Buttons = kNetworkLocalCancel;
    box.ButtonCount = CountOf(kNetworkLocalCancel);
    box.DefaultButton = 2;
  } else if (NetworkAllowed) {
    box.Buttons = kNetworkLocal;
    box.ButtonCount = CountOf(kNetworkLocal);
    box.DefaultButton = 1;
  } else if (Trigger == RecoveryTriggerUser) {
    box.Buttons = kLocalCancel;
    box.ButtonCount = CountOf(kLocalCancel);
    box.DefaultButton = 1;
    raise = 1;
  } else {
    return EFI_SUCCESS;  // no network and no cancel: nothing to choose, the sources go automatically
  }
  UINT64 chosen = 0;
  BeginRecoveryWindow();
  const EFI_STATUS status = ShowRecoveryMessageBox(box, &chosen);
  EndRecoveryWindow();
  if (status == EFI_SUCCESS) *Selection = chosen + raise;
  return status;
}

BOOLEAN ConfirmRecoveryCode() {
  auto* confirm = LocateCached<CODE_CONFIRM_DIALOG_PROTOCOL>(mCodeConfirm);
  if (confirm == nullptr) return FALSE;
  PoolPtr<CHAR16> title(RecoveryText(STR_PRODUCT_NAME));
  PoolPtr<CHAR16> question(RecoveryText(STR_NO_OS_FOUND));
  PoolPtr<CHAR16> blank(RecoveryText(STR_BLANK_LINE));
  PoolPtr<CHAR16> warning(RecoveryText(STR_DESTROY_WARNING));
  PoolPtr<CHAR16> prompt(RecoveryText(STR_ENTER_CODE_PROMPT));
  // Without its texts the question cannot be asked, and the drive is not wiped unasked.
  if (!title || !question || !blank || !warning || !prompt) return FALSE;
  const CHAR16* lines[] = {question.Get(), blank.Get(), warning.Get(), blank.Get()};
  BeginRecoveryWindow();
  const EFI_STATUS status = confirm->ConfirmCode(title.Get(), lines, 4, prompt.Get(), 4, TRUE, 0, 0, TRUE, TRUE);
  EndRecoveryWindow();
  return status == EFI_SUCCESS;
}

EFI_STATUS ShowRecoveryFailedDialog(UINT32 Trigger) {
  EFI_STRING_ID title;
  switch (Trigger) {
    case RecoveryTriggerUser: title = STR_USER_RECOVERY_FAILED; break;
    case RecoveryTriggerBootFailure: title = STR_BOOT_FAILURE_RECOVERY_FAILED; break;
    case RecoveryTriggerVigilor: title = STR_VIGILOR_RECOVERY_FAILED; break;
    default: return EFI_INVALID_PARAMETER;  // an application-requested run has no such dialog
  }
  static constexpr EFI_STRING_ID lines[] = {STR_COULD_NOT_FINISH, STR_EMPTY};
  static constexpr EFI_STRING_ID buttons[] = {STR_CONTINUE, STR_SHUT_DOWN};
  constexpr UINT16 kShutDown = 1;
  const RECOVERY_MESSAGE_BOX box = {title, lines, CountOf(lines), buttons, CountOf(buttons), kShutDown, TRUE, 120, TRUE};
  UINT64 chosen = 0;
  const EFI_STATUS status = ShowRecoveryMessageBox(box, &chosen);
  if ((status == EFI_SUCCESS || status == EFI_TIMEOUT) && chosen == kShutDown)
    gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return status;
}

EFI_STATUS ShowAdministratorFailureDialog(UINT32 Status, UINT64* Selection) {
  if (Selection == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_STATUS textStatus = SetErrorCodeText(Status);
  if (EFI_ERROR(textStatus)) return textStatus;
  static constexpr EFI_STRING_ID lines[] = {STR_ADMINISTRATOR_FAILURE, STR_SPACER, STR_UNKNOWN_ERROR, STR_ERROR_CODE,
                                            STR_SPACER, STR_AUTOMATIC_RETRY, STR_SPACER};
  static constexpr EFI_STRING_ID buttons[] = {STR_ATTEMPT_AGAIN, STR_CANCEL_RECOVERY};
  RECOVERY_MESSAGE_BOX box = {STR_RECOVERY_FAILED_TITLE, lines, CountOf(lines), buttons, CountOf(buttons), 0, TRUE,
                              30, FALSE};
  BeginRecoveryWindow();
  UINT64 chosen = 0;
  EFI_STATUS status = ShowRecoveryMessageBox(box, &chosen);
  // Leaving the timed dialog does not dismiss it: it comes back without its timer.
  while (status == EFI_ABORTED) {
    box.ShowCountdown = FALSE;
    box.Seconds = 0;
    status = ShowRecoveryMessageBox(box, &chosen);
  }
  EndRecoveryWindow();
  if (status == EFI_TIMEOUT) {
    *Selection = 0;  // the timer ran out: retry
    return EFI_SUCCESS;
  }
  if (status == EFI_SUCCESS) *Selection = chosen;
  return status;
}

EFI_STATUS ShowBootFailureNoticeScreen(UINT32 Kind) {
  static constexpr EFI_STRING_ID restartLines[] = {STR_NO_HARD_DRIVE_OPTION, STR_CHECK_BOOT_DRIVE, STR_EMPTY};
  static constexpr EFI_STRING_ID legacyLines[] = {STR_NO_HARD_DRIVE_OPTION, STR_SEARCH_LEGACY, STR_EMPTY};
  static constexpr EFI_STRING_ID plainLines[] = {STR_NO_HARD_DRIVE_OPTION, STR_EMPTY, STR_EMPTY};
  static constexpr EFI_STRING_ID restart[] = {STR_RESTART};
  static constexpr EFI_STRING_ID proceed[] = {STR_CONTINUE};
  static constexpr EFI_STRING_ID empty[] = {STR_EMPTY};
  RECOVERY_MESSAGE_BOX box = {STR_PRODUCT_NAME, plainLines, 3, empty, 1};
  if (Kind == 0) {
    box.Lines = restartLines;
    box.Buttons = restart;
  } else if (Kind == 1) {
    box.Lines = legacyLines;
    box.Buttons = proceed;
  }
  UINT64 chosen = UI_CHOICE_NONE;
  BeginRecoveryWindow();
  const EFI_STATUS status = ShowRecoveryMessageBox(box, &chosen);
  EndRecoveryWindow();
  if (Kind == 0 && status == EFI_SUCCESS && chosen == 0) gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
  return status;
}

VOID ShowDownloadRetryDialog(UINT32 DelaySeconds) {
  static constexpr EFI_STRING_ID lines[] = {STR_DOWNLOAD_RETRY};
  static constexpr EFI_STRING_ID buttons[] = {STR_RETRY_NOW};
  const UINT16 seconds = DelaySeconds > 0xFFFF ? 0xFFFF : static_cast<UINT16>(DelaySeconds);
  const RECOVERY_MESSAGE_BOX box = {STR_SOURCE_PROMPT_TITLE, lines, 1, buttons, 1, 0, TRUE, seconds, FALSE};
  UINT64 chosen = 0;
  ShowRecoveryMessageBox(box, &chosen);  // the transfer is retried whatever the answer
}
