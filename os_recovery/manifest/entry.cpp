// One file entry of a manifest: "<hex digest> <path> <decimal size>", matched by the
// platform's regular-expression service.
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "os_recovery/manifest/manifest.h"

namespace {

constexpr CHAR16 ENTRY_PATTERN[] =
    u"([[:xdigit:]]+)[[:blank:]]+([[:alnum:][:punct:]~+]+)[[:blank:]]+([[:digit:]]+)[[:space:]]*";
constexpr UINTN ENTRY_CAPTURES = 4;  // the whole match and three groups
constexpr UINTN MAX_DIGEST_DIGITS = RECOVERY_DIGEST_SIZE * 2;

constinit ProtocolCache mRegularExpression = {&EFI_REGULAR_EXPRESSION_PROTOCOL_GUID};

UINT8 HexValue(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return static_cast<UINT8>(c - u'0');
  if (c >= u'a' && c <= u'f') return static_cast<UINT8>(c - u'a' + 10);
  return static_cast<UINT8>(c - u'A' + 10);
}

// Hexadecimal digits fill the digest from its first byte; the rest stays zero.
EFI_STATUS DecodeDigest(const EFI_REGEX_CAPTURE& Digits, UINT8* Digest) {
  if (Digits.Length > MAX_DIGEST_DIGITS) return EFI_BUFFER_TOO_SMALL;
  ZeroMem(Digest, RECOVERY_DIGEST_SIZE);
  for (UINTN i = 0; i < Digits.Length; ++i) {
    const UINT8 nibble = HexValue(Digits.CapturePtr[i]);
    Digest[i / 2] = static_cast<UINT8>(Digest[i / 2] | ((i % 2 == 0) ? nibble << 4 : nibble));
  }
  return EFI_SUCCESS;
}

// A size beyond 64 bits reads as the largest UINT64.
UINT64 DecodeSize(const EFI_REGEX_CAPTURE& Digits) {
  UINT64 value = 0;
  for (UINTN i = 0; i < Digits.Length; ++i) {
    const UINT64 digit = static_cast<UINT64>(Digits.CapturePtr[i] - u'0');
    if (value > (~0ull - digit) / 10) return ~0ull;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

EFI_STATUS ParseManifestEntry(const CHAR16* Text, RECOVERY_FILE_ENTRY* Entry) {
  if (Text == nullptr || Entry == nullptr || Entry->Path != nullptr) return EFI_INVALID_PARAMETER;
  auto* regex = LocateCached<EFI_REGULAR_EXPRESSION_PROTOCOL>(mRegularExpression);
  if (regex == nullptr || regex->MatchString == nullptr || *Text == 0) return EFI_NOT_FOUND;
  EFI_REGEX_SYNTAX_TYPE syntax = EFI_REGEX_SYNTAX_TYPE_PERL_GUID;
  BOOLEAN matched = FALSE;
  PoolPtr<EFI_REGEX_CAPTURE> captures;
  UINTN count = 0;
  EFI_STATUS status = regex->MatchString(regex, const_cast<CHAR16*>(Text), const_cast<CHAR16*>(ENTRY_PATTERN),
                                         &syntax, &matched, captures.OutParam(), &count);
  // The list ends at the first line that is no entry: a match further on does not count.
  if (EFI_ERROR(status) || !matched || !captures || count < ENTRY_CAPTURES || captures[0].CapturePtr != Text ||
      captures[0].Length == 0) {
    return EFI_NOT_FOUND;
  }
  for (UINTN i = 1; i < ENTRY_CAPTURES; ++i) {
    if (captures[i].CapturePtr == nullptr || captures[i].Length == 0) return EFI_NOT_FOUND;
  }
  status = DecodeDigest(captures[1], Entry->Digest);
  if (EFI_ERROR(status)) return status;
  CHAR16* path = static_cast<CHAR16*>(AllocatePool((captures[2].Length + 1) * sizeof(CHAR16)));
  if (path == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMem(path, captures[2].CapturePtr, captures[2].Length * sizeof(CHAR16));
  path[captures[2].Length] = 0;
  Entry->Path = path;
  Entry->Size = DecodeSize(captures[3]);
  Entry->MatchLength = captures[0].Length;
  return EFI_SUCCESS;
}

VOID FreeManifestEntry(RECOVERY_FILE_ENTRY* Entry) {
  if (Entry != nullptr) FreePool(Entry->Path);
}

BOOLEAN IsBootStorePath(const CHAR16* Path) {
  if (Path == nullptr) return FALSE;
  const CHAR16* last = Path;
  for (const CHAR16* c = Path; *c != 0; ++c) {
    if (*c == u'/' || *c == u'\\') last = c + 1;
  }
  return StriCmp(last, u"BCD") == 0;
}
