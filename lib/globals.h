// The image's view of the firmware: cached at entry, used by every lib/ routine.
#pragma once
#include "uefi/uefi.h"

extern EFI_HANDLE gImageHandle;
extern EFI_SYSTEM_TABLE* gST;
extern EFI_BOOT_SERVICES* gBS;
extern EFI_RUNTIME_SERVICES* gRT;
// Counts VelkLibInit calls (from 1): what lib/ caches from the firmware is valid only for
// the generation it was taken in.
extern UINTN gLibGeneration;

// Caches the image handle and tables. Called by the entry glue before the driver's own
// entry, and by tests that run driver code inside a host platform.
void VelkLibInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
