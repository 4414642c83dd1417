// Fetching recovery files from the three sources into memory, with the progress window.
#pragma once
#include "uefi/uefi.h"

// Longest URL handed to the download service, in characters.
constexpr UINTN RECOVERY_MAX_URL_LENGTH = 1000000;

// Fetches Path from Source into *Buffer (NULL on entry; pool, the caller frees it).
// In: *Size = expected size (0 = not known; for local sources a larger file is refused).
// Out: the bytes fetched. Network failures are the download service's status; local ones
// RECOVERY_FILE_DIGEST_BAD; an unsafe path EFI_SECURITY_VIOLATION; another source
// EFI_INVALID_PARAMETER.
EFI_STATUS FetchRecoveryFile(UINT32 Source, const CHAR16* Path, VOID** Buffer, UINTN* Size);
// As FetchRecoveryFile; a network fetch of a trigger-3 run goes through the retry policy.
EFI_STATUS FetchRecoveryFileForTrigger(UINT32 Source, const CHAR16* Path, VOID** Buffer, UINTN* Size,
                                       UINT32 Trigger);
// *Url (pool ASCII): BaseUrl (may be NULL) joined with Path by one "/", every "\" made "/",
// and the characters of Path that would change the URL's meaning ("%", "?", "#", ...)
// percent-encoded. EFI_INVALID_PARAMETER for a base that is not ASCII or a URL that is too long.
EFI_STATUS BuildRecoveryFileUrl(const CHAR16* BaseUrl, const CHAR16* Path, CHAR8** Url);
