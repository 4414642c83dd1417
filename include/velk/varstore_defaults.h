// Default images of the buffer variable stores of a form set, as the form compiler emits them
// (velk-vfrc --defaults): one record per store and default store. The platform creates its
// setup variables from them and applies them as factory defaults.
#pragma once
#include "uefi/hii_package.h"
#include "uefi/uefi.h"

struct VARSTORE_DEFAULT_IMAGE {
  const CHAR16* Name;       // the store's (variable's) name
  EFI_GUID Guid;            // the store's (variable's) GUID
  EFI_DEFAULT_ID DefaultId; // 0 standard, 1 manufacturing, ...
  UINT16 Size;              // bytes of the store
  const UINT8* Bytes;       // the default image: the questions' defaults, zero elsewhere
  const UINT8* Given;       // per byte: 1 when a question of the form set gives it a default
};

struct VARSTORE_DEFAULT_IMAGES {
  UINTN Count;
  const VARSTORE_DEFAULT_IMAGE* Images;
};
