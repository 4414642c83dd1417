// The platform components behind the setup forms' question actions and passwords: the
// callback registry, the settings service (factory, custom and security defaults), the
// local-media update, the password service (salted hashes, policy, changes that take effect
// on commit), the password dialog (over the setup UI's dialogs), the credential mode and the
// password-changed listener. Each model is installed on a handle of its own.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "velk/password_services.h"
#include "velk/setup_actions.h"

namespace host {

// ---- Callback registry ------------------------------------------------------------------
class CallbackRegistry {
 public:
  EFI_STATUS Register(UINT64 questionId, SETUP_QUESTION_HANDLER handler);
  EFI_STATUS Unregister(UINT64 questionId, SETUP_QUESTION_HANDLER handler);
  // Successive calls for one id walk its handlers in registration order.
  EFI_STATUS Lookup(UINT64 questionId, SETUP_QUESTION_HANDLER* handler);
  size_t HandlerCount(UINT64 questionId) const;
  size_t RegisteredCount() const;

 private:
  std::map<UINT64, std::vector<SETUP_QUESTION_HANDLER>> handlers_;
  std::map<UINT64, size_t> cursor_;
};

// ---- Settings service -------------------------------------------------------------------
struct StoredSetting {
  EFI_GUID guid;
  std::u16string name;
  std::vector<UINT8> data;
  std::vector<UINT8> given;  // per byte, 1 where `data` holds a value; empty: every byte does
};

struct SettingsServiceOptions {
  // Created at installation (non-volatile, boot-service and runtime access) when missing: the
  // setup variables a machine leaves the factory with. An existing variable is never touched.
  std::vector<StoredSetting> initialVariables;
  // Written by ApplyFactoryDefaults over the stored variable (its attributes kept; created
  // non-volatile, boot-service and runtime access when missing), byte by byte where given.
  std::vector<StoredSetting> factoryDefaults;
  // Written by RestoreSecurityDefaults, which also clears every password.
  std::vector<StoredSetting> securityDefaults;
};

enum class SettingsCall { ApplyFactoryDefaults = 0, ApplyCustomDefaults = 1, CustomDefaultsSaved = 2,
                          RestoreSecurityDefaults = 3 };

struct SettingsCallRecord {
  SettingsCall call;
  UINT32 itemKind;
  UINT64 dataSize;  // the data itself (a password for the restore) is not kept
};

// Where the settings service keeps the custom defaults across boots: one non-volatile
// (boot-service) variable holding every "<store>_CUSTOM_BS" copy of the last save.
constexpr const CHAR16* CUSTOM_DEFAULTS_STORE_VARIABLE = u"VelkCustomDefaults";
constexpr EFI_GUID CUSTOM_DEFAULTS_STORE_GUID = {0x5e0c2d71, 0x3a9b, 0x4c6e, {0x8f, 0x14, 0x27, 0xd3, 0x9a, 0x61, 0xb0, 0x4c}};

class SettingsService {
 public:
  explicit SettingsService(SettingsServiceOptions options) : options_(std::move(options)) {}
  EFI_STATUS Call(SettingsCall call, SETTINGS_REQUEST* request);
  const std::vector<SettingsCallRecord>& Calls() const { return calls_; }
  // Before the drivers start: creates the missing initial variables and brings back the
  // custom defaults kept from an earlier boot ("<store>_CUSTOM_BS", with "RestoreApplyDisplay"
  // byte 0 set so that setup offers to apply them).
  void StartBoot();

 private:
  EFI_STATUS ApplyFactoryDefaults();
  EFI_STATUS ApplyCustomDefaults();
  EFI_STATUS KeepCustomDefaults();
  EFI_STATUS RestoreSecurityDefaults(const SETTINGS_REQUEST_ITEM& item);
  SettingsServiceOptions options_;
  std::vector<SettingsCallRecord> calls_;
};

// ---- Password service -------------------------------------------------------------------
struct PasswordServiceOptions {
  // Passwords set at power-on, by name; hashed at once, never kept as text.
  std::map<std::u16string, std::u16string> passwords;
  EFI_STATUS writableStatus = EFI_SUCCESS;  // CheckPasswordsWritable's answer
  UINT32 hashIterations = 10000;            // PBKDF2-HMAC-SHA256
  // Keep the committed hashes in the non-volatile variable PASSWORD_STORE_VARIABLE (boot
  // services only), so that they survive a reboot; a stored set takes the place of `passwords`.
  bool persistent = false;
};


class PasswordService {
 public:
  explicit PasswordService(const PasswordServiceOptions& options);

  EFI_STATUS SetNew(const CHAR16* name, const CHAR16* password);
  EFI_STATUS Change(const VOID* record, const CHAR16* oldPassword, const CHAR16* newPassword);
  bool Clear(const VOID* record);
  bool Verify(const VOID* record, const CHAR16* password, UINTN lengthInBytes) const;
  EFI_STATUS GetRecord(const CHAR16* name, UINTN* size, VOID* buffer, UINTN* installed) const;
  EFI_STATUS CheckWritable() const { return writableStatus_; }
  void Commit(UINT8 mode);

  // The effective (committed) state, and what a commit would make of it.
  bool IsSet(const std::u16string& name) const { return committed_.count(name) != 0; }
  bool Matches(const std::u16string& name, const std::u16string& password) const;
  bool HasPendingChanges() const { return !pending_.empty(); }
  unsigned CommitCount(UINT8 mode) const { return mode ? commits_ : discards_; }
  void ClearAll();  // every password gone at once (security defaults)
  // Set by the credential mode: the administrator proved who they are another way, so a
  // change need not give the old password.
  void SetCredentialAuthenticated(bool value) { credentialAuthenticated_ = value; }

 private:
  struct Hash {
    std::vector<UINT8> salt;
    std::vector<UINT8> digest;
  };
  Hash MakeHash(const std::u16string& password) const;
  bool HashMatches(const Hash& hash, const std::u16string& password) const;
  // The view with the pending changes applied; nullptr when the password is not set.
  const Hash* Current(const std::u16string& name) const;
  static std::optional<std::u16string> NameOf(const VOID* record);
  bool Load();
  void Save() const;
  void PublishDisplay() const;

  std::map<std::u16string, Hash> committed_;
  std::map<std::u16string, std::optional<Hash>> pending_;  // nullopt: cleared
  EFI_STATUS writableStatus_;
  UINT32 iterations_;
  bool credentialAuthenticated_ = false;
  bool persistent_;
  unsigned commits_ = 0;
  unsigned discards_ = 0;
};

// Checks a password against "VELK_SecurityOptions" (minimum length, required classes,
// spaces) and the 32-character limit.
bool PasswordMeetsPolicy(const std::u16string& password);

// ---- The rest ---------------------------------------------------------------------------
struct SetupServicesOptions {
  bool callbackRegistry = true;
  bool settingsService = true;
  SettingsServiceOptions settings;
  std::optional<EFI_STATUS> localMediaUpdate = EFI_SUCCESS;  // StartUpdate's answer; nullopt: absent
  bool passwordService = true;
  PasswordServiceOptions passwords;
  bool passwordDialog = true;  // prompts through SETUP_UI_DIALOG_PROTOCOL
  std::optional<EFI_STATUS> credentialMode = EFI_NOT_READY;  // Authenticate's answer; nullopt: absent
  bool passwordChanged = true;
};

struct PasswordChangedRecord {
  std::u16string name;
  UINT8 set;
};

// What was installed; the members of absent components are null.
struct SetupServices {
  std::unique_ptr<CallbackRegistry> registry;
  std::unique_ptr<SettingsService> settings;
  std::unique_ptr<PasswordService> passwords;
  EFI_STATUS localMediaAnswer = EFI_SUCCESS;
  unsigned localMediaUpdates = 0;
  EFI_STATUS credentialAnswer = EFI_NOT_READY;
  unsigned credentialRequests = 0;
  std::vector<PasswordChangedRecord> passwordChanges;
};

// Installs the components the options ask for; replaces those of an earlier platform.
SetupServices& InstallSetupServices(Platform& platform, const SetupServicesOptions& options = {});
// The set installed last; aborts when none is.
SetupServices& CurrentSetupServices();

}  // namespace host
