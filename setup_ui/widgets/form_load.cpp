// Finding the setup form sets in the HII database and loading them.
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "setup_ui/widgets/form_set.h"
#include "setup_ui/widgets/form_updates.h"
#include "uefi/ifr.h"
#include "velk/setup_form_classes.h"

namespace {

constexpr UINT32 CLASS_VALUE_OFFSET = offsetof(EFI_IFR_GUID_CLASS, Class);
constexpr UINT32 SUBCLASS_VALUE_OFFSET = offsetof(EFI_IFR_GUID_SUBCLASS, SubClass);

bool IsShownClass(UINT16 Class) {
  for (UINT16 shown : VELK_SETUP_FORM_SET_CLASSES) {
    if (Class == shown) return true;
  }
  return false;
}

// What a FORMS package says of its form set.
struct FormSetIdentity {
  bool HasFormSet;
  bool HasClass;
  bool HasSubClass;
  EFI_GUID Guid;
  EFI_STRING_ID TitleId;
  UINT16 Class;
  UINT16 SubClass;  // 0 when the form set gives none
};

FormSetIdentity Identify(const UINT8* Package, UINT32 Length) {
  FormSetIdentity identity = {};
  for (UINT32 at = sizeof(EFI_HII_PACKAGE_HEADER); at + sizeof(EFI_IFR_OP_HEADER) <= Length;) {
    const UINT8* opcode = Package + at;
    const UINT32 opLength = opcode[1] & EFI_IFR_LENGTH_MASK;
    if (opLength == 0 || at + opLength > Length) break;
    if (opcode[0] == EFI_IFR_FORM_SET_OP && opLength >= offsetof(EFI_IFR_FORM_SET, Help) && !identity.HasFormSet) {
      identity.HasFormSet = true;
      CopyMem(&identity.Guid, opcode + offsetof(EFI_IFR_FORM_SET, Guid), sizeof(EFI_GUID));
      CopyMem(&identity.TitleId, opcode + offsetof(EFI_IFR_FORM_SET, FormSetTitle), sizeof(EFI_STRING_ID));
    } else if (opcode[0] == EFI_IFR_GUID_OP && opLength >= sizeof(EFI_IFR_GUID_CLASS)) {
      EFI_GUID guid;
      CopyMem(&guid, opcode + offsetof(EFI_IFR_GUID_CLASS, Guid), sizeof(guid));
      const UINT8 extension = opcode[offsetof(EFI_IFR_GUID_CLASS, ExtendOpCode)];
      if (guid == EFI_IFR_TIANO_GUID && extension == EFI_IFR_EXTEND_OP_CLASS && !identity.HasClass) {
        identity.HasClass = true;
        CopyMem(&identity.Class, opcode + CLASS_VALUE_OFFSET, sizeof(UINT16));
      } else if (guid == EFI_IFR_TIANO_GUID && extension == EFI_IFR_EXTEND_OP_SUBCLASS && !identity.HasSubClass) {
        identity.HasSubClass = true;
        CopyMem(&identity.SubClass, opcode + SUBCLASS_VALUE_OFFSET, sizeof(UINT16));
      }
    }
    if (identity.HasFormSet && identity.HasClass && identity.HasSubClass) break;
    at += opLength;
  }
  return identity;
}

// A record for an accepted FORMS package, with its own copy of the package.
UI_FORM_SET* NewFormSet(EFI_HII_DATABASE_PROTOCOL* Database, EFI_HII_HANDLE HiiHandle, const UINT8* Package,
                        UINT32 Length, const FormSetIdentity& Identity) {
  auto* formSet = static_cast<UI_FORM_SET*>(AllocateZeroPool(sizeof(UI_FORM_SET)));
  if (formSet == nullptr) return nullptr;
  formSet->Package = static_cast<UINT8*>(AllocateCopyPool(Length, Package));
  if (formSet->Package == nullptr) {
    FreePool(formSet);
    return nullptr;
  }
  formSet->PackageLength = Length;
  formSet->HiiHandle = HiiHandle;
  formSet->Class = Identity.Class;
  formSet->SubClass = Identity.SubClass;
  formSet->Guid = Identity.Guid;
  formSet->TitleId = Identity.TitleId;
  formSet->Title = HiiGetString(HiiHandle, Identity.TitleId, nullptr);
  if (EFI_ERROR(Database->GetPackageListHandle(Database, HiiHandle, &formSet->DriverHandle))) {
    formSet->DriverHandle = nullptr;
  }
  VOID* access = nullptr;
  if (formSet->DriverHandle != nullptr &&
      !EFI_ERROR(gBS->HandleProtocol(formSet->DriverHandle, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access))) {
    formSet->ConfigAccess = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL*>(access);
  }
  return formSet;
}

// Adds the accepted form sets of one package list to FormSets.
EFI_STATUS CollectFromList(EFI_HII_DATABASE_PROTOCOL* Database, EFI_HII_HANDLE HiiHandle, UI_FORM_SET** FormSets,
                           UINT32* Count) {
  UINTN size = 0;
  EFI_HII_PACKAGE_LIST_HEADER probe;
  // Called with size 0 to learn the needed size, so EFI_BUFFER_TOO_SMALL is the expected answer.
  // Plain success means there is nothing to collect; any other error is passed on and ends the
  // load.
  EFI_STATUS status = Database->ExportPackageLists(Database, HiiHandle, &size, &probe);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_SUCCESS;
  // The exported list is freed on every return, which is why each accepted form set needs its own
  // copy of the package.
  PoolPtr<UINT8> list(static_cast<UINT8*>(AllocatePool(size)));
  if (!list) return EFI_OUT_OF_RESOURCES;
  status = Database->ExportPackageLists(Database, HiiHandle, &size,
                                        reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.Get()));
  if (EFI_ERROR(status)) return status;
  for (UINTN at = sizeof(EFI_HII_PACKAGE_LIST_HEADER); at + sizeof(EFI_HII_PACKAGE_HEADER) <= size;) {
    EFI_HII_PACKAGE_HEADER header;
    CopyMem(&header, list.Get() + at, sizeof(header));
    // A length below the header's own size could not move the walk past the header, so it ends the
    // list just as the end package does.
    if (header.Length < sizeof(header) || header.Type == EFI_HII_PACKAGE_END || at + header.Length > size) break;
    // Once UI_MAX_FORM_SETS are held, further packages are passed over without an error.
    if (header.Type == EFI_HII_PACKAGE_FORMS && header.Length > sizeof(header) && *Count < UI_MAX_FORM_SETS) {
      const UINT8* package = list.Get() + at;
      const FormSetIdentity identity = Identify(package, header.Length);
      if (identity.HasFormSet && identity.HasClass && IsShownClass(identity.Class)) {
        UI_FORM_SET* formSet = NewFormSet(Database, HiiHandle, package, header.Length, identity);
        // Form sets added earlier stay counted in FormSets; UiLoadFormSets releases them when it
        // sees the error.
        if (formSet == nullptr) return EFI_OUT_OF_RESOURCES;
        FormSets[(*Count)++] = formSet;
      }
    }
    at += header.Length;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS UiLoadFormSets() {
  UiReleaseFormSets();
  EFI_HII_DATABASE_PROTOCOL* database = HiiDatabase();
  if (database == nullptr) return EFI_NOT_FOUND;
  UiRegisterFormUpdates(database);
  PoolPtr<EFI_HII_HANDLE> handles(HiiGetHiiHandles(nullptr));
  if (!handles) return EFI_NOT_FOUND;
  auto* formSets = static_cast<UI_FORM_SET**>(AllocateZeroPool(UI_MAX_FORM_SETS * sizeof(UI_FORM_SET*)));
  if (formSets == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT32 count = 0;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; handles[i] != nullptr && !EFI_ERROR(status); ++i) {
    status = CollectFromList(database, handles[i], formSets, &count);
  }
  mFormSets = formSets;
  mFormSetCount = count;
  if (EFI_ERROR(status)) {
    UiReleaseFormSets();
    return status;
  }
  if (count == 0) {
    UiReleaseFormSets();
    return EFI_NOT_FOUND;
  }
  // A form set that does not compile whole keeps the forms finished before the fault; one
  // that ran out of memory fails the load.
  for (UINT32 i = 0; i < count; ++i) {
    if (UiParseFormSet(formSets[i]) == EFI_OUT_OF_RESOURCES) {
      UiReleaseFormSets();
      return EFI_OUT_OF_RESOURCES;
    }
  }
  return EFI_SUCCESS;
}
