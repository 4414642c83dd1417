// The MATCH opcode: a form set's string tested against a wildcard pattern of the same form
// set through EFI_UNICODE_COLLATION_PROTOCOL (the current variant, located once).
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"

// 1 when string StringId matches pattern PatternId (both of HiiHandle, in the platform
// language); 0 when it does not, when a string is missing or when no collation protocol
// is installed.
UINT64 UiMatchStrings(EFI_HII_HANDLE HiiHandle, UINT64 StringId, UINT64 PatternId);
