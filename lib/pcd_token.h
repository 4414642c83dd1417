// Whether the platform's PCD database defines a token. A real PCD service treats a token it
// does not know as a caller's fault (an assertion, a value read past its tables), so a driver
// asks before it reads or writes a PCD that belongs to a platform which may not have it.
#pragma once
#include "uefi/protocol/pcd.h"

// TRUE when Token is among the tokens of token space Guid (NULL: the default space).
BOOLEAN PcdTokenDefined(EFI_PCD_PROTOCOL* Pcd, const EFI_GUID* Guid, UINTN Token);
// TRUE when Token is a boolean (one-byte) token of token space Guid (NULL: the default
// space): a default-space number of another platform's database may name another PCD.
BOOLEAN PcdBooleanDefined(EFI_PCD_PROTOCOL* Pcd, const EFI_GUID* Guid, UINTN Token);
// The same through the token-number PCD protocol, for a token of the default space.
BOOLEAN PcdBooleanDefined(PCD_PROTOCOL* Pcd, UINTN Token);
