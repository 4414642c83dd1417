// The variable-store registry of the setup UI: one in-memory buffer per distinct variable
// store of the loaded form sets, filled from the owning driver when the store is created,
// edited by the statement classes and submitted by the save step.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/ifr.h"
#include "uefi/protocol/hii_config_access.h"

constexpr UINT32 UI_STORAGE_SIGNATURE = 0x54534C56;       // "VLST"
constexpr UINT32 UI_STORAGE_LINK_SIGNATURE = 0x44495646;  // "FVID"

struct UI_STORAGE {
  UINT32 Signature;
  LIST_ENTRY Link;  // in mStorageList
  EFI_GUID Guid;
  CHAR16* Name;  // converted from the opcode's ASCII name
  UINT64 Size;   // bytes of Buffer
  UINT8* Buffer;  // current values; zeroed when created
  EFI_HII_CONFIG_ACCESS_PROTOCOL* ConfigAccess;  // of the form set that created the store; may be NULL
  CHAR16* ConfigRequest;  // ConfigHdr + "&OFFSET=0&WIDTH=<size in lower-case hex>"; NULL: never submitted
  CHAR16* ConfigHdr;      // "GUID=...&NAME=...&PATH=..." of the store and the form set's driver handle
  BOOLEAN Global;  // shared with every form set that declares the same GUID and name
  // TRUE once Buffer holds the values the driver returned. A store whose ExtractConfig failed,
  // or whose answer could not be read, holds zeros the driver never gave and is never submitted.
  BOOLEAN FilledByDriver;
  EFI_HII_HANDLE HiiHandle;  // of the form set that created the store
  LIST_ENTRY Links;          // UI_STORAGE_LINK records, one per form set that uses the store
};

struct UI_STORAGE_LINK {
  UINT32 Signature;
  LIST_ENTRY Link;  // in the store's Links
  UINT16 Class;
  UINT16 VarStoreId;  // the id under which this form set refers to the store
  EFI_HII_HANDLE HiiHandle;
  EFI_GUID FormSetGuid;
};

// What the registry reads of the form set whose VARSTORE opcode it is handed.
struct UI_STORAGE_FORM_SET {
  EFI_HII_HANDLE HiiHandle;
  UINT16 Class;  // from the form set's class extension
  EFI_GUID FormSetGuid;
  EFI_HANDLE DriverHandle;  // of the package list; its device path is the stores' PATH
  EFI_HII_CONFIG_ACCESS_PROTOCOL* ConfigAccess;  // on DriverHandle, or NULL
};

// UI_STORAGE records in creation order. Empty at load.
extern LIST_ENTRY mStorageList;

// Registers the store of a VARSTORE opcode for FormSet: links the form set to an existing
// store of the same GUID and name (one that is Global or belongs to the same HII handle), or
// creates the store and fills it through the form set's ExtractConfig. EFI_INVALID_PARAMETER
// for a missing argument, or an opcode that is not a VARSTORE or whose name does not end
// inside it; EFI_OUT_OF_RESOURCES when an allocation fails (a record already made stays
// linked). A store its driver does not answer keeps a zeroed buffer and EFI_SUCCESS; a store
// of no bytes gets neither buffer nor request.
EFI_STATUS UiCreateStorage(const UI_STORAGE_FORM_SET* FormSet, const EFI_IFR_VARSTORE* Op);

// The buffer of the first store that form set HiiHandle refers to as VarStoreId; *Size
// (optional) receives its size. NULL when there is none.
UINT8* EFIAPI UiFindStorageBuffer(UINT16 VarStoreId, EFI_HII_HANDLE HiiHandle, UINT64* Size);

// Name (a pool copy the caller frees; *Name must be NULL on entry) and GUID of the first store
// any form set refers to as VarStoreId. EFI_INVALID_PARAMETER without Name or Guid or with
// *Name set, EFI_NOT_FOUND when no store matches, EFI_OUT_OF_RESOURCES when the copy fails.
EFI_STATUS UiGetStorageName(UINT16 VarStoreId, CHAR16** Name, EFI_GUID* Guid);

// TRUE when the save step may send Storage to its driver: it has a driver, a request, and
// values that came from that driver.
BOOLEAN UiStorageMaySubmit(const UI_STORAGE* Storage);

// Frees every store with its links, name, buffer, request and header, and empties the list.
VOID UiReleaseStorage();
