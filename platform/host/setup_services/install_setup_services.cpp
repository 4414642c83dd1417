// The protocol tables of the setup services and their installation. Each slot forwards to
// the model installed last.
#include <cstdio>
#include <cstdlib>

#include "platform/host/setup_services/password_dialog.h"
#include "platform/host/setup_services/setup_services.h"
#include "velk/password_services.h"

namespace host {
namespace {

// Holds all the setup models together. The protocol tables are static and carry no context, so
// their functions find the models through this pointer.
std::unique_ptr<SetupServices> gServices;

// Aborts when nothing has been installed, so the slots below need no check of their own for that.
SetupServices& S() { return CurrentSetupServices(); }

// ---- Callback registry ----
EFI_STATUS EFIAPI RegisterHandler(UINT64 id, SETUP_QUESTION_HANDLER handler) { return S().registry->Register(id, handler); }
EFI_STATUS EFIAPI UnregisterHandler(UINT64 id, SETUP_QUESTION_HANDLER handler) {
  return S().registry->Unregister(id, handler);
}
EFI_STATUS EFIAPI LookupHandler(UINT64 id, SETUP_QUESTION_HANDLER* handler) { return S().registry->Lookup(id, handler); }
CALLBACK_REGISTRY_PROTOCOL gRegistryProtocol = {RegisterHandler, UnregisterHandler, LookupHandler};

// ---- Settings service ----
template <SettingsCall C> EFI_STATUS EFIAPI SettingsSlot(SETTINGS_REQUEST* request) {
  // C is fixed at compile time, which gives each table entry a function of its own that tells the
  // model which call was made.
  return S().settings->Call(C, request);
}
SETTINGS_SERVICE_PROTOCOL gSettingsProtocol = {
    SettingsSlot<SettingsCall::ApplyFactoryDefaults>, SettingsSlot<SettingsCall::ApplyCustomDefaults>,
    SettingsSlot<SettingsCall::CustomDefaultsSaved>, SettingsSlot<SettingsCall::RestoreSecurityDefaults>};

// ---- Local media update ----
EFI_STATUS EFIAPI StartUpdate() {
  // Counts the request whatever the configured answer is, so refused updates are counted too.
  ++S().localMediaUpdates;
  return S().localMediaAnswer;
}
LOCAL_MEDIA_UPDATE_PROTOCOL gLocalMediaProtocol = {StartUpdate};

// ---- Password service ----
EFI_STATUS EFIAPI SetNewPassword(const CHAR16* name, const CHAR16* password, UINT32* index) {
  // The index is always reported as 0, and it is written before the model decides, so it is set
  // even when the call fails.
  if (index != nullptr) *index = 0;
  return S().passwords->SetNew(name, password);
}
EFI_STATUS EFIAPI ChangePassword(VOID* record, UINT8, const CHAR16* oldPassword, const CHAR16* newPassword) {
  return S().passwords->Change(record, oldPassword, newPassword);
}
BOOLEAN EFIAPI ClearPassword(VOID* record) { return S().passwords->Clear(record); }
BOOLEAN EFIAPI VerifyPassword(VOID* record, UINT8, UINT8, const CHAR16* password, UINTN lengthInBytes) {
  // The two unnamed byte arguments are dropped; only the record, the password and its length in
  // bytes reach the model.
  return S().passwords->Verify(record, password, lengthInBytes);
}
EFI_STATUS EFIAPI GetPasswordRecord(const CHAR16* name, UINT32* index, UINTN* size, VOID* buffer, UINTN* installed) {
  if (index != nullptr) *index = 0;
  return S().passwords->GetRecord(name, size, buffer, installed);
}
EFI_STATUS EFIAPI CheckPasswordsWritable() { return S().passwords->CheckWritable(); }
EFI_STATUS EFIAPI CommitPasswords(UINT8 mode) {
  // Commit's outcome is not passed on: the slot reports success for whatever mode it is given.
  S().passwords->Commit(mode);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PasswordReserved() { return EFI_UNSUPPORTED; }
// Position decides which function a caller reaches, so the reserved entries must stay. They keep
// GetPasswordRecord at slot 7, CheckPasswordsWritable at 12 and CommitPasswords at 13, counting
// from 0.
PASSWORD_SERVICES_PROTOCOL gPasswordProtocol = {
    SetNewPassword,   ChangePassword,   ClearPassword,    VerifyPassword,         PasswordReserved,
    PasswordReserved, PasswordReserved, GetPasswordRecord, PasswordReserved,      PasswordReserved,
    PasswordReserved, PasswordReserved, CheckPasswordsWritable, CommitPasswords};

// ---- Credential mode ----
EFI_STATUS EFIAPI Authenticate(UINT8) {
  ++S().credentialRequests;
  // Credential mode can be installed without the password service, in which case there is no model
  // to mark as authenticated and only the answer is returned.
  if (!EFI_ERROR(S().credentialAnswer) && S().passwords) S().passwords->SetCredentialAuthenticated(true);
  return S().credentialAnswer;
}
EFI_STATUS EFIAPI CredentialReserved() { return EFI_UNSUPPORTED; }
// Seven reserved entries come first, which puts Authenticate at slot 7.
CREDENTIAL_MODE_PROTOCOL gCredentialProtocol = {
    {CredentialReserved, CredentialReserved, CredentialReserved, CredentialReserved, CredentialReserved,
     CredentialReserved, CredentialReserved},
    Authenticate};

// ---- Password changed ----
EFI_STATUS EFIAPI ChangedReserved() { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI PasswordChanged(const CHAR16* name, UINT8 set) {
  // A null name is recorded as an empty string, since a u16string can't be built from a null
  // pointer.
  S().passwordChanges.push_back({name != nullptr ? std::u16string(name) : std::u16string(), set});
  return EFI_SUCCESS;
}
PASSWORD_CHANGED_PROTOCOL gChangedProtocol = {ChangedReserved, PasswordChanged};

void Install(Platform& platform, const EFI_GUID& guid, VOID* interface) {
  // Starting from a null handle puts each service on a new handle of its own.
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status =
      platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install a setup service (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    // A service that can't be published ends the process, so InstallSetupServices has no failure
    // to report.
    std::abort();
  }
}

}  // namespace

SetupServices& InstallSetupServices(Platform& platform, const SetupServicesOptions& options) {
  gServices = std::make_unique<SetupServices>();
  SetupServices& services = *gServices;
  if (options.callbackRegistry) {
    services.registry = std::make_unique<CallbackRegistry>();
    Install(platform, CALLBACK_REGISTRY_PROTOCOL_GUID, &gRegistryProtocol);
  }
  if (options.settingsService) {
    services.settings = std::make_unique<SettingsService>(options.settings);
    Install(platform, SETTINGS_SERVICE_PROTOCOL_GUID, &gSettingsProtocol);
    services.settings->StartBoot();
  }
  if (options.localMediaUpdate) {
    services.localMediaAnswer = *options.localMediaUpdate;
    Install(platform, LOCAL_MEDIA_UPDATE_PROTOCOL_GUID, &gLocalMediaProtocol);
  }
  if (options.passwordService) {
    services.passwords = std::make_unique<PasswordService>(options.passwords);
    Install(platform, PASSWORD_SERVICES_PROTOCOL_GUID, &gPasswordProtocol);
  }
  if (options.passwordDialog) Install(platform, PASSWORD_DIALOG_PROTOCOL_GUID, &gPasswordDialogProtocol);
  if (options.credentialMode) {
    services.credentialAnswer = *options.credentialMode;
    Install(platform, CREDENTIAL_MODE_PROTOCOL_GUID, &gCredentialProtocol);
  }
  if (options.passwordChanged) Install(platform, PASSWORD_CHANGED_PROTOCOL_GUID, &gChangedProtocol);
  return services;
}

SetupServices& CurrentSetupServices() {
  if (!gServices) {
    std::fprintf(stderr, "velk: no setup services installed (host::InstallSetupServices)\n");
    std::abort();
  }
  return *gServices;
}

}  // namespace host
