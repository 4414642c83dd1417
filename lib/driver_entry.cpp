/*
 * Sets the library globals before DriverMain runs, then returns DriverMain's status to the
 * firmware.
 */
#include "lib/driver_entry.h"

#include "lib/globals.h"

extern "C" __attribute__((visibility("default"))) EFI_STATUS EFIAPI
EfiDriverEntryPoint(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable) {
  VelkLibInit(ImageHandle, SystemTable);
  return DriverMain(ImageHandle, SystemTable);
}
