// "BootOrder" / "DriverOrder" and the numbers of new load options.
#pragma once
#include "os_recovery/boot/load_option.h"

// Removes the first occurrence of OptionNumber from "BootOrder" (or "DriverOrder") and, for
// boot options, its entry in "VELK_UefiBootOrder". EFI_NOT_FOUND (nothing changed) when the
// number is not in the order.
EFI_STATUS DeleteLoadOptionFromOrder(UINT32 OptionType, UINTN OptionNumber);
// Takes out entry Index of the platform boot-order table, keeping its order list pointing at
// the same options.
VOID RemovePlatformBootOrderEntry(VELK_UEFI_BOOT_ORDER* Order, UINTN Index);
// Gives a boot option without number the number of an equal existing Boot#### variable or
// the lowest number that is neither in "BootOrder" nor "BootNext"; a new number's variable
// is written.
EFI_STATUS AssignLoadOptionNumber(BOOT_LOAD_OPTION* Option);
