// Conversions between CHAR8 and CHAR16 strings. DestMax counts characters with the
// terminator. Destination is left unchanged on failure. CHAR16 to CHAR8 accepts only
// characters below 0x100; any other gives EFI_INVALID_PARAMETER rather than a truncated
// character.
#pragma once
#include "uefi/base.h"

EFI_STATUS AsciiStrToUnicodeStrS(const CHAR8* Source, CHAR16* Destination, UINTN DestMax);
// Converts at most Length characters; *DestinationLength (optional) receives the count.
EFI_STATUS AsciiStrnToUnicodeStrS(const CHAR8* Source, UINTN Length, CHAR16* Destination, UINTN DestMax,
                                  UINTN* DestinationLength);
EFI_STATUS UnicodeStrToAsciiStrS(const CHAR16* Source, CHAR8* Destination, UINTN DestMax);
EFI_STATUS UnicodeStrnToAsciiStrS(const CHAR16* Source, UINTN Length, CHAR8* Destination, UINTN DestMax,
                                  UINTN* DestinationLength);

// Newly allocated converted copies (pool); NULL on failure.
CHAR16* AsciiStrToUnicodeStrAlloc(const CHAR8* Source);
CHAR8* UnicodeStrToAsciiStrAlloc(const CHAR16* Source);
