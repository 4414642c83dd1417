// Failed writes of the boot variables are reported as a status code that carries what was
// written, so that the platform's event log shows which variable could not be stored.
#pragma once
#include "uefi/protocol/status_code.h"
#include "uefi/uefi.h"

constexpr EFI_STATUS_CODE_VALUE BOOT_VARIABLE_WRITE_ERROR = 0x03058002;

#pragma pack(push, 1)
// Extended data of the report, followed by the name (with its terminator) and the data.
struct BOOT_VARIABLE_WRITE_FAILURE {
  EFI_GUID Guid;
  UINT64 NameSize;  // bytes
  UINT64 DataSize;
  EFI_STATUS SetStatus;
  UINT32 Attributes;
};
#pragma pack(pop)
static_assert(sizeof(BOOT_VARIABLE_WRITE_FAILURE) == 44);

// SetVariable with the report on failure; returns the SetVariable status.
EFI_STATUS SetBootVariable(const CHAR16* Name, const EFI_GUID* Guid, UINT32 Attributes, UINTN Size, const VOID* Data);
