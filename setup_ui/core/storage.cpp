/*
 * Keeps the list of variable stores and maps a form set's store id to a buffer. Creating a store
 * checks and copies the opcode's fields, then either links the form set to a matching store or
 * builds a new one, fills it through storage_request and appends it. Lookups by id walk
 * mStorageList and, inside each store, its links, because an id belongs to a link and not to the
 * store. The list owns its records and their pool strings and buffers until UiReleaseStorage frees
 * them.
 */
#include "setup_ui/core/storage.h"

#include "lib/ascii_string.h"
#include "lib/cxx.h"
#include "lib/list.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/string_convert.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/storage_request.h"

// Points at itself from load on, which is the empty form of this list, so walks and inserts work
// without a set-up call.
LIST_ENTRY mStorageList = {&mStorageList, &mStorageList};

namespace {

// Classes of the setup form sets, whose stores any of them may share.
bool IsSetupClass(UINT16 Class) { return Class == 193 || Class == 194 || Class == 200 || Class == 201; }

UI_STORAGE* StorageOf(LIST_ENTRY* Link) { return ContainerOf(Link, &UI_STORAGE::Link); }
UI_STORAGE_LINK* StorageLinkOf(LIST_ENTRY* Link) { return ContainerOf(Link, &UI_STORAGE_LINK::Link); }

// The opcode's name, NUL-terminated inside the opcode; NULL when it runs past its end.
const CHAR8* VarStoreName(const EFI_IFR_VARSTORE* Op) {
  constexpr UINTN nameOffset = offsetof(EFI_IFR_VARSTORE, Name);
  const UINTN length = Op->Header.Length;
  if (length <= nameOffset) return nullptr;
  const CHAR8* name = reinterpret_cast<const CHAR8*>(Op->Name);
  // The scan is bounded by the bytes left in the opcode. The name starts at byte 22, so a length
  // of 28 leaves 6: "Setup" with its NUL fits, while six characters without a NUL give 6 < 6,
  // which is false, and so NULL.
  return AsciiStrnLenS(name, length - nameOffset) < length - nameOffset ? name : nullptr;
}

UI_STORAGE* FindShareableStorage(const EFI_GUID* Guid, const CHAR16* Name, EFI_HII_HANDLE HiiHandle) {
  for (LIST_ENTRY* node = GetFirstNode(&mStorageList); !IsNull(&mStorageList, node);
       node = GetNextNode(&mStorageList, node)) {
    UI_STORAGE* storage = StorageOf(node);
    if (storage->Name == nullptr || !CompareGuid(&storage->Guid, Guid) || StrCmp(storage->Name, Name) != 0) continue;
    // A store that is not Global is private to the HII handle that created it, so an equal GUID
    // and name from another handle leads to a separate store.
    if (storage->Global || storage->HiiHandle == HiiHandle) return storage;
  }
  return nullptr;
}

EFI_STATUS AddLink(UI_STORAGE* Storage, const UI_STORAGE_FORM_SET* FormSet, UINT16 VarStoreId) {
  auto* link = static_cast<UI_STORAGE_LINK*>(AllocateZeroPool(sizeof(UI_STORAGE_LINK)));
  if (link == nullptr) return EFI_OUT_OF_RESOURCES;
  link->Signature = UI_STORAGE_LINK_SIGNATURE;
  link->Class = FormSet->Class;
  link->VarStoreId = VarStoreId;
  link->HiiHandle = FormSet->HiiHandle;
  link->FormSetGuid = FormSet->FormSetGuid;
  InsertTailList(&Storage->Links, &link->Link);
  return EFI_SUCCESS;
}

// The first store that a form set refers to as VarStoreId: the form set HiiHandle when
// CompareHandle is set, else any; only stores with a buffer when NeedBuffer is set.
UI_STORAGE* FindByVarStoreId(UINT16 VarStoreId, bool CompareHandle, EFI_HII_HANDLE HiiHandle, bool NeedBuffer) {
  for (LIST_ENTRY* node = GetFirstNode(&mStorageList); !IsNull(&mStorageList, node);
       node = GetNextNode(&mStorageList, node)) {
    UI_STORAGE* storage = StorageOf(node);
    // Stores without a buffer are passed over and do not end the search, so a later store with the
    // same id can still match.
    if (NeedBuffer && storage->Buffer == nullptr) continue;
    LIST_ENTRY* links = &storage->Links;
    for (LIST_ENTRY* l = GetFirstNode(links); !IsNull(links, l); l = GetNextNode(links, l)) {
      const UI_STORAGE_LINK* link = StorageLinkOf(l);
      if (link->VarStoreId == VarStoreId && (!CompareHandle || link->HiiHandle == HiiHandle)) return storage;
    }
  }
  return nullptr;
}

// Buffer, configuration strings and values of a new store. Stops at the first allocation
// that fails.
EFI_STATUS FillNewStorage(UI_STORAGE* Storage, const UI_STORAGE_FORM_SET* FormSet) {
  if (Storage->Size == 0) return EFI_SUCCESS;  // nothing to hold, so nothing to ask or submit
  Storage->Buffer = static_cast<UINT8*>(AllocateZeroPool(static_cast<UINTN>(Storage->Size)));
  if (Storage->Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  return UiFillStorageFromDriver(Storage, FormSet->DriverHandle, FormSet->ConfigAccess);
}

}  // namespace

EFI_STATUS UiCreateStorage(const UI_STORAGE_FORM_SET* FormSet, const EFI_IFR_VARSTORE* Op) {
  if (FormSet == nullptr || Op == nullptr || Op->Header.OpCode != EFI_IFR_VARSTORE_OP) return EFI_INVALID_PARAMETER;
  const CHAR8* asciiName = VarStoreName(Op);
  if (asciiName == nullptr) return EFI_INVALID_PARAMETER;
  PoolPtr<CHAR16> name(AsciiStrToUnicodeStrAlloc(asciiName));
  if (!name) return EFI_OUT_OF_RESOURCES;
  // The opcode may sit at any byte of its package.
  EFI_GUID guid;
  CopyMem(&guid, &Op->Guid, sizeof(guid));
  UINT16 varStoreId, size;
  CopyMem(&varStoreId, &Op->VarStoreId, sizeof(varStoreId));
  CopyMem(&size, &Op->Size, sizeof(size));

  // Done before a store is allocated: a match keeps its buffer with the values already in it, and
  // the driver is not asked again. The converted name is then freed by PoolPtr.
  if (UI_STORAGE* shared = FindShareableStorage(&guid, name.Get(), FormSet->HiiHandle))
    return AddLink(shared, FormSet, varStoreId);

  auto* storage = static_cast<UI_STORAGE*>(AllocateZeroPool(sizeof(UI_STORAGE)));
  if (storage == nullptr) return EFI_OUT_OF_RESOURCES;
  storage->Signature = UI_STORAGE_SIGNATURE;
  storage->Guid = guid;
  storage->Size = size;
  storage->HiiHandle = FormSet->HiiHandle;
  // The creator's class decides this once; form sets linked later do not change it.
  storage->Global = IsSetupClass(FormSet->Class);
  // The store takes the string over from PoolPtr, which would otherwise free it on return.
  storage->Name = name.Release();
  InitializeListHead(&storage->Links);
  const EFI_STATUS filled = FillNewStorage(storage, FormSet);
  const EFI_STATUS linked = AddLink(storage, FormSet, varStoreId);
  // Inserted even when filling or linking failed, so UiReleaseStorage can reach the record; of two
  // errors the filling one is returned.
  InsertTailList(&mStorageList, &storage->Link);
  return EFI_ERROR(filled) ? filled : linked;
}

UINT8* EFIAPI UiFindStorageBuffer(UINT16 VarStoreId, EFI_HII_HANDLE HiiHandle, UINT64* Size) {
  const UI_STORAGE* storage = FindByVarStoreId(VarStoreId, true, HiiHandle, true);
  if (storage == nullptr) return nullptr;
  if (Size != nullptr) *Size = storage->Size;
  return storage->Buffer;
}

EFI_STATUS UiGetStorageName(UINT16 VarStoreId, CHAR16** Name, EFI_GUID* Guid) {
  if (Name == nullptr || Guid == nullptr || *Name != nullptr) return EFI_INVALID_PARAMETER;
  // No handle is compared, so when two form sets use id 1 for different stores, the one created
  // first wins.
  const UI_STORAGE* storage = FindByVarStoreId(VarStoreId, false, nullptr, false);
  if (storage == nullptr || storage->Name == nullptr) return EFI_NOT_FOUND;
  *Name = static_cast<CHAR16*>(AllocateCopyPool(StrSize(storage->Name), storage->Name));
  if (*Name == nullptr) return EFI_OUT_OF_RESOURCES;
  *Guid = storage->Guid;
  return EFI_SUCCESS;
}

BOOLEAN UiStorageMaySubmit(const UI_STORAGE* Storage) {
  return Storage != nullptr && Storage->ConfigAccess != nullptr && Storage->ConfigRequest != nullptr &&
         Storage->Buffer != nullptr && Storage->FilledByDriver;
}

VOID UiReleaseStorage() {
  while (!IsListEmpty(&mStorageList)) {
    UI_STORAGE* storage = StorageOf(GetFirstNode(&mStorageList));
    RemoveEntryList(&storage->Link);
    while (!IsListEmpty(&storage->Links)) {
      UI_STORAGE_LINK* link = StorageLinkOf(GetFirstNode(&storage->Links));
      RemoveEntryList(&link->Link);
      FreePool(link);
    }
    FreePool(storage->Name);
    FreePool(storage->Buffer);
    FreePool(storage->ConfigRequest);
    FreePool(storage->ConfigHdr);
    FreePool(storage);
  }
  InitializeListHead(&mStorageList);
}
