// A driver that includes a C++ standard header: it must fail to compile.
#include <vector>

#include "lib/driver_entry.h"

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }
