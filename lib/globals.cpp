/*
 * Holds the cached firmware tables; a null system table clears both service pointers, and each
 * call starts a new generation.
 */
#include "lib/globals.h"

EFI_HANDLE gImageHandle;
EFI_SYSTEM_TABLE* gST;
EFI_BOOT_SERVICES* gBS;
EFI_RUNTIME_SERVICES* gRT;
UINTN gLibGeneration;

void VelkLibInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  gImageHandle = ImageHandle;
  gST = SystemTable;
  gBS = SystemTable ? SystemTable->BootServices : nullptr;
  gRT = SystemTable ? SystemTable->RuntimeServices : nullptr;
  ++gLibGeneration;
}
