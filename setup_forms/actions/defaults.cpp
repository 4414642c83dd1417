// Defaults: saving the browser's settings as custom defaults, applying custom or factory
// defaults, and restoring the security settings behind the administrator check.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/protocol_cache.h"
#include "lib/string_convert.h"
#include "lib/unicode_string.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/passwords/passwords.h"
#include "uefi/ifr.h"

namespace {

constinit ProtocolCache mSettingsCache = {&SETTINGS_SERVICE_PROTOCOL_GUID};

// The one request item every settings call reuses.
SETTINGS_REQUEST_ITEM mSettingsItem;

EFI_STATUS CallSettingsService(SETTINGS_SERVICE_CALL SETTINGS_SERVICE_PROTOCOL::*Slot, VOID* Data, UINTN DataSize) {
  auto* settings = LocateCached<SETTINGS_SERVICE_PROTOCOL>(mSettingsCache);
  if (settings == nullptr) return EFI_NOT_FOUND;
  mSettingsItem = {};
  mSettingsItem.Kind = SETTINGS_REQUEST_ITEM_KIND;
  mSettingsItem.Data = Data;
  mSettingsItem.DataSize = Data != nullptr ? DataSize : 0;
  SETTINGS_REQUEST request = {};
  request.Count = 1;
  request.Item = &mSettingsItem;
  EFI_STATUS status = (settings->*Slot)(&request);
  mSettingsItem = {};
  return status;
}

// One buffer variable store of a form set.
struct StoreRecord {
  EFI_GUID Guid;
  UINT16 Size;
  CHAR16* Name;
};

// The buffer stores of every form set in the HII database, duplicates (same name and GUID)
// merged into the first.
class StoreCollection {
 public:
  StoreCollection() = default;
  StoreCollection(const StoreCollection&) = delete;
  StoreCollection& operator=(const StoreCollection&) = delete;
  ~StoreCollection() {
    for (UINTN i = 0; i < count_; ++i) FreePool(records_[i].Name);
    FreePool(records_);
  }
  UINTN Count() const { return count_; }
  const StoreRecord& operator[](UINTN i) const { return records_[i]; }

  VOID CollectFrom(EFI_HII_HANDLE Handle) {
    EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
    if (database == nullptr) return;
    UINTN size = 0;
    if (database->ExportPackageLists(database, Handle, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return;
    PoolPtr<EFI_HII_PACKAGE_LIST_HEADER> list(static_cast<EFI_HII_PACKAGE_LIST_HEADER*>(AllocateZeroPool(size)));
    if (!list || EFI_ERROR(database->ExportPackageLists(database, Handle, &size, list.Get()))) return;
    UINTN listLength = list->PackageLength < size ? list->PackageLength : size;
    const UINT8* bytes = reinterpret_cast<const UINT8*>(list.Get());
    for (UINTN offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER); offset + sizeof(EFI_HII_PACKAGE_HEADER) <= listLength;) {
      EFI_HII_PACKAGE_HEADER header;
      CopyMem(&header, bytes + offset, sizeof(header));
      if (header.Length < sizeof(header) || header.Length > listLength - offset || header.Type == EFI_HII_PACKAGE_END)
        return;
      if (header.Type == EFI_HII_PACKAGE_FORMS) {
        CollectFromForms(bytes + offset + sizeof(header), header.Length - sizeof(header));
        return;
      }
      offset += header.Length;
    }
  }

 private:
  VOID CollectFromForms(const UINT8* Ifr, UINTN Length) {
    bool inFormSet = false;
    for (UINTN offset = 0; offset + sizeof(EFI_IFR_OP_HEADER) <= Length;) {
      const auto* op = reinterpret_cast<const EFI_IFR_OP_HEADER*>(Ifr + offset);
      if (op->Length < sizeof(EFI_IFR_OP_HEADER) || op->Length > Length - offset) return;
      if (op->OpCode == EFI_IFR_FORM_SET_OP) inFormSet = true;
      if (inFormSet && op->OpCode == EFI_IFR_VARSTORE_OP && op->Length > offsetof(EFI_IFR_VARSTORE, Name))
        AddStore(Ifr + offset, op->Length);
      offset += op->Length;
    }
  }

  VOID AddStore(const UINT8* Op, UINTN Length) {
    EFI_GUID guid;
    UINT16 size;
    CopyMem(&guid, Op + offsetof(EFI_IFR_VARSTORE, Guid), sizeof(guid));
    CopyMem(&size, Op + offsetof(EFI_IFR_VARSTORE, Size), sizeof(size));
    // The name must end inside the opcode.
    const CHAR8* name = reinterpret_cast<const CHAR8*>(Op + offsetof(EFI_IFR_VARSTORE, Name));
    UINTN nameRoom = Length - offsetof(EFI_IFR_VARSTORE, Name);
    UINTN nameLength = 0;
    while (nameLength < nameRoom && name[nameLength] != 0) ++nameLength;
    if (nameLength == 0 || nameLength == nameRoom) return;
    PoolPtr<CHAR16> wide(AsciiStrToUnicodeStrAlloc(name));
    if (!wide) return;
    for (UINTN i = 0; i < count_; ++i)
      if (records_[i].Guid == guid && StrCmp(records_[i].Name, wide.Get()) == 0) return;
    auto* grown = static_cast<StoreRecord*>(
        ReallocatePool(count_ * sizeof(StoreRecord), (count_ + 1) * sizeof(StoreRecord), records_));
    if (grown == nullptr) return;
    records_ = grown;
    records_[count_++] = {guid, size, wide.Release()};
  }

  StoreRecord* records_ = nullptr;
  UINTN count_ = 0;
};

}  // namespace

EFI_STATUS EFIAPI SaveCustomDefaultsHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionSaveCustomDefaults};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  // The user is told whether every store the browser holds was saved.
  bool allSaved = true;
  {
    StoreCollection stores;
    PoolPtr<EFI_HII_HANDLE> handles(HiiGetHiiHandles(nullptr));
    for (UINTN i = 0; handles && handles[i] != nullptr; ++i) stores.CollectFrom(handles[i]);
    for (UINTN i = 0; i < stores.Count(); ++i) {
      const StoreRecord& store = stores[i];
      if (store.Size == 0) continue;
      PoolPtr<UINT8> buffer(static_cast<UINT8*>(AllocateZeroPool(store.Size)));
      if (!buffer) {
        allSaved = false;
        continue;
      }
      if (!HiiGetBrowserData(&store.Guid, store.Name, store.Size, buffer.Get())) continue;
      PoolPtr<CHAR16> name(CatSPrint(nullptr, u"%s%s", store.Name, CUSTOM_DEFAULTS_SUFFIX));
      if (!name || EFI_ERROR(gRT->SetVariable(name.Get(), &store.Guid, EFI_VARIABLE_BOOTSERVICE_ACCESS, store.Size,
                                              buffer.Get())))
        allSaved = false;
    }
  }
  CallSettingsService(&SETTINGS_SERVICE_PROTOCOL::CustomDefaultsSaved, nullptr, 0);
  ShowSetupMessage(StrSaveCustomDefaults, allSaved ? StrCustomDefaultsSaved : StrCustomDefaultsNotSaved);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ApplyCustomDefaultsHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionApplyCustomDefaults};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  CallSettingsService(&SETTINGS_SERVICE_PROTOCOL::ApplyCustomDefaults, nullptr, 0);
  SetupColdReset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ApplyFactoryDefaultsHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionApplyFactoryDefaults};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  CallSettingsService(&SETTINGS_SERVICE_PROTOCOL::ApplyFactoryDefaults, nullptr, 0);
  SetupColdReset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RestoreSecurityHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionRestoreSecurity, QuestionRestoreSecurityYes};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  SecretBuffer typed;
  UINTN typedBytes = 0;
  if (!RunAdministratorCheck(typed, &typedBytes)) return EFI_ACCESS_DENIED;
  CommitPasswordChanges(PASSWORD_DISCARD);
  EFI_STATUS status = typed && typedBytes > 0
                          ? CallSettingsService(&SETTINGS_SERVICE_PROTOCOL::RestoreSecurityDefaults, typed.Data(),
                                                typedBytes)
                          : CallSettingsService(&SETTINGS_SERVICE_PROTOCOL::RestoreSecurityDefaults, nullptr, 0);
  // The password must not outlive this call, not even in the reused request item.
  typed.Reset();
  if (!EFI_ERROR(status)) SetupColdReset();
  return status;
}
