// HII configuration strings.
#pragma once
#include "uefi/base.h"

// "GUID=<32 hex>&NAME=<4 hex per CHAR16>&PATH=<2 hex per device-path byte>", all hex in
// lower case, GUID and PATH byte by byte in memory order. A NULL Guid or Name gives an
// empty field; a NULL DriverHandle an empty PATH. NULL when DriverHandle has no device
// path or memory runs out. Pool string.
CHAR16* ConstructConfigHdr(const EFI_GUID* Guid, const CHAR16* Name, EFI_HANDLE DriverHandle);

// True when ConfigHdr (a configuration string, header first) names the store Guid/Name:
// its GUID= and NAME= fields hold exactly the hex of Guid and of Name's characters (case of
// the hex digits not significant). A NULL Guid or Name is not compared; PATH is ignored.
BOOLEAN HiiIsConfigHdrMatch(const CHAR16* ConfigHdr, const EFI_GUID* Guid, const CHAR16* Name);
