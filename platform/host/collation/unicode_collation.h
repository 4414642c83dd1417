// EFI_UNICODE_COLLATION_PROTOCOL of the host platform (the current variant, languages
// "en"): case-insensitive comparison and wildcard matching, case conversion, and the
// conversion between strings and FAT 8.3 name characters.
#pragma once
#include "platform/host/platform.h"
#include "uefi/protocol/unicode_collation.h"

namespace host {

// Installs the protocol under EFI_UNICODE_COLLATION_PROTOCOL2_GUID on a handle of its own.
// Returns the installed table.
EFI_UNICODE_COLLATION_PROTOCOL* InstallUnicodeCollation(Platform& platform);

}  // namespace host
