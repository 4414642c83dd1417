#include "setup_forms/system_info/key_text.h"

#include "lib/ascii_string.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_forms/start/string_key_lookup.h"

namespace {

constexpr CHAR8 kPlatformLanguagePrefix[] = "x-UEFI";

BOOLEAN IsPlatformLanguage(const CHAR8* language, UINTN length) {
  constexpr UINTN prefixLength = sizeof(kPlatformLanguagePrefix) - 1;
  return length >= prefixLength && AsciiStrnCmp(language, kPlatformLanguagePrefix, prefixLength) == 0;
}

}  // namespace

EFI_STATUS SetKeyText(SETUP_STRING_UPDATE_PROTOCOL* Update, UINTN Key, const CHAR16* Text) {
  if (Update == nullptr || Text == nullptr) return EFI_NOT_FOUND;
  return Update->SetStringByKey(Key, const_cast<CHAR16*>(Text));
}

EFI_STATUS SetKeyPiece(UINT32 Key, const CHAR16* Text, UINTN Length) {
  EFI_HII_HANDLE handle = nullptr;
  UINT16 stringId = 0;
  EFI_STATUS status = SetupLookupStringKey(Key, &handle, &stringId);
  if (EFI_ERROR(status)) return status;
  PoolPtr<CHAR16> piece(static_cast<CHAR16*>(AllocateZeroPool((Length + 1) * sizeof(CHAR16))));
  PoolPtr<CHAR8> languages(HiiGetSupportedLanguages(handle));
  if (!piece || !languages) return EFI_OUT_OF_RESOURCES;
  CopyMem(piece.Get(), Text, Length * sizeof(CHAR16));
  status = EFI_SUCCESS;
  // Each language is set alone; "x-UEFI" names are platform data, not display languages.
  CHAR8* cursor = languages.Get();
  while (*cursor != 0) {
    CHAR8* end = cursor;
    while (*end != 0 && *end != ';') ++end;
    const CHAR8 separator = *end;
    *end = 0;
    if (!IsPlatformLanguage(cursor, static_cast<UINTN>(end - cursor)) &&
        HiiSetString(handle, stringId, piece.Get(), cursor) == 0)
      status = EFI_DEVICE_ERROR;
    if (separator == 0) break;
    cursor = end + 1;
  }
  return status;
}

EFI_STATUS SetKeyTextInTwo(SETUP_STRING_UPDATE_PROTOCOL* Update, UINT32 Key, const CHAR16* Text, BOOLEAN* Split) {
  *Split = FALSE;
  EFI_STATUS status = SetKeyText(Update, Key, Text);
  if (EFI_ERROR(status)) return status;
  const UINTN length = StrLen(Text);
  if (length <= KEY_TEXT_PIECE_LIMIT) return EFI_SUCCESS;
  const UINTN firstHalf = (length + 1) / 2;
  SetKeyPiece(Key + 1, Text + firstHalf, length - firstHalf);
  SetKeyPiece(Key, Text, firstHalf);
  *Split = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS SetKeyTextInPieces(SETUP_STRING_UPDATE_PROTOCOL* Update, UINT32 Key, const CHAR16* Text, UINT8* Pieces) {
  *Pieces = 0;
  EFI_STATUS status = SetKeyText(Update, Key, Text);
  if (EFI_ERROR(status)) return status;
  const UINTN length = StrLen(Text);
  if (length <= KEY_TEXT_PIECE_LIMIT) {
    *Pieces = 1;
    return EFI_SUCCESS;
  }
  const UINTN count = (length + KEY_TEXT_PIECE_LIMIT - 1) / KEY_TEXT_PIECE_LIMIT;
  const UINTN shortLength = length / count;
  const UINTN longer = length % count;
  UINTN at = 0;
  for (UINTN i = 0; i < count; ++i) {
    const UINTN pieceLength = shortLength + (i < longer ? 1 : 0);
    SetKeyPiece(Key + static_cast<UINT32>(i), Text + at, pieceLength);
    at += pieceLength;
  }
  *Pieces = static_cast<UINT8>(count);
  return EFI_SUCCESS;
}
