// Every driver defines DriverMain; the image's exported entry point caches the tables and calls it.
#pragma once
#include "uefi/uefi.h"

extern "C" EFI_STATUS EFIAPI EfiDriverEntryPoint(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
// Defined by each driver.
EFI_STATUS DriverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* SystemTable);
