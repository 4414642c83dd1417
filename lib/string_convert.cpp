/*
 * Converts strings between the two character widths through one template that makes all its checks
 * before it writes a character. The fixed-buffer functions pass their limits straight to it, while
 * the allocating ones first measure the source to size a pool buffer. Where no Length is given,
 * kNoLimit leaves the terminator and the destination size as the bounds.
 */
#include "lib/string_convert.h"

#include "lib/pool.h"
#include "lib/string_impl.h"

namespace {

constexpr UINTN kNoLimit = ~static_cast<UINTN>(0);

template <typename From, typename To>
EFI_STATUS Convert(const From* source, UINTN length, To* dest, UINTN destMax, UINTN* destLength) {
  if (source == nullptr || dest == nullptr || destMax == 0 || destMax > velk::str::kMaxStringSize)
    return EFI_INVALID_PARAMETER;
  // Looking at destMax characters is enough to see that the text does not fit. With destMax 4,
  // "abc" counts 3 and leaves room for the terminator, while "abcd" counts 4 and is refused.
  const UINTN count = velk::str::LengthBounded(source, velk::min(length, destMax));
  if (count >= destMax) return EFI_BUFFER_TOO_SMALL;
  const auto* s = reinterpret_cast<const UINT8*>(source);
  const auto* d = reinterpret_cast<const UINT8*>(dest);
  // Compared as byte addresses because the element widths differ. The destination counts with all
  // of destMax, not just the part that would be written.
  if ((s <= d && d < s + (count + 1) * sizeof(From)) || (d <= s && s < d + destMax * sizeof(To)))
    return EFI_ACCESS_DENIED;
  // A pass of its own, so that a bad character late in the source is found before dest is touched.
  for (UINTN i = 0; i < count; ++i)
    if (velk::str::CodeOf(source[i]) > 0xFF) return EFI_INVALID_PARAMETER;
  // CodeOf keeps the CHAR8 0xE9 at 0x00E9; widening the signed character directly would give
  // 0xFFE9.
  for (UINTN i = 0; i < count; ++i) dest[i] = static_cast<To>(velk::str::CodeOf(source[i]));
  dest[count] = 0;
  if (destLength != nullptr) *destLength = count;
  return EFI_SUCCESS;
}

template <typename From, typename To> To* ConvertAlloc(const From* source) {
  if (source == nullptr) return nullptr;
  const UINTN count = velk::str::Length(source) + 1;
  auto* dest = static_cast<To*>(AllocatePool(count * sizeof(To)));
  if (dest != nullptr && EFI_ERROR(Convert(source, kNoLimit, dest, count, nullptr))) FreePool(dest);
  return dest;
}

}  // namespace

EFI_STATUS AsciiStrToUnicodeStrS(const CHAR8* Source, CHAR16* Destination, UINTN DestMax) {
  return Convert(Source, kNoLimit, Destination, DestMax, nullptr);
}
EFI_STATUS AsciiStrnToUnicodeStrS(const CHAR8* Source, UINTN Length, CHAR16* Destination, UINTN DestMax,
                                  UINTN* DestinationLength) {
  return Convert(Source, Length, Destination, DestMax, DestinationLength);
}
EFI_STATUS UnicodeStrToAsciiStrS(const CHAR16* Source, CHAR8* Destination, UINTN DestMax) {
  return Convert(Source, kNoLimit, Destination, DestMax, nullptr);
}
EFI_STATUS UnicodeStrnToAsciiStrS(const CHAR16* Source, UINTN Length, CHAR8* Destination, UINTN DestMax,
                                  UINTN* DestinationLength) {
  return Convert(Source, Length, Destination, DestMax, DestinationLength);
}
CHAR16* AsciiStrToUnicodeStrAlloc(const CHAR8* Source) { return ConvertAlloc<CHAR8, CHAR16>(Source); }
CHAR8* UnicodeStrToAsciiStrAlloc(const CHAR16* Source) { return ConvertAlloc<CHAR16, CHAR8>(Source); }
