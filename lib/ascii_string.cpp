/*
 * Thin CHAR8 wrappers that hand the scanning, copying and parsing to the shared str:: routines.
 * Unbounded calls reuse the counted routines with the largest possible limit, size calls add the
 * terminator to a length, and the plain number conversions drop the status that their S forms
 * return. No state is kept between calls.
 */
#include "lib/ascii_string.h"

#include "lib/string_impl.h"

using namespace velk;

UINTN AsciiStrLen(const CHAR8* String) { return str::Length(String); }
// Null gives 0 but an empty string gives 1, since the terminator counts; "abc" gives 4.
UINTN AsciiStrSize(const CHAR8* String) { return String == nullptr ? 0 : (str::Length(String) + 1) * sizeof(CHAR8); }
UINTN AsciiStrnLenS(const CHAR8* String, UINTN MaxSize) { return str::LengthBounded(String, MaxSize); }
UINTN AsciiStrnSizeS(const CHAR8* String, UINTN MaxSize) {
  // Without this test a zero MaxSize would still yield at least 1 from the addition below.
  if (String == nullptr || MaxSize == 0) return 0;
  return (str::LengthBounded(String, MaxSize) + 1) * sizeof(CHAR8);
}
INTN AsciiStrCmp(const CHAR8* FirstString, const CHAR8* SecondString) {
  // All bits set is the largest UINTN, so the count is out of practical reach and the strings
  // themselves end the comparison.
  return str::CompareN(FirstString, SecondString, ~static_cast<UINTN>(0));
}
INTN AsciiStrnCmp(const CHAR8* FirstString, const CHAR8* SecondString, UINTN Length) {
  return str::CompareN(FirstString, SecondString, Length);
}
INTN AsciiStriCmp(const CHAR8* FirstString, const CHAR8* SecondString) { return str::CompareNoCase(FirstString, SecondString); }
EFI_STATUS AsciiStrCpyS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source) {
  // Only the source count is unlimited here; DestMax is still passed on as the destination's
  // bound.
  return str::CopyN(Destination, DestMax, Source, ~static_cast<UINTN>(0));
}
EFI_STATUS AsciiStrnCpyS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source, UINTN Length) {
  return str::CopyN(Destination, DestMax, Source, Length);
}
EFI_STATUS AsciiStrCatS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source) {
  return str::CatN(Destination, DestMax, Source, ~static_cast<UINTN>(0));
}
EFI_STATUS AsciiStrnCatS(CHAR8* Destination, UINTN DestMax, const CHAR8* Source, UINTN Length) {
  return str::CatN(Destination, DestMax, Source, Length);
}
CHAR8* AsciiStrStr(const CHAR8* String, const CHAR8* SearchString) { return str::Find(String, SearchString); }
CHAR8 AsciiCharToUpper(CHAR8 Char) { return str::ToUpper(Char); }
EFI_STATUS AsciiStrDecimalToUintnS(const CHAR8* String, CHAR8** EndPointer, UINTN* Data) {
  // The type of Data selects the result width, so the UINTN and UINT64 forms share one parser.
  return str::ParseDecimal(String, EndPointer, Data);
}
EFI_STATUS AsciiStrDecimalToUint64S(const CHAR8* String, CHAR8** EndPointer, UINT64* Data) {
  return str::ParseDecimal(String, EndPointer, Data);
}
EFI_STATUS AsciiStrHexToUintnS(const CHAR8* String, CHAR8** EndPointer, UINTN* Data) {
  return str::ParseHex(String, EndPointer, Data);
}
EFI_STATUS AsciiStrHexToUint64S(const CHAR8* String, CHAR8** EndPointer, UINT64* Data) {
  return str::ParseHex(String, EndPointer, Data);
}
UINTN AsciiStrDecimalToUintn(const CHAR8* String) {
  UINTN value = 0;
  // The cast gives the null end pointer its CHAR8** type. The status is dropped, so a failure that
  // leaves value untouched returns 0, just as the text "0" does; callers that must tell them apart
  // need the S form.
  str::ParseDecimal(String, static_cast<CHAR8**>(nullptr), &value);
  return value;
}
UINT64 AsciiStrDecimalToUint64(const CHAR8* String) {
  UINT64 value = 0;
  str::ParseDecimal(String, static_cast<CHAR8**>(nullptr), &value);
  return value;
}
UINTN AsciiStrHexToUintn(const CHAR8* String) {
  UINTN value = 0;
  str::ParseHex(String, static_cast<CHAR8**>(nullptr), &value);
  return value;
}
UINT64 AsciiStrHexToUint64(const CHAR8* String) {
  UINT64 value = 0;
  str::ParseHex(String, static_cast<CHAR8**>(nullptr), &value);
  return value;
}
