// Names of the UEFI status codes as the formatter's %r prints them.
#pragma once
#include "uefi/base.h"

// "Success", "Not Found", "Warning Stale Data", ...; NULL for a code without a name.
const CHAR8* EfiStatusName(EFI_STATUS Status);
