#include "setup_forms/start/string_key_lookup.h"

#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "setup_forms/forms/string_keys.h"

namespace {

// NULL for the row whose string belongs to the first package list of the database.
const EFI_GUID* FormSetGuidOf(SETUP_STRING_KEY_FORM_SET formSet) {
  switch (formSet) {
    case SetupStringKeyMain: return &SETUP_MAIN_FORMSET_GUID;
    case SetupStringKeyAdvanced: return &SETUP_ADVANCED_FORMSET_GUID;
    case SetupStringKeySecurity: return &SETUP_SECURITY_FORMSET_GUID;
    case SetupStringKeyUefiDrivers: return &SETUP_UEFI_DRIVERS_FORMSET_GUID;
    default: return nullptr;
  }
}

// The package list of each form set, found once: every system-information string written
// at start-up looks its key up, and finding a list by GUID reads the whole database. A kept
// handle is used while the database still knows it.
EFI_HII_HANDLE mFormSetHandles[SetupStringKeyUefiDrivers + 1] = {};

BOOLEAN StillPublished(EFI_HII_HANDLE Handle) {
  EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
  EFI_HANDLE driver = nullptr;
  return database != nullptr && !EFI_ERROR(database->GetPackageListHandle(database, Handle, &driver));
}

EFI_HII_HANDLE HandleOf(SETUP_STRING_KEY_FORM_SET FormSet) {
  const EFI_GUID* guid = FormSetGuidOf(FormSet);
  const BOOLEAN kept = guid != nullptr && static_cast<UINTN>(FormSet) < sizeof(mFormSetHandles) / sizeof(mFormSetHandles[0]);
  if (kept && mFormSetHandles[FormSet] != nullptr && StillPublished(mFormSetHandles[FormSet])) return mFormSetHandles[FormSet];
  EFI_HII_HANDLE* handles = HiiGetHiiHandles(guid);
  EFI_HII_HANDLE handle = handles != nullptr ? handles[0] : nullptr;
  FreePool(handles);
  if (kept) mFormSetHandles[FormSet] = handle;
  return handle;
}

}  // namespace

EFI_STATUS EFIAPI SetupLookupStringKey(UINT32 Key, EFI_HII_HANDLE* Handle, UINT16* StringId) {
  if (Handle == nullptr || StringId == nullptr || Key > SETUP_STRING_KEY_LIMIT) return EFI_INVALID_PARAMETER;
  const SETUP_STRING_KEY_ROW* row = nullptr;
  for (const SETUP_STRING_KEY_ROW& candidate : kSetupStringKeyRows) {
    if (candidate.Key == Key) {
      row = &candidate;
      break;
    }
  }
  if (row == nullptr) return EFI_NOT_FOUND;
  *Handle = HandleOf(row->FormSet);
  *StringId = row->StringId;
  return *Handle != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}
