// Loading driver images from the test application's own volume, as the firmware's
// dispatcher would: LoadImage by device path, then StartImage.
#pragma once
#include "tests/firmware/app/check_list.h"
#include "uefi/uefi.h"

// Path is the file's path on the volume the application was loaded from
// (u"\\velk\\SetupUiDxe.efi"). *Image receives the new image handle (NULL on failure).
EFI_STATUS LoadDriverFromOwnVolume(const CHAR16* Path, EFI_HANDLE* Image);
EFI_STATUS StartDriver(EFI_HANDLE Image);
// Loads and starts Path as a scenario step, logging the image's load address (it turns a
// hang's instruction pointer into an offset in the image's map); checks both steps.
bool StartFromOwnVolume(CheckList& Check, const CHAR16* Path, const CHAR8* Name);
