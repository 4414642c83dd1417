// HII helpers: publishing package lists, strings in the platform language, and the form
// browser's copy of a variable store. Results are pool memory the caller frees.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"

// Publishes a package list named PackageListGuid for DeviceHandle (may be NULL). The
// variable arguments are `const VOID*` packages, each a UINT32 length (counting the four
// bytes of the length itself) followed by the package, ended by NULL. NULL on failure.
EFI_HII_HANDLE HiiAddPackages(const EFI_GUID* PackageListGuid, EFI_HANDLE DeviceHandle, ...);
VOID HiiRemovePackages(EFI_HII_HANDLE HiiHandle);

// The package-list handles named PackageListGuid (every handle when NULL), ended by a
// NULL entry; NULL when there is none.
EFI_HII_HANDLE* HiiGetHiiHandles(const EFI_GUID* PackageListGuid);

// The languages of a package list, ';'-separated ("en-US;fr-FR"); NULL on failure.
CHAR8* HiiGetSupportedLanguages(EFI_HII_HANDLE HiiHandle);

// String StringId in Language, or (Language NULL or not offered) in the platform language
// ("PlatformLang"), else "en-US", else the list's first language. NULL when not found.
EFI_STRING HiiGetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR8* Language);

// Sets string StringId (0: a new string) to String in each ';'-separated language of
// SupportedLanguages (NULL: every language of the package list). Returns the string's id,
// 0 on failure.
EFI_STRING_ID HiiSetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16* String,
                           const CHAR8* SupportedLanguages);

// Reads the form browser's current copy of the variable store (VariableGuid, VariableName)
// into Buffer. FALSE when no form uses the store, the browser is absent, or it fails.
BOOLEAN HiiGetBrowserData(const EFI_GUID* VariableGuid, const CHAR16* VariableName, UINTN BufferSize,
                          UINT8* Buffer);
// Writes Buffer into the browser's copy of the store: the whole buffer when RequestElement
// is NULL, else only the "&OFFSET=...&WIDTH=..." elements it names.
BOOLEAN HiiSetBrowserData(const EFI_GUID* VariableGuid, const CHAR16* VariableName, UINTN BufferSize,
                          const UINT8* Buffer, const CHAR16* RequestElement);
