// What the password actions share: the outside password components, the pending mark and
// its commit, the administrator check and the sounds that go with it.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/passwords/passwords.h"
#include "setup_forms/passwords/internal.h"
#include "velk/audio_alert.h"
#include "velk/platform_mode.h"
#include "velk/platform_variables.h"

namespace {

constinit ProtocolCache mServicesCache = {&PASSWORD_SERVICES_PROTOCOL_GUID};
constinit ProtocolCache mDialogCache = {&PASSWORD_DIALOG_PROTOCOL_GUID};
constinit ProtocolCache mCredentialCache = {&CREDENTIAL_MODE_PROTOCOL_GUID};
constinit ProtocolCache mChangedCache = {&PASSWORD_CHANGED_PROTOCOL_GUID};
constinit ProtocolCache mAudioCache = {&AUDIO_ALERT_PROTOCOL_GUID};
constinit ProtocolCache mModeQueryCache = {&PLATFORM_MODE_QUERY_PROTOCOL_GUID};

// The boot (library generation) in which a change became pending; 0 = none pending.
UINTN mPasswordChangePendingIn = 0;
// "VELK_AudioAlert" is read once per boot (library generation).
UINTN mAudioAlertReadIn = 0;
bool mAudioAlertEnabled = false;

bool PlatformInSpecialMode() {
  auto* query = LocateCached<PLATFORM_MODE_QUERY_PROTOCOL>(mModeQueryCache);
  return query != nullptr && query->IsSpecialMode();
}

bool AudioAlertEnabled() {
  if (mAudioAlertReadIn != gLibGeneration) {
    mAudioAlertReadIn = gLibGeneration;
    UINT8 setting[2] = {};
    UINTN size = sizeof(setting);
    mAudioAlertEnabled =
        !EFI_ERROR(gRT->GetVariable(u"VELK_AudioAlert", &PLATFORM_VARIABLE_GUID, nullptr, &size, setting)) &&
        size == sizeof(setting) && setting[0] != 0 && setting[1] != 0;
  }
  return mAudioAlertEnabled;
}

VOID PlaySound(bool Success) {
  auto* audio = LocateCached<AUDIO_ALERT_PROTOCOL>(mAudioCache);
  if (audio == nullptr || !AudioAlertEnabled()) return;
  if (Success) audio->PlaySuccess();
  else audio->PlayFailure();
}

}  // namespace

PASSWORD_SERVICES_PROTOCOL* PasswordServices() { return LocateCached<PASSWORD_SERVICES_PROTOCOL>(mServicesCache); }
PASSWORD_DIALOG_PROTOCOL* PasswordDialog() { return LocateCached<PASSWORD_DIALOG_PROTOCOL>(mDialogCache); }

BOOLEAN PasswordChangePending() { return mPasswordChangePendingIn != 0 && mPasswordChangePendingIn == gLibGeneration; }
VOID MarkPasswordChangePending() { mPasswordChangePendingIn = gLibGeneration; }

VOID NotifyPasswordChanged(const CHAR16* Name, UINT8 Set) {
  auto* changed = LocateCached<PASSWORD_CHANGED_PROTOCOL>(mChangedCache);
  if (changed != nullptr) changed->PasswordChanged(Name, Set);
}

EFI_STATUS AuthenticateByCredential() {
  auto* credential = LocateCached<CREDENTIAL_MODE_PROTOCOL>(mCredentialCache);
  if (credential == nullptr) return EFI_NOT_FOUND;
  return credential->Authenticate(CREDENTIAL_MODE_ADMINISTRATOR);
}

EFI_STATUS GetPasswordRecord(PASSWORD_SERVICES_PROTOCOL* Services, const CHAR16* Name, PasswordRecord& Record) {
  UINT32 index = 0;
  UINTN size = sizeof(Record.Bytes);
  Record.Installed = 0;
  return Services->GetPasswordRecord(Name, &index, &size, Record.Bytes, &Record.Installed);
}

bool LocalUserInstalled(PASSWORD_SERVICES_PROTOCOL* Services) {
  if (Services == nullptr) return false;
  PasswordRecord record;
  return !EFI_ERROR(GetPasswordRecord(Services, LOCAL_USER_PASSWORD_NAME, record)) && record.Installed == 1;
}

EFI_STATUS PromptForPassword(PASSWORD_DIALOG_PROTOCOL* Dialog, EFI_STRING_ID Title, EFI_STRING_ID Prompt,
                             TypedPassword& Typed) {
  Typed.Reset();
  PoolPtr<CHAR16> title(SetupFormsString(Title));
  PoolPtr<CHAR16> prompt(SetupFormsString(Prompt));
  if (!title || !prompt) return EFI_NOT_FOUND;
  const CHAR16* prompts[] = {prompt.Get()};
  UINT16 length = 0;
  CHAR16* text = nullptr;
  EFI_STATUS status = Dialog->PromptPassword(title.Get(), 1, prompts, TRUE, PASSWORD_MAX_LENGTH, &length, &text);
  Typed.Adopt(text);
  return status;
}

VOID TypedPassword::Adopt(CHAR16* Text) {
  Reset();
  if (Text == nullptr) return;
  length_ = StrLen(Text);
  buffer_ = SecretBuffer::Adopt(Text, (StrLen(Text) + 1) * sizeof(CHAR16));
}

bool TypedPassword::Equals(const TypedPassword& Other) const {
  if (length_ != Other.length_) return false;
  return length_ == 0 || CompareMem(Text(), Other.Text(), length_ * sizeof(CHAR16)) == 0;
}

VOID CommitPasswordChanges(UINT8 Mode) {
  mPasswordChangePendingIn = 0;
  PASSWORD_SERVICES_PROTOCOL* services = PasswordServices();
  if (services == nullptr) return;
  bool specialBefore = PlatformInSpecialMode();
  services->CommitPasswords(Mode);
  if (specialBefore && !PlatformInSpecialMode()) {
    constexpr UINTN kSecurityOptionsSize = 16;
    UINT8 options[kSecurityOptionsSize] = {};
    UINTN size = sizeof(options);
    if (!EFI_ERROR(gRT->GetVariable(u"VELK_SecurityOptions", &PLATFORM_VARIABLE_GUID, nullptr, &size, options)))
      HiiSetBrowserData(&PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions", sizeof(options), options, nullptr);
  }
}

VOID CommitPendingPasswordChanges() {
  if (PasswordChangePending()) CommitPasswordChanges(PASSWORD_COMMIT);
}

BOOLEAN RunAdministratorCheck(SecretBuffer& Typed, UINTN* TypedBytes) {
  Typed.Reset();
  *TypedBytes = 0;
  UINT8 maintenance = 0;
  UINTN size = sizeof(maintenance);
  if (!EFI_ERROR(gRT->GetVariable(u"SmcInProgress", &PLATFORM_VARIABLE_GUID, nullptr, &size, &maintenance)) &&
      maintenance != 0)
    return TRUE;
  PASSWORD_SERVICES_PROTOCOL* services = PasswordServices();
  PASSWORD_DIALOG_PROTOCOL* dialog = PasswordDialog();
  // Without the password components no administrator password can be set.
  if (services == nullptr || dialog == nullptr) return TRUE;

  EFI_STATUS status = EFI_SUCCESS;
  bool passed = false;
  PasswordRecord record;
  if (!EFI_ERROR(GetPasswordRecord(services, LOCAL_USER_PASSWORD_NAME, record))) {
    status = AuthenticateByCredential();
    passed = !EFI_ERROR(status);
  } else {
    status = GetPasswordRecord(services, ADMIN_PASSWORD_NAME, record);
    // No administrator password: nothing to check. A service that cannot answer does not
    // let the check pass.
    if (status == EFI_NOT_FOUND || (!EFI_ERROR(status) && record.Installed != 1)) return TRUE;
    if (!EFI_ERROR(status)) {
      TypedPassword typed;
      status = PromptForPassword(dialog, StrAdminPassword, StrEnterAdminPassword, typed);
      if (!EFI_ERROR(status)) {
        passed = services->VerifyPassword(record.Bytes, 1, 0, typed.Text(), typed.Bytes()) != FALSE;
        PlaySound(passed);
        *TypedBytes = typed.Bytes();
        Typed = typed.Release();
      }
    }
  }
  if (!passed && status != EFI_ABORTED) ShowSetupMessage(StrAdminCredentials, StrInvalidCredentials);
  if (!passed) {
    Typed.Reset();
    *TypedBytes = 0;
  }
  return passed ? TRUE : FALSE;
}
