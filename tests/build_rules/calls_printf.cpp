// A driver that reaches for the C library: its image must fail to link.
#include "lib/driver_entry.h"

extern "C" int printf(const char* format, ...);

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  printf("hello\n");
  return EFI_SUCCESS;
}
