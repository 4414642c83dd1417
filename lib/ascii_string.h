// CHAR8 string routines, with the same conventions as the CHAR16 ones (unicode_string.h).
#pragma once
#include "uefi/base.h"

// This routine and AsciiStrSize take no limit, so String must be terminated. The two S forms below
// take MaxSize for text whose end is not certain.
UINTN AsciiStrLen(const CHAR8* String);
UINTN AsciiStrSize(const CHAR8* String);
UINTN AsciiStrnLenS(const CHAR8* String, UINTN MaxSize);
UINTN AsciiStrnSizeS(const CHAR8* String, UINTN MaxSize);

INTN AsciiStrCmp(const CHAR8* FirstString, const CHAR8* SecondString);
INTN AsciiStrnCmp(const CHAR8* FirstString, const CHAR8* SecondString, UINTN Length);
INTN AsciiStriCmp(const CHAR8* FirstString, const CHAR8* SecondString);

EFI_STATUS AsciiStrCpyS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source);
EFI_STATUS AsciiStrnCpyS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source, UINTN Length);
EFI_STATUS AsciiStrCatS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source);
EFI_STATUS AsciiStrnCatS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source, UINTN Length);

// Takes a const string but returns a plain pointer, so the type no longer protects read-only text
// from being written through the result.
CHAR8* AsciiStrStr(const CHAR8* String, const CHAR8* SearchString);
CHAR8 AsciiCharToUpper(CHAR8 Char);

// The S forms keep status and number apart: the EFI_STATUS is returned and the number goes through
// Data.
EFI_STATUS AsciiStrDecimalToUintnS(const CHAR8* String, CHAR8** EndPointer, UINTN* Data);
EFI_STATUS AsciiStrDecimalToUint64S(const CHAR8* String, CHAR8** EndPointer, UINT64* Data);
EFI_STATUS AsciiStrHexToUintnS(const CHAR8* String, CHAR8** EndPointer, UINTN* Data);
EFI_STATUS AsciiStrHexToUint64S(const CHAR8* String, CHAR8** EndPointer, UINT64* Data);
// The plain forms return only the number, so a caller that must tell a real 0 from bad input needs
// the S forms.
UINTN AsciiStrDecimalToUintn(const CHAR8* String);
UINT64 AsciiStrDecimalToUint64(const CHAR8* String);
UINTN AsciiStrHexToUintn(const CHAR8* String);
UINT64 AsciiStrHexToUint64(const CHAR8* String);
