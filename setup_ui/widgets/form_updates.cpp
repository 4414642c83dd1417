/*
 * Keeps form packages that arrive while recording is on and later swaps them into the loaded form
 * sets. UiRegisterFormUpdates hooks FormPackageAdded to the database, and that callback passes its
 * package to UiRecordFormUpdate, which holds one pool copy per form set GUID. UiApplyFormUpdates
 * hands the copies over and empties the table. The first mFormUpdateCount entries of mFormUpdates
 * are the ones in use, and nothing is kept until UiBeginFormUpdates has run.
 */
#include "setup_ui/widgets/form_updates.h"

#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/widgets/form_set.h"
#include "uefi/ifr.h"

namespace {

struct FORM_UPDATE {
  EFI_GUID FormSetGuid;
  UINT8* Package;  // pool copy, header included
  UINT32 Length;
};

FORM_UPDATE mFormUpdates[UI_MAX_FORM_UPDATES];
UINT32 mFormUpdateCount = 0;
BOOLEAN mRecordingUpdates = FALSE;
const EFI_HII_DATABASE_PROTOCOL* mNotifyDatabase = nullptr;
UINTN mNotifyGeneration = 0;

constexpr UINT32 FORM_SET_GUID_OFFSET = sizeof(EFI_HII_PACKAGE_HEADER) + offsetof(EFI_IFR_FORM_SET, Guid);

EFI_STATUS EFIAPI FormPackageAdded(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER* Package, EFI_HII_HANDLE,
                                   EFI_HII_DATABASE_NOTIFY_TYPE) {
  return UiRecordFormUpdate(Package);
}

}  // namespace

EFI_STATUS UiRegisterFormUpdates(EFI_HII_DATABASE_PROTOCOL* Database) {
  if (Database == nullptr) return EFI_INVALID_PARAMETER;
  // A failed registration sets neither variable, so the next call tries again; a changed
  // gLibGeneration registers anew even for the same database pointer.
  if (mNotifyDatabase == Database && mNotifyGeneration == gLibGeneration) return EFI_SUCCESS;
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = Database->RegisterPackageNotify(Database, EFI_HII_PACKAGE_FORMS, nullptr, FormPackageAdded,
                                                            EFI_HII_DATABASE_NOTIFY_ADD_PACK, &handle);
  if (!EFI_ERROR(status)) {
    mNotifyDatabase = Database;
    mNotifyGeneration = gLibGeneration;
  }
  return status;
}

VOID UiBeginFormUpdates() { mRecordingUpdates = TRUE; }

EFI_STATUS UiRecordFormUpdate(const EFI_HII_PACKAGE_HEADER* Package) {
  if (!mRecordingUpdates || Package == nullptr) return EFI_SUCCESS;
  const UINT32 length = Package->Length;
  const auto* bytes = reinterpret_cast<const UINT8*>(Package);
  // The size test comes first, so the opcode byte and the whole GUID lie inside the package before
  // they are read.
  if (length < sizeof(EFI_HII_PACKAGE_HEADER) + sizeof(EFI_IFR_FORM_SET) ||
      bytes[sizeof(EFI_HII_PACKAGE_HEADER)] != EFI_IFR_FORM_SET_OP) {
    return EFI_SUCCESS;
  }
  EFI_GUID guid;
  CopyMem(&guid, bytes + FORM_SET_GUID_OFFSET, sizeof(guid));
  UINT32 slot = 0;
  while (slot < mFormUpdateCount && !CompareGuid(&mFormUpdates[slot].FormSetGuid, &guid)) ++slot;
  // Reached only when the table is full and has no entry for this GUID; a full table still takes
  // replacements.
  if (slot == UI_MAX_FORM_UPDATES) return EFI_OUT_OF_RESOURCES;
  // Copied before the table is touched: if this fails, an earlier update of the same form set
  // stays intact.
  auto* copy = static_cast<UINT8*>(AllocateCopyPool(length, bytes));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  FORM_UPDATE* update = &mFormUpdates[slot];
  if (slot == mFormUpdateCount) ++mFormUpdateCount;
  else FreePool(update->Package);
  *update = {guid, copy, length};
  return EFI_SUCCESS;
}

VOID UiApplyFormUpdates() {
  mRecordingUpdates = FALSE;
  for (UINT32 i = 0; i < mFormUpdateCount; ++i) {
    FORM_UPDATE* update = &mFormUpdates[i];
    UI_FORM_SET* formSet = UiFindFormSet(&update->FormSetGuid);
    if (formSet == nullptr) {
      FreePool(update->Package);
      continue;
    }
    FreePool(formSet->Package);
    formSet->Package = update->Package;
    formSet->PackageLength = update->Length;
    update->Package = nullptr;
    // Parsed only after both package fields describe the new copy.
    UiParseFormSet(formSet);
  }
  mFormUpdateCount = 0;
}

UINT32 UiPendingFormUpdates() { return mFormUpdateCount; }
