// CHAR16 string routines. Lengths count characters without the terminator; sizes count
// bytes with it; DestMax counts characters with the terminator. The bounded copy and
// concatenate routines leave Destination unchanged on failure and return
// EFI_INVALID_PARAMETER (NULL, DestMax 0 or over 1,000,000, Destination unterminated),
// EFI_BUFFER_TOO_SMALL or EFI_ACCESS_DENIED (overlapping ranges).
#pragma once
#include "uefi/base.h"

UINTN StrLen(const CHAR16* String);
UINTN StrSize(const CHAR16* String);
// Length, looking at no more than MaxSize characters (MaxSize when no terminator is seen).
UINTN StrnLenS(const CHAR16* String, UINTN MaxSize);
// Size in bytes including the terminator, looking at no more than MaxSize characters
// ((MaxSize + 1) characters when no terminator is seen; 0 for MaxSize 0).
UINTN StrnSizeS(const CHAR16* String, UINTN MaxSize);

INTN StrCmp(const CHAR16* FirstString, const CHAR16* SecondString);
INTN StrnCmp(const CHAR16* FirstString, const CHAR16* SecondString, UINTN Length);
// Case-insensitive for the ASCII letters.
INTN StriCmp(const CHAR16* FirstString, const CHAR16* SecondString);

EFI_STATUS StrCpyS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source);
EFI_STATUS StrnCpyS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source, UINTN Length);
EFI_STATUS StrCatS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source);
EFI_STATUS StrnCatS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source, UINTN Length);

// First occurrence of SearchString in String; String itself for an empty SearchString.
CHAR16* StrStr(const CHAR16* String, const CHAR16* SearchString);
CHAR16 CharToUpper(CHAR16 Char);

// Number parsing: leading blanks and tabs are skipped, parsing stops at the first
// character that is not a digit; hexadecimal accepts a "0x" prefix. No digits gives 0.
// The S forms return EFI_UNSUPPORTED on overflow (with the maximum stored) and
// EFI_INVALID_PARAMETER for NULL; the others return the maximum on overflow.
EFI_STATUS StrDecimalToUintnS(const CHAR16* String, CHAR16** EndPointer, UINTN* Data);
EFI_STATUS StrDecimalToUint64S(const CHAR16* String, CHAR16** EndPointer, UINT64* Data);
EFI_STATUS StrHexToUintnS(const CHAR16* String, CHAR16** EndPointer, UINTN* Data);
EFI_STATUS StrHexToUint64S(const CHAR16* String, CHAR16** EndPointer, UINT64* Data);
UINTN StrDecimalToUintn(const CHAR16* String);
UINT64 StrDecimalToUint64(const CHAR16* String);
UINTN StrHexToUintn(const CHAR16* String);
UINT64 StrHexToUint64(const CHAR16* String);
