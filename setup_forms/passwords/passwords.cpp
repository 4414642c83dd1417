// Creating and changing the administrator and power-on passwords. The password service
// stores and checks them; a change becomes effective when setup saves (the pending mark).
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/passwords/passwords.h"
#include "setup_forms/passwords/internal.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kSecurityOptionsSize = 16;
constexpr UINTN kMaxPolicyLines = 10;

// Bytes of "VELK_SecurityOptions".
enum : UINTN {
  kMinimumLengthByte = 0,  // UINT16
  kSymbolRequiredByte = 2,
  kNumberRequiredByte = 3,
  kUpperCaseRequiredByte = 4,
  kLowerCaseRequiredByte = 5,
  kSpacesAllowedByte = 6,
};

struct PasswordTexts {
  const CHAR16* Name;
  EFI_STRING_ID CreateTitle;
  EFI_STRING_ID EnterPrompt;
  EFI_STRING_ID ChangeTitle;
};

constexpr PasswordTexts kAdminTexts = {ADMIN_PASSWORD_NAME, StrAdminPassword, StrEnterAdminPassword,
                                       StrChangeAdminPassword};
constexpr PasswordTexts kPowerOnTexts = {POWER_ON_PASSWORD_NAME, StrPowerOnPassword, StrEnterPowerOnPassword,
                                         StrChangePowerOnPassword};

// The list of what the policy asks for, shown when a password breaks it.
VOID ShowPolicyMessage() {
  PoolPtr<VOID> value;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"VELK_SecurityOptions", &PLATFORM_VARIABLE_GUID, value.OutParam(), &size)) ||
      size <= kSpacesAllowedByte)
    return;
  auto* dialog = PasswordDialog();
  if (dialog == nullptr) return;
  const auto* options = static_cast<const UINT8*>(value.Get());
  UINT16 minimumLength = static_cast<UINT16>(options[kMinimumLengthByte] | options[kMinimumLengthByte + 1] << 8);

  CHAR16* lines[kMaxPolicyLines] = {};
  UINTN count = 0;
  lines[count++] = SetupFormsString(StrPolicyError);
  lines[count++] = SetupFormsString(StrPolicyCriteria);
  {
    PoolPtr<CHAR16> label(SetupFormsString(StrPolicyMinimumLength));
    lines[count++] = label ? CatSPrint(nullptr, u"%s : %d characters", label.Get(), static_cast<int>(minimumLength))
                           : nullptr;
  }
  if (options[kSymbolRequiredByte] != 0) lines[count++] = SetupFormsString(StrPolicySymbol);
  if (options[kNumberRequiredByte] != 0) lines[count++] = SetupFormsString(StrPolicyNumber);
  if (options[kUpperCaseRequiredByte] != 0) lines[count++] = SetupFormsString(StrPolicyUpperCase);
  if (options[kLowerCaseRequiredByte] != 0) lines[count++] = SetupFormsString(StrPolicyLowerCase);
  if (options[kSpacesAllowedByte] == 0) lines[count++] = SetupFormsString(StrPolicyNoSpaces);

  bool complete = true;
  for (UINTN i = 0; i < count; ++i) complete = complete && lines[i] != nullptr;
  PoolPtr<CHAR16> title(SetupFormsString(StrPasswordPolicies));
  PoolPtr<CHAR16> ok(SetupFormsString(StrOk));
  if (complete && title && ok) {
    const CHAR16* buttons[] = {ok.Get()};
    dialog->ShowMessageList(title.Get(), count, const_cast<const CHAR16**>(lines), 1, buttons, 0, nullptr);
  }
  for (UINTN i = 0; i < count; ++i) FreePool(lines[i]);
}

// Steps shared by create and change: both components present and the service taking changes.
EFI_STATUS OpenPasswordComponents(PASSWORD_SERVICES_PROTOCOL** Services, PASSWORD_DIALOG_PROTOCOL** Dialog) {
  *Services = PasswordServices();
  *Dialog = PasswordDialog();
  if (*Services == nullptr || *Dialog == nullptr) return EFI_NOT_FOUND;
  EFI_STATUS writable = (*Services)->CheckPasswordsWritable();
  if (writable != EFI_SUCCESS && writable != EFI_ALREADY_STARTED) return EFI_WRITE_PROTECTED;
  return EFI_SUCCESS;
}

EFI_STATUS CreatePassword(const PasswordTexts& Texts) {
  PASSWORD_SERVICES_PROTOCOL* services;
  PASSWORD_DIALOG_PROTOCOL* dialog;
  EFI_STATUS status = OpenPasswordComponents(&services, &dialog);
  if (EFI_ERROR(status)) return status;
  PasswordRecord record;
  if (GetPasswordRecord(services, Texts.Name, record) != EFI_NOT_FOUND || record.Installed != 0)
    return EFI_ALREADY_STARTED;
  if (LocalUserInstalled(services)) {
    status = AuthenticateByCredential();
    if (EFI_ERROR(status)) return status;
  }
  TypedPassword first;
  TypedPassword second;
  status = PromptForPassword(dialog, Texts.CreateTitle, Texts.EnterPrompt, first);
  if (EFI_ERROR(status)) return status;
  status = PromptForPassword(dialog, Texts.CreateTitle, StrConfirmPassword, second);
  if (EFI_ERROR(status)) return status;
  if (first.Empty() || second.Empty()) return ShowSetupMessage(Texts.CreateTitle, StrPasswordEmpty), EFI_SUCCESS;
  if (!first.Equals(second)) return ShowSetupMessage(Texts.CreateTitle, StrPasswordsDiffer), EFI_SUCCESS;
  UINT32 index = PASSWORD_ANY_INDEX;
  status = services->SetNewPassword(Texts.Name, first.Text(), &index);
  if (status == EFI_SECURITY_VIOLATION) {
    ShowPolicyMessage();
  } else if (status == EFI_SUCCESS) {
    MarkPasswordChangePending();
    NotifyPasswordChanged(Texts.Name, 1);
  }
  return status;
}

// Proves the user may change the password: by the other credential for the administrator
// when the local user exists, else by the old password. *ByCredential tells which.
EFI_STATUS AuthenticateForChange(PASSWORD_SERVICES_PROTOCOL* Services, PASSWORD_DIALOG_PROTOCOL* Dialog,
                                 const PasswordTexts& Texts, PasswordRecord& Record, TypedPassword& Old,
                                 bool* ByCredential, bool* Authenticated) {
  *ByCredential = false;
  *Authenticated = false;
  EFI_STATUS status;
  if (LocalUserInstalled(Services) && StrCmp(Texts.Name, ADMIN_PASSWORD_NAME) == 0) {
    status = GetPasswordRecord(Services, Texts.Name, Record);
    if (EFI_ERROR(status)) return status;
    if (Record.Installed != 1) return ShowSetupMessage(Texts.ChangeTitle, StrInvalidPassword), EFI_SUCCESS;
    status = AuthenticateByCredential();
    if (EFI_ERROR(status)) return status;
    *ByCredential = true;
    *Authenticated = true;
    return EFI_SUCCESS;
  }
  status = PromptForPassword(Dialog, Texts.ChangeTitle, StrOldPassword, Old);
  if (EFI_ERROR(status)) return status;
  status = GetPasswordRecord(Services, Texts.Name, Record);
  if (EFI_ERROR(status)) return status;
  if (Record.Installed != 1 || !Services->VerifyPassword(Record.Bytes, 1, 0, Old.Text(), Old.Bytes()))
    return ShowSetupMessage(Texts.ChangeTitle, StrInvalidPassword), EFI_SUCCESS;
  *Authenticated = true;
  return EFI_SUCCESS;
}

EFI_STATUS ChangePassword(const PasswordTexts& Texts) {
  PASSWORD_SERVICES_PROTOCOL* services;
  PASSWORD_DIALOG_PROTOCOL* dialog;
  EFI_STATUS status = OpenPasswordComponents(&services, &dialog);
  if (EFI_ERROR(status)) return status;
  PasswordRecord record;
  TypedPassword old;
  bool byCredential = false;
  bool authenticated = false;
  status = AuthenticateForChange(services, dialog, Texts, record, old, &byCredential, &authenticated);
  if (EFI_ERROR(status) || !authenticated) return status;

  TypedPassword fresh;
  TypedPassword confirm;
  status = PromptForPassword(dialog, Texts.ChangeTitle, StrNewPassword, fresh);
  if (EFI_ERROR(status)) return status;
  status = PromptForPassword(dialog, Texts.ChangeTitle, StrConfirmPassword, confirm);
  if (EFI_ERROR(status)) return status;

  if (fresh.Empty()) {
    if (!confirm.Empty()) return ShowSetupMessage(Texts.ChangeTitle, StrPasswordsDiffer), EFI_SUCCESS;
    if (services->ClearPassword(record.Bytes)) {
      MarkPasswordChangePending();
      NotifyPasswordChanged(Texts.Name, 0);
    }
    return EFI_SUCCESS;
  }
  if (confirm.Empty() || !fresh.Equals(confirm))
    return ShowSetupMessage(Texts.ChangeTitle, StrPasswordsDiffer), EFI_SUCCESS;
  status = services->ChangePassword(record.Bytes, 1, byCredential ? fresh.Text() : old.Text(), fresh.Text());
  if (status == EFI_SECURITY_VIOLATION) {
    ShowPolicyMessage();
  } else if (status == EFI_ACCESS_DENIED) {
    ShowSetupMessage(Texts.ChangeTitle, StrInvalidPassword);
  } else if (status == EFI_SUCCESS) {
    // Only a change the service took is marked for the save and announced.
    MarkPasswordChangePending();
    NotifyPasswordChanged(Texts.Name, 1);
  }
  return status;
}

}  // namespace

EFI_STATUS EFIAPI CreatePasswordHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionCreateAdminPassword, QuestionCreatePowerOnPassword};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  UINT8 options[kSecurityOptionsSize] = {};
  if (!HiiGetBrowserData(&PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions", sizeof(options), options))
    return EFI_INVALID_PARAMETER;
  return CreatePassword(Args->QuestionId == QuestionCreateAdminPassword ? kAdminTexts : kPowerOnTexts);
}

EFI_STATUS EFIAPI ChangePasswordHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionChangeAdminPassword, QuestionChangePowerOnPassword};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  return ChangePassword(Args->QuestionId == QuestionChangeAdminPassword ? kAdminTexts : kPowerOnTexts);
}
