// The string protocol's operations over the database's string packages. Sizes are in
// bytes and include the terminator, as the protocol states them.
#pragma once
#include <optional>

#include "platform/host/hii/hii_database.h"
#include "uefi/protocol/hii_font.h"

namespace host::hii {

std::optional<FontDescription> FontFromInfo(const EFI_FONT_INFO* info);

EFI_STATUS NewString(HiiDatabase& database, EFI_HII_HANDLE handle, EFI_STRING_ID* stringId, const CHAR8* language,
                     const CHAR16* languageName, const CHAR16* string, const EFI_FONT_INFO* fontInfo);
// *font receives the string's font when it has one (nullopt otherwise); font may be null.
EFI_STATUS GetString(const HiiDatabase& database, const CHAR8* language, EFI_HII_HANDLE handle,
                     EFI_STRING_ID stringId, EFI_STRING string, UINTN* stringSize,
                     std::optional<FontDescription>* font);
EFI_STATUS SetString(HiiDatabase& database, EFI_HII_HANDLE handle, EFI_STRING_ID stringId, const CHAR8* language,
                     const CHAR16* string, const EFI_FONT_INFO* fontInfo);
EFI_STATUS GetLanguages(const HiiDatabase& database, EFI_HII_HANDLE handle, CHAR8* languages, UINTN* size);
EFI_STATUS GetSecondaryLanguages(const HiiDatabase& database, EFI_HII_HANDLE handle, const CHAR8* primary,
                                 CHAR8* languages, UINTN* size);

}  // namespace host::hii
