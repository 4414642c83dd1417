// The string routines for both character widths, written once. The public CHAR16 and
// CHAR8 functions (unicode_string.h, ascii_string.h) are thin wrappers over these.
#pragma once
#include "lib/cxx.h"
#include "uefi/base.h"

namespace velk::str {

// Longest string a bounded routine accepts, in characters including the terminator.
constexpr UINTN kMaxStringSize = 1000000;

template <typename C> constexpr C ToUpper(C c) { return (c >= 'a' && c <= 'z') ? static_cast<C>(c - 'a' + 'A') : c; }
template <typename C> constexpr bool IsDecimalDigit(C c) { return c >= '0' && c <= '9'; }
template <typename C> constexpr bool IsHexDigit(C c) {
  return IsDecimalDigit(c) || (ToUpper(c) >= 'A' && ToUpper(c) <= 'F');
}
template <typename C> constexpr UINTN HexDigitValue(C c) {
  return IsDecimalDigit(c) ? static_cast<UINTN>(c - '0') : static_cast<UINTN>(ToUpper(c) - 'A' + 10);
}

// Character value as an unsigned number (CHAR8 is signed).
constexpr UINT32 CodeOf(CHAR8 c) { return static_cast<UINT8>(c); }
constexpr UINT32 CodeOf(CHAR16 c) { return c; }

template <typename C> UINTN Length(const C* s) {
  if (s == nullptr) return 0;
  UINTN n = 0;
  while (s[n] != 0) ++n;
  return n;
}

template <typename C> UINTN LengthBounded(const C* s, UINTN maxSize) {
  if (s == nullptr || maxSize == 0) return 0;
  UINTN n = 0;
  while (n < maxSize && s[n] != 0) ++n;
  return n;
}

// Compares as unsigned character values; NULL counts as the empty string.
template <typename C> INTN CompareN(const C* a, const C* b, UINTN length) {
  const C empty = 0;
  if (a == nullptr) a = &empty;
  if (b == nullptr) b = &empty;
  for (UINTN i = 0; i < length; ++i) {
    const UINT32 x = CodeOf(a[i]), y = CodeOf(b[i]);
    if (x != y || x == 0) return static_cast<INTN>(x) - static_cast<INTN>(y);
  }
  return 0;
}

template <typename C> INTN CompareNoCase(const C* a, const C* b) {
  const C empty = 0;
  if (a == nullptr) a = &empty;
  if (b == nullptr) b = &empty;
  for (;; ++a, ++b) {
    const UINT32 x = CodeOf(ToUpper(*a)), y = CodeOf(ToUpper(*b));
    if (x != y || x == 0) return static_cast<INTN>(x) - static_cast<INTN>(y);
  }
}

template <typename C> bool Overlap(const C* a, UINTN aCount, const C* b, UINTN bCount) {
  return (a <= b && b < a + aCount) || (b <= a && a < b + bCount);
}

// Copies at most `length` characters of src and a terminator into dest[destMax].
template <typename C> EFI_STATUS CopyN(C* dest, UINTN destMax, const C* src, UINTN length) {
  if (dest == nullptr || src == nullptr || destMax == 0 || destMax > kMaxStringSize) return EFI_INVALID_PARAMETER;
  const UINTN count = LengthBounded(src, velk::min(length, destMax));
  if (count >= destMax) return EFI_BUFFER_TOO_SMALL;
  if (Overlap(dest, destMax, src, count + 1)) return EFI_ACCESS_DENIED;
  for (UINTN i = 0; i < count; ++i) dest[i] = src[i];
  dest[count] = 0;
  return EFI_SUCCESS;
}

template <typename C> EFI_STATUS CatN(C* dest, UINTN destMax, const C* src, UINTN length) {
  if (dest == nullptr || src == nullptr || destMax == 0 || destMax > kMaxStringSize) return EFI_INVALID_PARAMETER;
  const UINTN destLength = LengthBounded(dest, destMax);
  if (destLength == destMax) return EFI_INVALID_PARAMETER;  // dest is not terminated within destMax
  const UINTN room = destMax - destLength;
  const UINTN count = LengthBounded(src, velk::min(length, room));
  if (count >= room) return EFI_BUFFER_TOO_SMALL;
  if (Overlap(dest, destMax, src, count + 1)) return EFI_ACCESS_DENIED;
  for (UINTN i = 0; i < count; ++i) dest[destLength + i] = src[i];
  dest[destLength + count] = 0;
  return EFI_SUCCESS;
}

template <typename C> C* Find(const C* string, const C* search) {
  if (string == nullptr || search == nullptr) return nullptr;
  if (*search == 0) return const_cast<C*>(string);
  for (; *string != 0; ++string) {
    UINTN i = 0;
    while (search[i] != 0 && string[i] == search[i]) ++i;
    if (search[i] == 0) return const_cast<C*>(string);
  }
  return nullptr;
}

// Leading blanks and tabs are skipped. No digits gives 0. On overflow *value is the
// type's maximum and EFI_UNSUPPORTED is returned. *end (optional) is left after the digits.
template <typename C, typename T> EFI_STATUS ParseDecimal(const C* s, C** end, T* value) {
  if (s == nullptr || value == nullptr) return EFI_INVALID_PARAMETER;
  const T maxValue = static_cast<T>(~static_cast<T>(0));
  if (end != nullptr) *end = const_cast<C*>(s);
  while (*s == ' ' || *s == '\t') ++s;
  while (*s == '0') ++s;
  *value = 0;
  for (; IsDecimalDigit(*s); ++s) {
    const T digit = static_cast<T>(*s - '0');
    if (*value > (maxValue - digit) / 10) {
      *value = maxValue;
      if (end != nullptr) *end = const_cast<C*>(s);
      return EFI_UNSUPPORTED;
    }
    *value = *value * 10 + digit;
  }
  if (end != nullptr) *end = const_cast<C*>(s);
  return EFI_SUCCESS;
}

// As ParseDecimal, in hexadecimal with an optional "0x"/"0X" prefix.
template <typename C, typename T> EFI_STATUS ParseHex(const C* s, C** end, T* value) {
  if (s == nullptr || value == nullptr) return EFI_INVALID_PARAMETER;
  const T maxValue = static_cast<T>(~static_cast<T>(0));
  if (end != nullptr) *end = const_cast<C*>(s);
  while (*s == ' ' || *s == '\t') ++s;
  const C* digits = s;
  while (*s == '0') ++s;
  *value = 0;
  if (ToUpper(*s) == 'X') {
    if (s == digits || s[-1] != '0') return EFI_SUCCESS;  // an 'x' not preceded by '0'
    ++s;
  }
  for (; IsHexDigit(*s); ++s) {
    if (*value > (maxValue >> 4)) {
      *value = maxValue;
      if (end != nullptr) *end = const_cast<C*>(s);
      return EFI_UNSUPPORTED;
    }
    *value = static_cast<T>((*value << 4) | HexDigitValue(*s));
  }
  if (end != nullptr) *end = const_cast<C*>(s);
  return EFI_SUCCESS;
}

}  // namespace velk::str
