#include "setup_forms/start/string_key_lookup.h"

#include "lib/hii.h"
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
  EFI_HII_HANDLE* handles = HiiGetHiiHandles(FormSetGuidOf(row->FormSet));
  *Handle = handles != nullptr ? handles[0] : nullptr;
  FreePool(handles);
  *StringId = row->StringId;
  return *Handle != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}
