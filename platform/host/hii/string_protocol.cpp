// EFI_HII_STRING_PROTOCOL functions over the database's string packages.
#include <cstring>

#include "platform/host/hii/hii_protocols.h"
#include "platform/host/hii/hii_strings.h"

namespace host::hii {
namespace {

HiiDatabase& DatabaseOf(const EFI_HII_STRING_PROTOCOL* This) { return ServicesOf(This).database; }

// Copies a font description into one pool block that holds the structure and the name behind it.
// The size is counted from the offset of FontName, not from sizeof, as the name's length varies:
// five characters take 12 bytes with the terminator. Returns null if the allocation fails.
EFI_FONT_INFO* PoolFontInfo(EFI_BOOT_SERVICES* bs, const FontDescription& font) {
  const UINTN size = offsetof(EFI_FONT_INFO, FontName) + (font.name.size() + 1) * sizeof(CHAR16);
  VOID* buffer = nullptr;
  if (EFI_ERROR(bs->AllocatePool(EfiBootServicesData, size, &buffer))) return nullptr;
  auto* info = static_cast<EFI_FONT_INFO*>(buffer);
  info->FontStyle = font.style;
  info->FontSize = font.size;
  std::memcpy(info->FontName, font.name.c_str(), (font.name.size() + 1) * sizeof(CHAR16));
  return info;
}

EFI_STATUS EFIAPI NewStringThunk(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE handle, EFI_STRING_ID* id,
                                 const CHAR8* language, const CHAR16* languageName, const CHAR16* string,
                                 const EFI_FONT_INFO* fontInfo) {
  // The database is reached through `This`, so it has to be checked before DatabaseOf. The other
  // functions here do the same and leave their remaining arguments to the call they forward to.
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return NewString(DatabaseOf(This), handle, id, language, languageName, string, fontInfo);
}

EFI_STATUS EFIAPI GetStringThunk(const EFI_HII_STRING_PROTOCOL* This, const CHAR8* language, EFI_HII_HANDLE handle,
                                 EFI_STRING_ID id, EFI_STRING string, UINTN* size, EFI_FONT_INFO** fontInfo) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  std::optional<FontDescription> font;
  const EFI_STATUS status = GetString(DatabaseOf(This), language, handle, id, string, size, &font);
  // On an error the caller's font pointer is left untouched, and a null `fontInfo` means that the
  // font is not wanted.
  if (EFI_ERROR(status) || fontInfo == nullptr) return status;
  *fontInfo = nullptr;
  // A string without a font succeeds with a null pointer. If the allocation fails, GetString has
  // already run, so its outputs may be filled in although the call reports an error.
  if (font && !(*fontInfo = PoolFontInfo(ServicesOf(This).bootServices, *font))) return EFI_OUT_OF_RESOURCES;
  return status;
}

EFI_STATUS EFIAPI SetStringThunk(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE handle, EFI_STRING_ID id,
                                 const CHAR8* language, const CHAR16* string, const EFI_FONT_INFO* fontInfo) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return SetString(DatabaseOf(This), handle, id, language, string, fontInfo);
}

EFI_STATUS EFIAPI GetLanguagesThunk(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE handle, CHAR8* languages,
                                    UINTN* size) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return GetLanguages(DatabaseOf(This), handle, languages, size);
}

EFI_STATUS EFIAPI GetSecondaryLanguagesThunk(const EFI_HII_STRING_PROTOCOL* This, EFI_HII_HANDLE handle,
                                             const CHAR8* primary, CHAR8* languages, UINTN* size) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return GetSecondaryLanguages(DatabaseOf(This), handle, primary, languages, size);
}

}  // namespace

EFI_HII_STRING_PROTOCOL MakeStringProtocol() {
  // Filled by position, so the order must follow the protocol structure.
  return {NewStringThunk, GetStringThunk, SetStringThunk, GetLanguagesThunk, GetSecondaryLanguagesThunk};
}

}  // namespace host::hii
