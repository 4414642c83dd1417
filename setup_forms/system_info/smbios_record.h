// Reading SMBIOS records: formatted-area fields (absent when the record is too short to hold
// them) and the strings that follow the formatted area.
#pragma once
#include "uefi/protocol/smbios.h"

// Field readers: FALSE when the formatted area ends before the field does.
BOOLEAN SmbiosByte(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT8* Value);
BOOLEAN SmbiosWord(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT16* Value);
BOOLEAN SmbiosDword(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT32* Value);
BOOLEAN SmbiosQword(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset, UINT64* Value);

// String Number (1-based) after the formatted area as a new CHAR8 pointer into the record;
// "" for number 0; NULL when the record has no such string.
const CHAR8* SmbiosAsciiString(const EFI_SMBIOS_TABLE_HEADER* Record, UINT8 Number);

// The string named by the string-number byte at Offset, as a new pool CHAR16 string; "" for
// string number 0; NULL when the field or the string is missing or out of memory.
CHAR16* SmbiosFieldString(const EFI_SMBIOS_TABLE_HEADER* Record, UINTN Offset);
