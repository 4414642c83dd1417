/*
 * Registers the driver's form sets with the HII database and remembers the handle each one
 * receives. Every form set is wrapped, together with the shared strings, in a package list
 * assembled in pool memory. PublishFormSets has to succeed for a form set before it can be updated
 * or its handle looked up, as both go through the handle kept in the table.
 */
#include "form_set_publish.h"

#include "hii/mFormSetTestAdvanced.h"
#include "hii/mFormSetTestBoot.h"
#include "hii/mFormSetTestDynamic.h"
#include "hii/mFormSetTestDynamicUpdated.h"
#include "hii/mFormSetTestHidden.h"
#include "hii/mFormSetTestMain.h"
#include "hii/mFormSetTestPlain.h"
#include "hii/mFormSetTestStrings.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"

namespace {

struct PUBLISHED_FORM_SET {
  const EFI_GUID* Guid;  // of the form set, also the name of its package list
  const UINT8* Forms;    // forms package, header included
  UINT32 FormsSize;
  // NULL until the form set is published; the update and the lookup both take NULL to mean that it
  // is not available.
  EFI_HII_HANDLE HiiHandle;
};

constinit PUBLISHED_FORM_SET mFormSets[] = {
    {&MAIN_FORMS_FORMSET_GUID, mFormSetTestMain, mFormSetTestMainSize, nullptr},
    {&ADVANCED_FORMS_FORMSET_GUID, mFormSetTestAdvanced, mFormSetTestAdvancedSize, nullptr},
    {&BOOT_FORMS_FORMSET_GUID, mFormSetTestBoot, mFormSetTestBootSize, nullptr},
    {&DYNAMIC_FORMS_FORMSET_GUID, mFormSetTestDynamic, mFormSetTestDynamicSize, nullptr},
    {&HIDDEN_FORMS_FORMSET_GUID, mFormSetTestHidden, mFormSetTestHiddenSize, nullptr},
    {&PLAIN_FORMS_FORMSET_GUID, mFormSetTestPlain, mFormSetTestPlainSize, nullptr},
};

// Compares the GUID's value, not its address, so a caller may pass its own copy.
PUBLISHED_FORM_SET* FindFormSet(const EFI_GUID* Guid) {
  for (PUBLISHED_FORM_SET& formSet : mFormSets)
    if (CompareGuid(formSet.Guid, Guid)) return &formSet;
  return nullptr;
}

// A package list named Guid holding the forms package, then (when given) the string
// packages, then the end package.
EFI_HII_PACKAGE_LIST_HEADER* BuildPackageList(const EFI_GUID* Guid, const UINT8* Forms, UINT32 FormsSize,
                                              const UINT8* Strings, UINT32 StringsSize) {
  constexpr EFI_HII_PACKAGE_HEADER endPackage = {sizeof(EFI_HII_PACKAGE_HEADER), EFI_HII_PACKAGE_END};
  // The length in the list header covers everything, that header and the end package included.
  // With 100 bytes of forms and 50 of strings it is 20 + 100 + 50 + 4 = 174.
  const UINT32 total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + FormsSize + StringsSize + sizeof(endPackage);
  auto* list = static_cast<UINT8*>(AllocatePool(total));
  if (list == nullptr) return nullptr;
  // Built on the stack and copied in bytewise, like the end package: the packages follow one
  // another without padding, so a later one may start at an unaligned address.
  const EFI_HII_PACKAGE_LIST_HEADER header = {*Guid, total};
  UINT8* out = list;
  CopyMem(out, &header, sizeof(header));
  out += sizeof(header);
  CopyMem(out, Forms, FormsSize);
  out += FormsSize;
  // Without strings StringsSize must be 0, because the total and the output position count it
  // either way and the gap would hold uninitialised bytes.
  if (Strings != nullptr) CopyMem(out, Strings, StringsSize);
  out += StringsSize;
  CopyMem(out, &endPackage, sizeof(endPackage));
  return reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list);
}

}  // namespace

EFI_STATUS PublishFormSets(EFI_HANDLE DriverHandle) {
  EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
  if (database == nullptr) return EFI_NOT_FOUND;
  for (PUBLISHED_FORM_SET& formSet : mFormSets) {
    // The list is only a transfer buffer, freed at the end of each pass; the handle stored in the
    // table is what remains.
    PoolPtr<EFI_HII_PACKAGE_LIST_HEADER> list(
        BuildPackageList(formSet.Guid, formSet.Forms, formSet.FormsSize, mFormSetTestStrings, mFormSetTestStringsSize));
    if (!list) return EFI_OUT_OF_RESOURCES;
    const EFI_STATUS status = database->NewPackageList(database, list.Get(), DriverHandle, &formSet.HiiHandle);
    if (EFI_ERROR(status)) return status;
  }
  return EFI_SUCCESS;
}

// Keeps the handle from publishing, so one obtained earlier through GetHiiHandle still names the
// form set after the update. It runs inside the browser's callback for the question that adds a
// statement.
EFI_STATUS UpdateDynamicFormSet() {
  EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
  const PUBLISHED_FORM_SET* formSet = FindFormSet(&DYNAMIC_FORMS_FORMSET_GUID);
  if (database == nullptr || formSet == nullptr || formSet->HiiHandle == nullptr) return EFI_NOT_FOUND;
  // A list of the forms package alone replaces only that package.
  PoolPtr<EFI_HII_PACKAGE_LIST_HEADER> list(BuildPackageList(
      formSet->Guid, mFormSetTestDynamicUpdated, mFormSetTestDynamicUpdatedSize, nullptr, 0));
  if (!list) return EFI_OUT_OF_RESOURCES;
  return database->UpdatePackageList(database, formSet->HiiHandle, list.Get());
}

EFI_HII_HANDLE EFIAPI GetHiiHandle(const EFI_GUID* FormSetGuid) {
  const PUBLISHED_FORM_SET* formSet = FormSetGuid != nullptr ? FindFormSet(FormSetGuid) : nullptr;
  return formSet != nullptr ? formSet->HiiHandle : nullptr;
}
