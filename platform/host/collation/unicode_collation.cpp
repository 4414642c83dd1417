/*
 * Provides a UEFI Unicode collation protocol for the host platform: caseless comparison, pattern
 * matching, case changes in place and conversion to and from FAT names. InstallUnicodeCollation
 * registers one static instance, whose function pointers lead to the routines here. Case rules
 * come from the shared mapping functions, so comparison and FAT conversion agree on upper case.
 */
#include "platform/host/collation/unicode_collation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/collation/case_mapping.h"
#include "platform/host/collation/wildcard_match.h"

namespace host {
namespace {

using collation::ToLower;
using collation::ToUpper;

INTN EFIAPI StriColl(EFI_UNICODE_COLLATION_PROTOCOL*, CHAR16* s1, CHAR16* s2) {
  // A missing string sorts before every present one.
  if (s1 == nullptr || s2 == nullptr) return (s1 != nullptr) - (s2 != nullptr);
  // If s2 ends first, its 0 differs from the character in s1 and stops the loop, so neither string
  // is read past its end.
  while (*s1 != 0 && ToUpper(*s1) == ToUpper(*s2)) {
    ++s1;
    ++s2;
  }
  return static_cast<INTN>(ToUpper(*s1)) - static_cast<INTN>(ToUpper(*s2));
}

BOOLEAN EFIAPI MetaiMatch(EFI_UNICODE_COLLATION_PROTOCOL*, CHAR16* string, CHAR16* pattern) {
  if (string == nullptr || pattern == nullptr) return FALSE;
  return collation::WildcardMatch(string, pattern);
}

VOID EFIAPI StrLwr(EFI_UNICODE_COLLATION_PROTOCOL*, CHAR16* str) {
  for (; str != nullptr && *str != 0; ++str) *str = ToLower(*str);
}

VOID EFIAPI StrUpr(EFI_UNICODE_COLLATION_PROTOCOL*, CHAR16* str) {
  for (; str != nullptr && *str != 0; ++str) *str = ToUpper(*str);
}

// The OEM character set of FAT names is taken as Latin-1: each byte is its own code point.
VOID EFIAPI FatToStr(EFI_UNICODE_COLLATION_PROTOCOL*, UINTN fatSize, CHAR8* fat, CHAR16* string) {
  // string needs room for fatSize + 1 characters, as the terminator follows up to fatSize
  // converted bytes.
  if (string == nullptr) return;
  UINTN i = 0;
  for (; fat != nullptr && i < fatSize && fat[i] != 0; ++i) string[i] = static_cast<UINT8>(fat[i]);
  string[i] = 0;
}

bool IsFatNameCharacter(CHAR16 c) {
  // Control characters must go first: strchr would also find 0, the terminator of its list.
  if (c < 0x20 || c > 0xFF) return false;
  if (c > 0x7F) return true;
  return std::strchr("\"*+,/:;<=>?[\\]|", static_cast<int>(c)) == nullptr;
}

// Upper-cases into at most fatSize bytes, not terminated when the string fills them;
// characters a FAT name cannot hold become '_'.
BOOLEAN EFIAPI StrToFat(EFI_UNICODE_COLLATION_PROTOCOL*, CHAR16* string, UINTN fatSize, CHAR8* fat) {
  if (string == nullptr || fat == nullptr) return FALSE;
  BOOLEAN substituted = FALSE;
  UINTN i = 0;
  for (; i < fatSize && string[i] != 0; ++i) {
    // Tested after the case change, because 0x00FF becomes 0x0178, which no longer fits a byte and
    // turns into '_'.
    const CHAR16 upper = ToUpper(string[i]);
    if (IsFatNameCharacter(upper)) {
      fat[i] = static_cast<CHAR8>(upper);
    } else {
      fat[i] = '_';
      substituted = TRUE;
    }
  }
  if (i < fatSize) fat[i] = 0;
  return substituted;
}

CHAR8 gLanguages[] = "en";
EFI_UNICODE_COLLATION_PROTOCOL gCollation = {StriColl, MetaiMatch, StrLwr, StrUpr, FatToStr, StrToFat, gLanguages};

}  // namespace

EFI_UNICODE_COLLATION_PROTOCOL* InstallUnicodeCollation(Platform& platform) {
  // A null handle makes the boot services create a new one for the protocol.
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &EFI_UNICODE_COLLATION_PROTOCOL2_GUID, EFI_NATIVE_INTERFACE, &gCollation);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the unicode collation protocol (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return &gCollation;
}

}  // namespace host
