// Booting one load option the platform's way: permission, numbering, the Secure Boot
// notice, the request-data hand-over and the image's load and start.
#pragma once
#include "os_recovery/boot/load_option.h"

// Option->Status receives EFI_INVALID_PARAMETER without a file path, EFI_UNSUPPORTED when
// the policy refuses the option or its path is a legacy one, else the LoadImage or
// StartImage result (with the image's exit data in ExitData).
VOID BootLoadOption(BOOT_LOAD_OPTION* Option);
