/*
 * Binds the shared string templates to CHAR16; the loops and nearly all checks live there, and the
 * functions here choose the arguments. An unbounded call passes the largest UINTN as its length,
 * so the terminator or the destination size stops it. The number parsers take their overflow limit
 * from the type of the result, and the forms without a status drop it and return just the value.
 */
#include "lib/unicode_string.h"

#include "lib/string_impl.h"

using namespace velk;

UINTN StrLen(const CHAR16* String) { return str::Length(String); }
// NULL gives 0, but an empty string gives 2 for its terminator.
UINTN StrSize(const CHAR16* String) { return String == nullptr ? 0 : (str::Length(String) + 1) * sizeof(CHAR16); }
UINTN StrnLenS(const CHAR16* String, UINTN MaxSize) { return str::LengthBounded(String, MaxSize); }
UINTN StrnSizeS(const CHAR16* String, UINTN MaxSize) {
  if (String == nullptr || MaxSize == 0) return 0;
  // With MaxSize 3, both "abc" and "abcdef" give (3 + 1) * 2 = 8 bytes.
  return (str::LengthBounded(String, MaxSize) + 1) * sizeof(CHAR16);
}
// NULL compares as an empty string. The result is the difference of the first unequal characters,
// so "ab" against "ad" gives -2.
INTN StrCmp(const CHAR16* FirstString, const CHAR16* SecondString) {
  return str::CompareN(FirstString, SecondString, ~static_cast<UINTN>(0));
}
INTN StrnCmp(const CHAR16* FirstString, const CHAR16* SecondString, UINTN Length) {
  return str::CompareN(FirstString, SecondString, Length);
}
// Letters are folded to upper case, which affects order: '_' (0x5F) sorts after 'a' here but
// before it in StrCmp.
INTN StriCmp(const CHAR16* FirstString, const CHAR16* SecondString) { return str::CompareNoCase(FirstString, SecondString); }
EFI_STATUS StrCpyS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source) {
  return str::CopyN(Destination, DestMax, Source, ~static_cast<UINTN>(0));
}
// Length may shorten the copy, DestMax may not: 3 characters of "abcdef" need DestMax 4, and
// DestMax 3 gives EFI_BUFFER_TOO_SMALL.
EFI_STATUS StrnCpyS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source, UINTN Length) {
  return str::CopyN(Destination, DestMax, Source, Length);
}
// DestMax is the whole buffer, not the room left. With "ab" in a buffer of 5, "cd" fits with its
// terminator and "cde" is refused.
EFI_STATUS StrCatS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source) {
  return str::CatN(Destination, DestMax, Source, ~static_cast<UINTN>(0));
}
EFI_STATUS StrnCatS(CHAR16* Destination, UINTN DestMax, const CHAR16* Source, UINTN Length) {
  return str::CatN(Destination, DestMax, Source, Length);
}
CHAR16* StrStr(const CHAR16* String, const CHAR16* SearchString) { return str::Find(String, SearchString); }
CHAR16 CharToUpper(CHAR16 Char) { return str::ToUpper(Char); }
// After an overflow EndPointer is left on the digit that did not fit.
EFI_STATUS StrDecimalToUintnS(const CHAR16* String, CHAR16** EndPointer, UINTN* Data) {
  return str::ParseDecimal(String, EndPointer, Data);
}
EFI_STATUS StrDecimalToUint64S(const CHAR16* String, CHAR16** EndPointer, UINT64* Data) {
  return str::ParseDecimal(String, EndPointer, Data);
}
// "0x1F" gives 31, while "x1F" gives 0 with EndPointer at the start of String.
EFI_STATUS StrHexToUintnS(const CHAR16* String, CHAR16** EndPointer, UINTN* Data) {
  return str::ParseHex(String, EndPointer, Data);
}
EFI_STATUS StrHexToUint64S(const CHAR16* String, CHAR16** EndPointer, UINT64* Data) {
  return str::ParseHex(String, EndPointer, Data);
}
UINTN StrDecimalToUintn(const CHAR16* String) {
  // A NULL String returns this 0, because the parser then stores nothing.
  UINTN value = 0;
  str::ParseDecimal(String, static_cast<CHAR16**>(nullptr), &value);
  return value;
}
UINT64 StrDecimalToUint64(const CHAR16* String) {
  UINT64 value = 0;
  str::ParseDecimal(String, static_cast<CHAR16**>(nullptr), &value);
  return value;
}
UINTN StrHexToUintn(const CHAR16* String) {
  UINTN value = 0;
  str::ParseHex(String, static_cast<CHAR16**>(nullptr), &value);
  return value;
}
UINT64 StrHexToUint64(const CHAR16* String) {
  UINT64 value = 0;
  str::ParseHex(String, static_cast<CHAR16**>(nullptr), &value);
  return value;
}
