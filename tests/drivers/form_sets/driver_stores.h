// The test driver's own settings: one buffer per variable store it answers for. The stores
// the form sets declare but the driver does not know are refused by its ExtractConfig.
#pragma once
#include "uefi/base.h"

struct DRIVER_STORE {
  const CHAR16* Name;
  VOID* Buffer;
  UINTN Size;
};

// Puts every store back to the values the driver starts with.
VOID ResetDriverStores();
// The store Name, NULL when the driver has none of that name.
const DRIVER_STORE* FindDriverStore(const CHAR16* Name);
// The stores in a fixed order; *Count receives their number.
const DRIVER_STORE* DriverStores(UINTN* Count);
