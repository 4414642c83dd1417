// Reading UEFI variables into pool buffers.
#pragma once
#include "uefi/base.h"

// Reads variable (Name, Guid) into a new pool buffer *Value (NULL on entry) of *Size bytes
// (Size optional). Failures leave *Value NULL and return the service's status.
EFI_STATUS GetVariable2(const CHAR16* Name, const EFI_GUID* Guid, VOID** Value, UINTN* Size);
// The same in the EFI global-variable namespace ("PlatformLang", "BootOrder", ...).
EFI_STATUS GetEfiGlobalVariable2(const CHAR16* Name, VOID** Value, UINTN* Size);
