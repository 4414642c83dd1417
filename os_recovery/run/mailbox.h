// The exchange under the recovery request mailbox: one Communicate call with a 48-byte
// message and an optional data copy, both borrowed from the SMM communication region table.
#pragma once
#include "uefi/uefi.h"

// Buffer and Size both NULL, or both given with *Size non-zero. With data: on success
// min(*Size, returned) bytes are copied back and *Size becomes the returned size; on
// EFI_BUFFER_TOO_SMALL *Size becomes the needed size. Returns the handler's status.
EFI_STATUS RecoveryMailboxExchange(UINT8 Command, VOID* Buffer, UINTN* Size);
