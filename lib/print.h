// The print formatter. Format specifiers: %[flags][width][.precision][l|L]type
//   flags:  '-' left-align, '0' pad numbers with zeros, '+' sign, ' ' blank for the sign,
//           ',' thousands separators (decimal); width and precision may be '*' (an int)
//   types:  d (int, or INT64 with l/L), u (unsigned), x / X (upper-case hex; X pads with
//           zeros to the width), p (pointer), c (a CHAR16 passed as int), s (CHAR16*), a (CHAR8*),
//           g (EFI_GUID*, 8-4-4-4-12 upper-case hex), t (EFI_TIME*, "mm/dd/yyyy  hh:mm"),
//           r (EFI_STATUS, "Success", "Not Found", ...), % (a percent sign)
// %s is a CHAR16 string and %a a CHAR8 string in every variant. Without l/L the integer
// types read an int; %lx, %ld, %Lx read 64 bits. Precision limits the characters taken
// from a string and sets the minimum digits of a number. Unknown specifiers are copied.
//
// Output is truncated to the buffer and always terminated (BufferSize > 0). BufferSize is
// in bytes. The result is the number of characters written, without the terminator.
#pragma once
#include <stdarg.h>

#include "uefi/base.h"

UINTN UnicodeSPrint(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, ...);
UINTN UnicodeVSPrint(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, va_list Marker);
UINTN UnicodeSPrintAsciiFormat(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, ...);
UINTN UnicodeVSPrintAsciiFormat(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString,
                                va_list Marker);
UINTN AsciiSPrint(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, ...);
UINTN AsciiVSPrint(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, va_list Marker);
UINTN AsciiSPrintUnicodeFormat(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, ...);
UINTN AsciiVSPrintUnicodeFormat(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString,
                                va_list Marker);

// Characters the formatted text needs, without the terminator.
UINTN SPrintLength(const CHAR16* FormatString, va_list Marker);
UINTN SPrintLengthAsciiFormat(const CHAR8* FormatString, va_list Marker);

// A new pool string: String (may be NULL) followed by the formatted text. String is not
// freed. NULL when out of memory.
CHAR16* CatSPrint(const CHAR16* String, const CHAR16* FormatString, ...);

// Value-to-text flags.
constexpr UINTN LEFT_JUSTIFY = 0x01;
constexpr UINTN COMMA_TYPE = 0x08;
constexpr UINTN PREFIX_ZERO = 0x20;
constexpr UINTN RADIX_HEX = 0x80;  // upper-case hex of the value taken as unsigned

// Writes Value as decimal (signed) or hex, at least Width characters (Width < 38).
// BufferSize is in bytes. EFI_INVALID_PARAMETER for NULL, unknown flags, COMMA_TYPE with
// RADIX_HEX or a Width too large; EFI_BUFFER_TOO_SMALL when the text does not fit.
EFI_STATUS UnicodeValueToStringS(CHAR16* Buffer, UINTN BufferSize, UINTN Flags, INT64 Value, UINTN Width);
EFI_STATUS AsciiValueToStringS(CHAR8* Buffer, UINTN BufferSize, UINTN Flags, INT64 Value, UINTN Width);
